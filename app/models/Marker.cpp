#include "app/models/Marker.h"

#include "core/common/Errors.h"
#include "core/common/JSONValue.h"
#include "core/common/Json.h"
#include "core/common/Saturating.h"
#include "core/common/StrictJson.h"

#include <cmath>
#include <utility>

namespace plovik {

namespace {

constexpr std::string_view kWhat = "trend markers";
// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr Date kReference{std::chrono::seconds(978'307'200)};

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The 36-character form only (either case), as the stored ids are written; braces or other forms are refused.
std::optional<QUuid> uuidFrom(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    const QString given = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper();
    const QUuid id = QUuid::fromString(given);
    if (uuidText(id) != given) return std::nullopt;
    return id;
}

Marker decodeMarker(JsonRef element) {
    StrictJson::object(element, kWhat, "a marker");
    const std::optional<QUuid> id = uuidFrom(StrictJson::string(element, "id", kWhat));
    if (!id) StrictJson::fail(kWhat, "\"id\" is not a UUID");
    const std::optional<Date> date = dateFromSecondsSince2001(StrictJson::number(element, "date", kWhat));
    if (!date) StrictJson::fail(kWhat, "\"date\" is out of range");
    const std::string label = StrictJson::string(element, "label", kWhat);
    const bool automatic = StrictJson::boolean(element, "automatic", kWhat);
    return Marker{*id, *date, QString::fromStdString(label), automatic};
}

}  // namespace

Marker Marker::make(Date date, QString label, bool automatic) {
    return Marker{QUuid::createUuid(), date, std::move(label), automatic};
}

double secondsSince2001(Date date) {
    // Subtracted as whole counts first (saturating at the ends), so the double keeps all the precision it can.
    const int64_t ticks = satSub(date.time_since_epoch().count(), kReference.time_since_epoch().count());
    return std::chrono::duration<double>(Date::duration(ticks)).count();
}

std::optional<Date> dateFromSecondsSince2001(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    using Seconds = std::chrono::duration<double>;
    // The range of dates measured from the reference, kept a second inside the ends so rounding cannot overflow.
    const double reference = Seconds(kReference.time_since_epoch()).count();
    const double low = Seconds(Date::min().time_since_epoch()).count() - reference + 1;
    const double high = Seconds(Date::max().time_since_epoch()).count() - reference - 1;
    if (seconds < low || seconds > high) return std::nullopt;
    return kReference + std::chrono::round<Date::duration>(Seconds(seconds));
}

std::optional<std::string> encodeMarkers(const std::vector<Marker>& markers) {
    JSONValue array = JSONValue::array();
    for (const Marker& marker : markers) {
        JSONValue object = JSONValue::object();
        object.add("id", JSONValue::string(uuidText(marker.id).toStdString()));
        object.add("date", JSONValue::number(secondsSince2001(marker.date)));
        object.add("label", JSONValue::string(marker.label.toStdString()));
        object.add("automatic", JSONValue::boolean(marker.automatic));
        array.push(std::move(object));
    }
    try {
        // Shortest round-trip numbers, and a number that is not finite fails rather than writing what no JSON
        // reader takes back.
        return array.render(JSONValue::Style{.indent = -1, .pythonFloats = false});
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<std::vector<Marker>> decodeMarkers(std::string_view json) {
    JsonDecoder decoder;
    try {
        const JsonRef root = StrictJson::array(StrictJson::decode(decoder, json, kWhat), kWhat);
        std::vector<Marker> markers;
        markers.reserve(root.children().size());
        for (const JsonRef element : root.children()) markers.push_back(decodeMarker(element));
        return markers;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

}  // namespace plovik

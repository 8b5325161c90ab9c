#include "app/models/Marker.h"

#include "app/look/Formatters.h"
#include "core/common/JSONValue.h"
#include "core/common/Json.h"
#include "core/common/Saturating.h"
#include "core/common/StrictJson.h"

#include <QSet>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

namespace plovik {

namespace {

// 2001-01-01 00:00:00 UTC in seconds since 1970.
constexpr Date kReference{std::chrono::seconds(978'307'200)};

// The 36-character upper-case form, appended.
void appendUuid(std::string& out, const QUuid& id) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    const auto put = [&out](uint64_t value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
    };
    put(id.data1, 8);
    out += '-';
    put(id.data2, 4);
    out += '-';
    put(id.data3, 4);
    out += '-';
    put(uint64_t{id.data4[0]} << 8 | id.data4[1], 4);
    out += '-';
    for (int i = 2; i < 8; ++i) put(id.data4[i], 2);
}

// The first and the end of the marker dates, in seconds since 1970: 1970-01-01 and 2100-01-01.
constexpr Date kFirstMarkerDate{};
constexpr Date kEndOfMarkerDates{std::chrono::seconds(4'102'444'800)};

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The 36-character form only (either case), as the stored ids are written; braces or other forms are refused.
std::optional<QUuid> uuidFrom(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !isHexDigit(text[i])) return std::nullopt;
    }
    return QUuid::fromString(QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())));
}

// The element as a marker; nothing when it is left out.
std::optional<Marker> readMarker(JsonRef element) {
    if (!element.isObject()) return std::nullopt;
    const std::optional<std::string_view> idText = element.get("id").asText();
    const JsonRef seconds = element.get("date");
    const std::optional<std::string_view> label = element.get("label").asText();
    const JsonRef automatic = element.get("automatic");
    if (!idText || !seconds.isNumber() || !label || !automatic.is(JsonKind::Bool)) return std::nullopt;
    const std::optional<QUuid> id = uuidFrom(*idText);
    const std::optional<double> value = StrictJson::finiteOf(seconds);
    const std::optional<Date> date = value ? dateFromSecondsSince2001(*value) : std::nullopt;
    if (!id || !date || !isMarkerDate(*date)) return std::nullopt;
    return Marker{*id, *date, QString::fromUtf8(label->data(), static_cast<qsizetype>(label->size())),
                  automatic.asCount() != 0};
}

bool isBidiControl(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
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
    // Written straight into one text, as JSONValue's compact form would write the list: a tree of values for each
    // marker took the GUI thread a fifth of a second for a hundred thousand, on every change.
    std::string out;
    out.reserve(markers.size() * 120 + 2);
    out += '[';
    char number[32];
    for (const Marker& marker : markers) {
        const double seconds = secondsSince2001(marker.date);
        // A number that is not finite has no JSON form that a reader takes back.
        if (!std::isfinite(seconds)) return std::nullopt;
        if (out.size() > 1) out += ',';
        out += "{\"id\":\"";
        appendUuid(out, marker.id);
        out += "\",\"date\":";
        out.append(number, std::to_chars(number, number + sizeof number, seconds).ptr);
        out += ",\"label\":";
        const QByteArray label = marker.label.toUtf8();
        const std::string_view text(label.constData(), static_cast<size_t>(label.size()));
        // Most labels are printable ASCII without a quote or a backslash, which escaping leaves as it is.
        if (std::all_of(text.begin(), text.end(),
                        [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; })) {
            out += '"';
            out += text;
            out += '"';
        } else {
            out += JSONValue::escaped(text);
        }
        out += ",\"automatic\":";
        out += marker.automatic ? "true" : "false";
        out += '}';
    }
    out += ']';
    return out;
}

std::optional<MarkersRead> readMarkers(std::string_view json) {
    JsonDecoder decoder;
    const JsonRef root = decoder.decode(json);
    if (!root.isArray()) return std::nullopt;
    MarkersRead read;
    read.markers.reserve(root.children().size());
    QSet<QUuid> ids;
    ids.reserve(static_cast<qsizetype>(root.children().size()));
    for (const JsonRef element : root.children()) {
        std::optional<Marker> marker = readMarker(element);
        // Two markers of one id would be one marker shown twice, and removing one would remove both.
        if (!marker || ids.contains(marker->id)) {
            ++read.leftOut;
            continue;
        }
        ids.insert(marker->id);
        read.markers.push_back(*std::move(marker));
    }
    return read;
}

std::optional<std::vector<Marker>> decodeMarkers(std::string_view json) {
    std::optional<MarkersRead> read = readMarkers(json);
    if (!read || read->leftOut != 0) return std::nullopt;
    return std::move(read->markers);
}

QString shownMarkerLabel(const QString& label, size_t maxCharacters) {
    QString line;
    line.reserve(label.size());
    for (const QChar c : label) {
        if (isBidiControl(c.unicode())) continue;
        const QChar::Category category = c.category();
        const bool control = category == QChar::Other_Control || category == QChar::Separator_Line ||
                             category == QChar::Separator_Paragraph;
        line.append(control ? QChar(u' ') : c);
    }
    line = line.trimmed();
    if (maxCharacters == 0) return {};
    // Past `maxCharacters` characters the first maxCharacters - 1 stay, and the ellipsis is the last.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, line);
    size_t count = 0;
    qsizetype kept = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count == maxCharacters - 1) kept = graphemes.position();
        if (count > maxCharacters) return line.left(kept).trimmed() + QChar(u'\u2026');
    }
    return line;
}

std::vector<MarkerRule> markerRules(const std::vector<Marker>& markers, double from, double to) {
    std::vector<MarkerRule> rules;
    if (!(from <= to)) return rules;
    std::vector<std::pair<double, const Marker*>> within;
    for (const Marker& marker : markers) {
        const double x = instantOf(marker.date).seconds();
        if (x >= from && x <= to) within.emplace_back(x, &marker);
    }
    if (within.size() <= kMaxMarkerRules) {
        for (const auto& [x, marker] : within)
            rules.push_back({x, shownMarkerLabel(marker->label, kRuleLabelCharacters)});
        return rules;
    }
    // Equal spans over the markers' own dates, so that they use every span they can.
    const auto [low, high] = std::minmax_element(within.begin(), within.end(),
                                                 [](const auto& a, const auto& b) { return a.first < b.first; });
    const double first = low->first;
    const double width = (high->first - first) / static_cast<double>(kMaxMarkerRules);
    struct Span {
        double x = 0;
        const Marker* earliest = nullptr;
        size_t count = 0;
    };
    std::array<Span, kMaxMarkerRules> spans{};
    for (const auto& [x, marker] : within) {
        const size_t at =
            width > 0 ? std::min(kMaxMarkerRules - 1, static_cast<size_t>((x - first) / width)) : size_t{0};
        Span& span = spans[at];
        if (!span.earliest || x < span.x) span = {x, marker, span.count};
        ++span.count;
    }
    for (const Span& span : spans) {
        if (span.count == 0) continue;
        rules.push_back({span.x, span.count == 1
                                     ? shownMarkerLabel(span.earliest->label, kRuleLabelCharacters)
                                     : formatInteger(static_cast<int64_t>(span.count)) + QStringLiteral(" markers")});
    }
    return rules;
}

std::vector<MarkerRule> markerRules(const std::vector<Marker>& markers, const std::optional<Marker>& automatic,
                                    double from, double to) {
    std::vector<MarkerRule> rules = markerRules(markers, from, to);
    if (automatic) {
        const std::vector<MarkerRule> own = markerRules(std::vector<Marker>{*automatic}, from, to);
        rules.insert(rules.end(), own.begin(), own.end());
    }
    std::stable_sort(rules.begin(), rules.end(), [](const MarkerRule& a, const MarkerRule& b) { return a.x < b.x; });
    return rules;
}

bool isMarkerDate(Date date) {
    return date >= kFirstMarkerDate && date < kEndOfMarkerDates;
}

}  // namespace plovik

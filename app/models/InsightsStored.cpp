// The five settings the insights model keeps in the preferences: the finding thresholds, the price table, the plan,
// the last plan switch and the trend markers. Reading is lenient (absent, another type or undecodable gives the
// default; finding thresholds come within the ranges the settings offer, and a price table holding a number out of
// its range is not read) and never writes, except that stored markers are written back as read. A value that did not
// decode is copied to "<key>.unreadable" before it is first overwritten or removed (Preferences::replaceJson).
#include "app/models/InsightsModel.h"

#include "app/models/FindingRanges.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "core/common/Errors.h"
#include "core/common/JSONValue.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>
#include <utility>

namespace plovik {

namespace {

std::string_view viewOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// The compact form with shortest round-trip numbers; nothing when the value holds a number that is not finite,
// which JSON cannot carry (it would be written as a text that no reader takes back).
std::optional<QByteArray> storedForm(const JSONValue& value) {
    try {
        const std::string text = value.render(JSONValue::Style{.indent = -1, .pythonFloats = false});
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Whether the bytes decode with `decode`, which throws DecodeError when they do not.
template <typename Decode>
bool decodes(const QByteArray& bytes, Decode decode) {
    try {
        decode(viewOf(bytes));
        return true;
    } catch (const DecodeError&) {
        return false;
    }
}

// The stored value decoded, or nothing when it is absent, not data or does not decode.
template <typename T, typename Decode>
std::optional<T> loaded(const Preferences& preferences, const PreferenceKey& key, Decode decode) {
    const std::optional<QByteArray> bytes = preferences.data(key);
    if (!bytes) return std::nullopt;
    try {
        return decode(viewOf(*bytes));
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

const auto decodeSettings = [](std::string_view json) { return FindingRanges::within(decodeFindingSettings(json)); };
const auto decodePrices = [](std::string_view json) { return decodePriceTable(json); };
const auto decodeHistory = [](std::string_view json) { return decodePlanHistory(json); };
const auto decodeMarkerList = [](std::string_view json) {
    std::optional<std::vector<Marker>> markers = decodeMarkers(json);
    if (!markers) throw DecodeError("The trend markers could not be read.");
    return *std::move(markers);
};

}  // namespace

void InsightsModel::loadStored() {
    const Preferences& preferences = m_context.preferences();
    m_findingSettings = loaded<FindingSettings>(preferences, PreferenceKeys::findingSettings, decodeSettings)
                            .value_or(FindingSettings{});
    // A table saved before today's models were added to the built-in one prices them from it; the saved rows keep
    // pricing every model they match.
    const std::optional<PriceTable> saved = loaded<PriceTable>(preferences, PreferenceKeys::priceTable, decodePrices);
    m_prices = saved ? saved->completedFrom(PriceTable::standard()) : PriceTable::standard();
    m_plan = preferences.rawValue(PreferenceKeys::moneyPlan, kPlanRaw);
    m_planHistory = loaded<PlanHistory>(preferences, PreferenceKeys::planHistory, decodeHistory);
    // All or nothing: one bad marker loads none, and the stored list stays for the user until the markers change.
    if (std::optional<std::vector<Marker>> markers =
            loaded<std::vector<Marker>>(preferences, PreferenceKeys::trendMarkers, decodeMarkerList))
        setMarkers(*std::move(markers));
}

void InsightsModel::saveFindingSettings() {
    const std::optional<QByteArray> json = storedForm(toJSONValue(m_findingSettings));
    if (!json) return;
    m_context.preferences().replaceJson(PreferenceKeys::findingSettings, json,
                                        [](const QByteArray& bytes) { return decodes(bytes, decodeSettings); });
}

void InsightsModel::savePrices() {
    std::optional<QByteArray> json;
    if (m_prices != PriceTable::standard()) {
        json = storedForm(toJSONValue(m_prices));
        if (!json) return;
    }
    m_context.preferences().replaceJson(PreferenceKeys::priceTable, std::move(json),
                                        [](const QByteArray& bytes) { return decodes(bytes, decodePrices); });
}

void InsightsModel::savePlan() {
    m_context.preferences().set(PreferenceKeys::moneyPlan, PreferenceValue::text(QString::fromUtf8(toRaw(m_plan))));
}

void InsightsModel::savePlanHistory() {
    // A history that cannot be written is removed rather than left stale.
    std::optional<QByteArray> json;
    if (m_planHistory) json = storedForm(toJSONValue(*m_planHistory));
    m_context.preferences().replaceJson(PreferenceKeys::planHistory, std::move(json),
                                        [](const QByteArray& bytes) { return decodes(bytes, decodeHistory); });
}

void InsightsModel::saveMarkers() {
    // Automatic markers are derived afresh every time, never kept.
    std::vector<Marker> kept;
    std::copy_if(m_markers.begin(), m_markers.end(), std::back_inserter(kept),
                 [](const Marker& marker) { return !marker.automatic; });
    const std::optional<std::string> json = encodeMarkers(kept);
    if (!json) return;
    m_context.preferences().replaceJson(PreferenceKeys::trendMarkers,
                                        QByteArray(json->data(), static_cast<qsizetype>(json->size())),
                                        [](const QByteArray& bytes) { return decodes(bytes, decodeMarkerList); });
}

}  // namespace plovik

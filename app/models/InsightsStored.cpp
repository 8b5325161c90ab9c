// The five settings the insights model keeps in the preferences: the finding thresholds, the price table, the plan,
// the last plan switch and the trend markers. Reading is lenient (absent, another type or undecodable gives the
// default; finding thresholds come within the ranges the settings offer, a price table holding a number out of its
// range is not read, and of the markers those that read well are kept). A value that did not decode, or the markers
// of which some did not, is copied to "<key>.unreadable" (or the next free "<key>.unreadable-N") before it is first
// overwritten or removed (Preferences::replaceJson). Reading writes nothing, but for a refused price table: money is
// worked out from the prices, so the window says that the built-in ones took its place, and the table is moved aside as
// it is read, so that this is said once and the notice can say where it went.
#include "app/models/InsightsModel.h"

#include "app/models/FindingRanges.h"
#include "app/platform/AppContext.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "core/common/Errors.h"
#include "core/common/JSONValue.h"

#include <QByteArray>
#include <QFile>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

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

// The markers' stored form; nothing when it cannot be written.
std::optional<QByteArray> storedMarkers(const std::vector<Marker>& markers) {
    const std::optional<std::string> json = encodeMarkers(markers);
    if (!json) return std::nullopt;
    return QByteArray(json->data(), static_cast<qsizetype>(json->size()));
}

const auto decodeSettings = [](std::string_view json) { return FindingRanges::within(decodeFindingSettings(json)); };
const auto decodePrices = [](std::string_view json) { return decodePriceTable(json); };
const auto decodeHistory = [](std::string_view json) { return decodePlanHistory(json); };

}  // namespace

void InsightsModel::loadStored() {
    const Preferences& preferences = m_context.preferences();
    m_findingSettings = loaded<FindingSettings>(preferences, PreferenceKeys::findingSettings, decodeSettings)
                            .value_or(FindingSettings{});
    // A table saved before today's models were added to the built-in one prices them from it; the saved rows keep
    // pricing every model they match.
    const std::optional<PriceTable> saved = loaded<PriceTable>(preferences, PreferenceKeys::priceTable, decodePrices);
    m_prices = saved ? saved->completedFrom(PriceTable::standard()) : PriceTable::standard();
    if (!saved && preferences.contains(Preferences::name(PreferenceKeys::priceTable))) keepRefusedPricesAside();
    m_plan = preferences.rawValue(PreferenceKeys::moneyPlan, kPlanRaw);
    m_planHistory = loaded<PlanHistory>(preferences, PreferenceKeys::planHistory, decodeHistory);
    if (std::optional<QByteArray> markers = preferences.data(PreferenceKeys::trendMarkers))
        readStoredMarkers(*std::move(markers));
}

void InsightsModel::keepRefusedPricesAside() {
    Preferences& preferences = m_context.preferences();
    const std::optional<QString> keptAs =
        preferences.replaceJson(PreferenceKeys::priceTable, std::nullopt, [](const QByteArray&) { return false; });
    m_pricesNotice = QStringLiteral(
                         "Plovik couldn't read the price table in its settings, so it prices with its "
                         "built-in one. The old table is kept in ") +
                     QFile::decodeName(preferences.file().c_str()) + QStringLiteral(" as \u201c") +
                     keptAs.value_or(Preferences::name(PreferenceKeys::priceTable) + QStringLiteral(".unreadable")) +
                     QStringLiteral("\u201d.");
}

void InsightsModel::readStoredMarkers(QByteArray stored) {
    m_markersRead = false;
    m_markersBeingRead = stored;
    auto* watcher = new QFutureWatcher<std::optional<MarkersRead>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        applyStoredMarkers(m_markersReading.takeResult());
    });
    m_markersReading = QtConcurrent::run(&workPool(), [stored] { return readMarkers(viewOf(stored)); });
    watcher->setFuture(m_markersReading);
}

void InsightsModel::applyStoredMarkers(std::optional<MarkersRead> read) {
    m_markersRead = true;
    // The good markers of a list with bad ones show; the list as stored stays until the markers change, and is then
    // kept aside (saveMarkers), so that what could not be read is not lost.
    if (!read || read->leftOut > 0) m_markersPartlyRead = m_markersBeingRead;
    m_markersBeingRead.clear();
    if (read && !m_markersReplacedWhileReading) {
        std::vector<Marker> markers = std::move(read->markers);
        std::erase_if(markers,
                      [this](const Marker& marker) { return m_markersRemovedWhileReading.contains(marker.id); });
        // What was added meanwhile comes after what was stored.
        markers.insert(markers.end(), m_markers.begin(), m_markers.end());
        if (markers != m_markers) {
            m_markers = std::move(markers);
            emit markersChanged();
        }
    }
    const bool changed = std::exchange(m_markersChangedWhileReading, false);
    m_markersReplacedWhileReading = false;
    m_markersRemovedWhileReading.clear();
    if (changed) saveMarkers();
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

std::vector<Marker> InsightsModel::keptMarkers() const {
    // Automatic markers are derived afresh every time, never kept.
    std::vector<Marker> kept;
    kept.reserve(m_markers.size());
    std::remove_copy_if(m_markers.begin(), m_markers.end(), std::back_inserter(kept),
                        [](const Marker& marker) { return marker.automatic; });
    return kept;
}

void InsightsModel::saveMarkers() {
    // A hundred thousand markers take the encoder tens of milliseconds, too long for the GUI thread: the list is
    // copied (its labels are shared) and encoded on the pool.
    const uint64_t save = ++m_markersSaves;
    m_markersNewestSave->store(save);
    auto* watcher = new QFutureWatcher<std::optional<QByteArray>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, save] {
        watcher->deleteLater();
        if (save == m_markersSaves) storeMarkers(watcher->future().takeResult());
    });
    m_markersEncoding = QtConcurrent::run(
        &workPool(), [kept = keptMarkers(), save, newest = m_markersNewestSave]() -> std::optional<QByteArray> {
            // Overtaken before it began: a later list is to be stored, or the model has stored its last one.
            if (newest->load() != save) return std::nullopt;
            return storedMarkers(kept);
        });
    watcher->setFuture(m_markersEncoding);
}

void InsightsModel::storeMarkers(std::optional<QByteArray> json) {
    m_markersStored = m_markersSaves;
    if (!json) return;
    // Only the list this model read in part is unreadable: what any model wrote reads whole, and checking the
    // stored text again would decode every marker on the GUI thread.
    m_context.preferences().replaceJson(
        PreferenceKeys::trendMarkers, std::move(json),
        [this](const QByteArray& bytes) { return m_markersPartlyRead.isEmpty() || bytes != m_markersPartlyRead; });
    m_markersPartlyRead.clear();
}

void InsightsModel::finishSavingMarkers() {
    if (m_markersStored != m_markersSaves) {
        m_markersEncoding.waitForFinished();
        storeMarkers(m_markersEncoding.takeResult());
    }
    m_markersNewestSave->store(0);
}

}  // namespace plovik

/*
 * Implements the model's setters, its apply steps for rebuilt and recomputed numbers, and the
 * change actions of the user's settings. The constructor starts every snapshot empty, reads the
 * stored settings, routes the queued recompute request to recompute() and starts a nudge-state
 * reload. Setting finding settings or the plan saves them and asks for a recompute through the
 * event loop. Setting prices bumps pricesVersion so the rebuild's owner reruns the analysis. Plan
 * switches close together merge into one history entry. Marker changes made while the stored
 * markers are still being read are flagged and held back from saving until the read is done.
 */
#include "app/models/InsightsModel.h"

#include "app/platform/AppContext.h"
#include "core/common/Saturating.h"
#include "core/store/Store.h"

#include <QMetaObject>
#include <QSignalBlocker>

#include <algorithm>
#include <utility>

namespace plovik {

namespace {

// Replaces a null snapshot with a fresh empty one, so chats, weeks and findings are never null.
template <typename T>
std::shared_ptr<const T> orEmpty(std::shared_ptr<const T> snapshot) {
    return snapshot ? std::move(snapshot) : std::make_shared<const T>();
}

}  // namespace

// Prices start at the standard table; loadStored then reads the stored settings over these
// starting values.
InsightsModel::InsightsModel(AppContext& context, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_chats(std::make_shared<const std::vector<ChatSummary>>()),
      m_weeks(std::make_shared<const std::vector<Analysis::Bucket>>()),
      m_findings(std::make_shared<const FindingsByPeriod>()),
      m_prices(PriceTable::standard()) {
    loadStored();
    connect(this, &InsightsModel::recomputeRequested, this, [this] { recompute(); });
    reloadNudgeState();
}

InsightsModel::~InsightsModel() {
    // A change made while the stored markers were read would be lost with the read: its result is taken here instead
    // (at once when the pool has read them; read on this thread when it has not begun).
    if (!m_markersRead && m_markersChangedWhileReading) {
        // Keeps the merge below from sending change signals out of a model that is being
        // destroyed.
        const QSignalBlocker quiet(this);
        m_markersReading.waitForFinished();
        applyStoredMarkers(m_markersReading.takeResult());
    }
    // Comes last, so any marker save the merge above asks for is among those it finishes.
    finishSavingMarkers();
}

bool InsightsModel::hasNumbers() const {
    // False without an analysis, and also when every chat it holds has no replies.
    return m_analysis && std::any_of(m_analysis->chats().begin(), m_analysis->chats().end(),
                                     [](const ChatLog& chat) { return !chat.replies.empty(); });
}

// ---- computed state ------------------------------------------------------------------------------------------

void InsightsModel::setAnalysis(AnalysisSnapshot analysis) {
    // No comparison here: every assignment announces, even of the same snapshot.
    m_analysis = std::move(analysis);
    emit analysisChanged();
}

void InsightsModel::setChats(ChatsSnapshot chats) {
    m_chats = orEmpty(std::move(chats));
    emit chatsChanged();
}

void InsightsModel::setWeeks(WeeksSnapshot weeks) {
    m_weeks = orEmpty(std::move(weeks));
    emit weeksChanged();
}

void InsightsModel::setFindings(FindingsSnapshot findings) {
    m_findings = orEmpty(std::move(findings));
    emit findingsChanged();
}

void InsightsModel::setPlanMoney(std::optional<PlanMoney> money) {
    // Two empty optionals compare equal, so clearing an already-empty value sends nothing.
    if (money == m_planMoney) return;
    m_planMoney = std::move(money);
    emit planMoneyChanged();
}

void InsightsModel::setChatRates(std::shared_ptr<const ChatRates> rates) {
    rates = orEmpty(std::move(rates));
    // The pointer comparison is the cheap case; the content comparison lets an equal map from a
    // new derivation keep the old snapshot and send no signal. m_chatRates is never null, because
    // it is initialised non-null and only ever assigned a value from orEmpty.
    if (rates == m_chatRates || *rates == *m_chatRates) return;
    m_chatRates = std::move(rates);
    emit chatRatesChanged();
}

void InsightsModel::setBuilding(bool building) {
    if (building == m_building) return;
    m_building = building;
    emit buildingChanged();
}

void InsightsModel::setBuiltVersion(int64_t version) {
    if (version == m_builtVersion) return;
    m_builtVersion = version;
    emit builtVersionChanged();
}

void InsightsModel::setError(std::optional<QString> error) {
    if (error == m_error) return;
    m_error = std::move(error);
    emit errorChanged();
}

void InsightsModel::setThresholds(NudgeThresholds thresholds) {
    // Always announces, per the change rule, even for equal thresholds.
    m_thresholds = thresholds;
    emit thresholdsChanged();
}

void InsightsModel::setLimitSamples(std::vector<LimitSample> samples) {
    if (samples == m_limitSamples) return;
    m_limitSamples = std::move(samples);
    emit limitSamplesChanged();
}

void InsightsModel::setLimitHits(std::vector<LimitHit> hits) {
    if (hits == m_limitHits) return;
    m_limitHits = std::move(hits);
    emit limitHitsChanged();
}

void InsightsModel::setNudgesInstalled(std::optional<Date> date) {
    if (date == m_nudgesInstalled) return;
    m_nudgesInstalled = date;
    emit nudgesInstalledChanged();
}

void InsightsModel::setSummaryWritten(std::optional<Date> date) {
    if (date == m_summaryWritten) return;
    m_summaryWritten = date;
    emit summaryWrittenChanged();
}

void InsightsModel::setSummaryProblem(std::optional<QString> problem) {
    if (problem == m_summaryProblem) return;
    m_summaryProblem = std::move(problem);
    emit summaryProblemChanged();
}

void InsightsModel::setRecordPlanChange(bool record) {
    if (record == m_recordPlanChange) return;
    m_recordPlanChange = record;
    emit recordPlanChangeChanged();
}

void InsightsModel::applyRebuilt(RebuiltNumbers numbers, int64_t version) {
    setAnalysis(std::move(numbers.analysis));
    setChats(std::move(numbers.chats));
    setWeeks(std::move(numbers.weeks));
    m_weeksAnalysis.reset();  // numbers from elsewhere: their weeks may not be the analysis's own
    m_chatReuse.reset();      // nor their chats those of a load the next rebuild could share
    applyDerived(std::move(numbers.derived));
    setLimitHits(std::move(numbers.limitHits));
    setBuiltVersion(version);
    setError(std::nullopt);
}

void InsightsModel::applyDerived(DerivedNumbers derived) {
    setPlanMoney(std::move(derived.planMoney));
    setChatRates(std::move(derived.chatRates));
    // The views are stored before setFindings, so listeners to findingsChanged already see the
    // matching views.
    m_periodViews = std::move(derived.views);
    setFindings(std::move(derived.findings));
}

// ---- settings and their change actions -----------------------------------------------------------------------

void InsightsModel::setFindingSettings(FindingSettings settings) {
    // The old value is kept for the change action, which runs on every assignment but does nothing
    // when the value is equal.
    const FindingSettings old = std::exchange(m_findingSettings, std::move(settings));
    if (old != m_findingSettings) emit findingSettingsChanged();
    findingSettingsAssigned(old);
}

void InsightsModel::findingSettingsAssigned(const FindingSettings& old) {
    if (old == m_findingSettings) return;
    saveFindingSettings();
    requestRecompute();
}

void InsightsModel::setPrices(PriceTable prices) {
    const PriceTable old = std::exchange(m_prices, std::move(prices));
    if (old != m_prices) emit pricesChanged();
    pricesAssigned(old);
}

void InsightsModel::pricesAssigned(const PriceTable& old) {
    if (old == m_prices) return;
    savePrices();
    // Prices feed the analysis itself, so the owner of the rebuild reruns it when the version moves.
    ++m_pricesVersion;
    emit pricesVersionChanged();
}

void InsightsModel::setPlan(Plan plan) {
    const Plan old = std::exchange(m_plan, plan);
    if (old != m_plan) emit planChanged();
    planAssigned(old);
}

void InsightsModel::planAssigned(Plan old) {
    if (old == m_plan) return;
    savePlan();
    // Skipped while setPlanWithoutRecording has switched recording off.
    if (m_recordPlanChange) updatePlanHistory(old, m_plan);
    requestRecompute();
}

void InsightsModel::updatePlanHistory(Plan old, Plan now) {
    // A switch to or from the API plan leaves the history as it is.
    if (old == Plan::api || now == Plan::api) return;
    // For example, with a history whose previous plan is P, set ten minutes ago (600,000,000 µs,
    // under 1,800,000,000), a further switch still counts from P; switching back to P itself then
    // clears the history.
    const int64_t at = m_context.clock().now().micros;
    // Switches close together are one change from the plan in force before the first of them. A stored time in
    // the future counts as close; a hand-edited one at the 64-bit ends cannot overflow the difference.
    Plan earlier = old;
    if (m_planHistory && m_planHistory->previous && m_planHistory->changedMicros &&
        satSub(at, *m_planHistory->changedMicros) < kPlanSwitchMergeMicros)
        earlier = *m_planHistory->previous;
    if (earlier == now)
        setPlanHistory(std::nullopt);
    else
        setPlanHistory(PlanHistory{now, earlier, at});
}

void InsightsModel::setPlanHistory(std::optional<PlanHistory> history) {
    // Announces only a real change but saves on every assignment, as the change rule says for
    // planHistory.
    if (history != m_planHistory) {
        m_planHistory = std::move(history);
        emit planHistoryChanged();
    }
    savePlanHistory();
}

void InsightsModel::setPlanWithoutRecording(Plan plan) {
    // Recording is switched off only around setPlan, so planAssigned saves the plan without
    // entering it in the history.
    setRecordPlanChange(false);
    setPlan(plan);
    setRecordPlanChange(true);
    if (!m_planHistory || m_planHistory->current != plan) setPlanHistory(std::nullopt);
}

void InsightsModel::setMarkers(std::vector<Marker> markers) {
    // Noted for when the stored list arrives: a whole-list replacement made during the read.
    if (!m_markersRead) m_markersReplacedWhileReading = true;
    if (markers != m_markers) {
        m_markers = std::move(markers);
        emit markersChanged();
    }
    markersAssigned();
}

void InsightsModel::appendMarker(Marker marker) {
    m_markers.push_back(std::move(marker));
    emit markersChanged();
    markersAssigned();
}

void InsightsModel::removeMarker(const QUuid& id) {
    // Removals made during the read are remembered by id, so they can also apply once the stored
    // list arrives.
    if (!m_markersRead) m_markersRemovedWhileReading.insert(id);
    std::erase_if(m_markers, [&](const Marker& marker) { return marker.id == id; });
    emit markersChanged();
    markersAssigned();
}

void InsightsModel::markersAssigned() {
    // Until the stored markers are read, a change only sets the flag; nothing is saved before
    // then.
    if (m_markersRead)
        saveMarkers();
    else
        m_markersChangedWhileReading = true;
}

void InsightsModel::requestRecompute() {
    // Queued, so the setter returns first and several quick changes each ask from the event loop.
    QMetaObject::invokeMethod(this, &InsightsModel::recomputeRequested, Qt::QueuedConnection);
}

}  // namespace plovik

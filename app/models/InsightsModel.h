#pragma once

#include "app/models/Marker.h"
#include "app/models/Money.h"
#include "app/models/Period.h"
#include "core/analysis/Analysis.h"
#include "core/analysis/Plan.h"
#include "core/analysis/PlanComparison.h"
#include "core/analysis/PriceTable.h"
#include "core/common/StringMap.h"
#include "core/findings/Finding.h"
#include "core/logs/ChatLog.h"
#include "core/logs/PlanLimits.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plovik {

class AppContext;
class Store;
class ChatReuse;

// Snapshots that background work reads while the GUI thread moves on: never changed once published, replaced
// whole by the next rebuild.
using AnalysisSnapshot = std::shared_ptr<const Analysis>;
using ChatsSnapshot = std::shared_ptr<const std::vector<ChatSummary>>;
using WeeksSnapshot = std::shared_ptr<const std::vector<Analysis::Bucket>>;
using FindingsByPeriod = std::map<Period, std::vector<Finding>>;
using FindingsSnapshot = std::shared_ptr<const FindingsByPeriod>;
// A main chat's file -> plan dollars per API-equivalent dollar. Hashed: a list of the chats looks up every one of
// them, by long paths that an ordered search would compare a dozen times a chat.
using ChatRates = StringMap<double>;

// The red line and the comeback size as the nudges' thresholds file states them, in thousands of tokens.
struct NudgeThresholds {
    int64_t redK = 150;
    int64_t comebackK = 100;
    bool operator==(const NudgeThresholds&) const = default;
};

// A period's numbers against the equally long period just before it.
struct Comparison {
    PeriodSummary current;
    std::optional<PeriodSummary> previous;  // none for all time
    TimeWindow currentRange;                // both ends open for all time
    QString title;
};

// What a screen shows of one period, computed on a worker at the same moment as the period's findings.
struct PeriodView {
    Comparison comparison;
    std::vector<ChatSummary> mainChats;  // the main chats with replies in the period (chatsInRange)
};
using PeriodViews = std::map<Period, PeriodView>;
using PeriodViewsSnapshot = std::shared_ptr<const PeriodViews>;

// What the plan and the finding settings make of an analysis; they always travel together.
struct DerivedNumbers {
    std::optional<PlanMoney> planMoney;
    std::shared_ptr<const ChatRates> chatRates;  // none for no rates
    FindingsSnapshot findings;
    PeriodViewsSnapshot views;
};

// Everything a rebuild computes off the GUI thread, handed to InsightsModel::applyRebuilt in one piece.
struct RebuiltNumbers {
    AnalysisSnapshot analysis;
    ChatsSnapshot chats;  // all time, helper chats counted into their parents
    WeeksSnapshot weeks;  // week buckets of all time, oldest first
    DerivedNumbers derived;
    std::vector<LimitHit> limitHits;  // distinct stops, by time
};

// The questions the screens ask of the numbers, as pure functions of snapshots: safe on any thread.
namespace InsightsQuestions {

// The period at `now` against the period before; all time has no previous and is titled "Everything Plovik has
// read".
Comparison comparison(const Analysis& analysis, Period period, Instant now);
// comparison() of each period, from one pass over the replies.
std::vector<Comparison> comparisons(const Analysis& analysis, std::span<const Period> periods, Instant now);
// The main chats with replies in [from, to): the stored all-time list when both ends are open, else summaries
// computed from the analysis for the range, on `executor` when given (the list is the same either way).
std::vector<ChatSummary> chatsInRange(const Analysis& analysis, const std::vector<ChatSummary>& allTime,
                                      std::optional<Instant> from, std::optional<Instant> to,
                                      const Executor& executor = {});
// A chat's money on `plan` from the chat rates; no plan dollars for a chat without a rate.
Money chatMoney(const ChatRates& rates, Plan plan, std::string_view file);
// The user's markers and, with an install date, a fresh automatic "Nudges installed" marker; by date, stably.
std::vector<Marker> allMarkers(const std::vector<Marker>& markers, std::optional<Date> nudgesInstalled);
// That automatic marker alone, with a fresh id; none without an install date.
std::optional<Marker> automaticMarker(std::optional<Date> nudgesInstalled);
// The library's default settings with the thresholds (in tokens) and the prices.
// Days are taken in the local zone's offset at `now`, the app clock's time.
Analysis::Settings analysisSettings(NudgeThresholds thresholds, const PriceTable& prices, Instant now);
// The largest estimated saving among the problem findings that carry one.
std::optional<double> largestProblemSaving(const std::vector<Finding>& findings);

}  // namespace InsightsQuestions

// The computed numbers of one main window and the user's analysis settings: the latest analysis of the stored chats
// and what the screens derive from it, the nudges' state, the trend markers, the summary file's state, the finding
// thresholds, the price table, the plan and the last plan switch. The settings are read from the preferences once,
// at creation, and saved on every change.
//
// Lives on the GUI thread. The analysis, chats, weeks and findings are shared snapshots, so background work of the
// screens reads them without a copy; the rebuild computes everything on a worker and applies it in one go
// (applyRebuilt).
//
// Change rule: a property whose type compares for equality announces an assignment only when the value changes;
// analysis, chats, weeks, findings and thresholds announce every assignment; changing the markers in place always
// announces. The change actions of markers, findingSettings, prices, plan and planHistory run on every assignment:
// markers and planHistory save every time, the others only act on a real change.
class InsightsModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(plovik::AnalysisSnapshot analysis READ analysis NOTIFY analysisChanged)
    Q_PROPERTY(plovik::ChatsSnapshot chats READ chats NOTIFY chatsChanged)
    Q_PROPERTY(plovik::WeeksSnapshot weeks READ weeks NOTIFY weeksChanged)
    Q_PROPERTY(plovik::FindingsSnapshot findings READ findings NOTIFY findingsChanged)
    Q_PROPERTY(std::optional<plovik::PlanMoney> planMoney READ planMoney NOTIFY planMoneyChanged)
    Q_PROPERTY(plovik::ChatRates chatRates READ chatRates NOTIFY chatRatesChanged)
    Q_PROPERTY(bool building READ building NOTIFY buildingChanged)
    Q_PROPERTY(qint64 builtVersion READ builtVersion NOTIFY builtVersionChanged)
    Q_PROPERTY(qint64 numbersVersion READ numbersVersion NOTIFY numbersVersionChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
    Q_PROPERTY(plovik::NudgeThresholds thresholds READ thresholds NOTIFY thresholdsChanged)
    Q_PROPERTY(std::vector<plovik::LimitSample> limitSamples READ limitSamples NOTIFY limitSamplesChanged)
    Q_PROPERTY(std::vector<plovik::LimitHit> limitHits READ limitHits NOTIFY limitHitsChanged)
    Q_PROPERTY(std::optional<plovik::Date> nudgesInstalled READ nudgesInstalled NOTIFY nudgesInstalledChanged)
    Q_PROPERTY(std::vector<plovik::Marker> markers READ markers WRITE setMarkers NOTIFY markersChanged)
    Q_PROPERTY(std::optional<plovik::Date> summaryWritten READ summaryWritten NOTIFY summaryWrittenChanged)
    Q_PROPERTY(std::optional<QString> summaryProblem READ summaryProblem NOTIFY summaryProblemChanged)
    Q_PROPERTY(plovik::FindingSettings findingSettings READ findingSettings WRITE setFindingSettings NOTIFY
                   findingSettingsChanged)
    Q_PROPERTY(plovik::PriceTable prices READ prices WRITE setPrices NOTIFY pricesChanged)
    Q_PROPERTY(qint64 pricesVersion READ pricesVersion NOTIFY pricesVersionChanged)
    Q_PROPERTY(plovik::Plan plan READ plan WRITE setPlan NOTIFY planChanged)
    Q_PROPERTY(
        std::optional<plovik::PlanHistory> planHistory READ planHistory WRITE setPlanHistory NOTIFY planHistoryChanged)
    Q_PROPERTY(bool recordPlanChange READ recordPlanChange NOTIFY recordPlanChangeChanged)

public:
    using Period = plovik::Period;
    using Marker = plovik::Marker;
    using Comparison = plovik::Comparison;

    // Switches within this span of the last recorded one count as one change from the plan before them.
    static constexpr int64_t kPlanSwitchMergeMicros = 1'800'000'000;
    static constexpr int64_t kPlanComparisonDays = 90;

    using Done = std::function<void()>;
    // Loads every stored chat of a store. Without one (the app's case) the store's chats are loaded reading again only
    // those saved since the analysis on screen was built (ChatReuse).
    using ChatLoader = std::function<std::vector<ChatLog>(Store& store)>;

    // Reads the stored settings and markers and starts reloading the nudge state. Nothing is computed until the
    // first rebuild.
    explicit InsightsModel(AppContext& context, QObject* parent = nullptr);
    ~InsightsModel() override;

    const AnalysisSnapshot& analysis() const { return m_analysis; }
    // An analysis with at least one reply: before a folder is chosen or scanned there is nothing to report.
    bool hasNumbers() const;
    // Never null: empty before the first rebuild.
    const ChatsSnapshot& chats() const { return m_chats; }
    const WeeksSnapshot& weeks() const { return m_weeks; }
    const FindingsSnapshot& findings() const { return m_findings; }
    const std::optional<PlanMoney>& planMoney() const { return m_planMoney; }
    const ChatRates& chatRates() const { return *m_chatRates; }
    // The same rates as a snapshot that background work may hold and read while newer ones replace it.
    const std::shared_ptr<const ChatRates>& sharedChatRates() const { return m_chatRates; }
    bool building() const { return m_building; }
    int64_t builtVersion() const { return m_builtVersion; }
    // Grows each time a rebuild or a recompute applies its numbers (builtVersion stays put on a recompute).
    int64_t numbersVersion() const { return m_numbersVersion; }
    // The period's comparison and main chats as of the last applied numbers; null before the first rebuild.
    std::shared_ptr<const PeriodView> periodView(Period period) const;
    const std::optional<QString>& error() const { return m_error; }
    // The red line and comeback size of the numbers on screen: a new thresholds file's values show together with
    // the numbers worked out with them.
    NudgeThresholds thresholds() const { return m_thresholds; }
    const std::vector<LimitSample>& limitSamples() const { return m_limitSamples; }
    const std::vector<LimitHit>& limitHits() const { return m_limitHits; }
    const std::optional<Date>& nudgesInstalled() const { return m_nudgesInstalled; }
    const std::vector<Marker>& markers() const { return m_markers; }
    // Whether the stored markers are in: they are read on the work pool once the model is made (thousands of them
    // take the GUI thread longer than a frame), and announced as a change of the markers when they come. Changes
    // made before then apply after the stored list, as if it had been read at once; nothing is saved until then.
    bool markersRead() const { return m_markersRead; }
    const std::optional<Date>& summaryWritten() const { return m_summaryWritten; }
    const std::optional<QString>& summaryProblem() const { return m_summaryProblem; }
    const FindingSettings& findingSettings() const { return m_findingSettings; }
    const PriceTable& prices() const { return m_prices; }
    // When the stored price table was refused (a number out of its range, a form this version cannot read) and the
    // built-in prices took its place: one sentence that says so and where the refused table is kept. Given once;
    // none afterwards.
    std::optional<QString> takePricesNotice() { return std::exchange(m_pricesNotice, std::nullopt); }
    int64_t pricesVersion() const { return m_pricesVersion; }
    Plan plan() const { return m_plan; }
    const std::optional<PlanHistory>& planHistory() const { return m_planHistory; }
    bool recordPlanChange() const { return m_recordPlanChange; }

    // The settings the screens edit.
    void setFindingSettings(FindingSettings settings);
    void setPrices(PriceTable prices);
    void setPlan(Plan plan);
    void setPlanHistory(std::optional<PlanHistory> history);
    void setMarkers(std::vector<Marker> markers);
    // In-place changes of the markers: always announced and saved.
    void appendMarker(Marker marker);
    void removeMarker(const QUuid& id);
    // The plan the user states when first asked: saved, but entered in no plan history; a history recorded for
    // another plan is dropped.
    void setPlanWithoutRecording(Plan plan);

    // The questions the screens ask; each answers before the first rebuild (none, empty, or money without a rate).
    std::optional<Comparison> comparison(Period period, Date at) const;
    std::vector<ChatSummary> chatsInRange(std::optional<Instant> from, std::optional<Instant> to) const;
    std::vector<Marker> allMarkers() const;
    // One month's plan money values every period, so the period does not change the answer.
    Money moneyForPeriod(Period period) const;
    // By a chat's file (a ChatSummary's id); no rate for a helper chat, an unknown file or without plan money.
    Money moneyForChat(std::string_view file) const;
    // Plan dollars per API-equivalent dollar: the plan money's fee over its monthly API-equivalent dollars.
    std::optional<double> planRate() const;
    Analysis::Settings analysisSettings() const;
    // The plan history when it was recorded for that plan.
    std::optional<PlanHistory> planHistoryMatching(Plan plan) const;
    // The comparison of the plans over the last 90 days, worked out on the thread pool; none before the first
    // rebuild. The future is finished by the time it is returned in that case.
    QFuture<std::optional<PlanComparison>> comparePlans(Plan plan) const;

    // Recomputes every number from the store's chats (no store: from no chats) on the thread pool: first reloads
    // the nudge state, then loads, analyses with the reloaded thresholds and applies in one go, writes the summary
    // file, and calls `done`. `version` is the library's data version, kept in builtVersion on success. A request
    // for the same store, data version and prices as a rebuild under way joins that one. Of overlapping rebuilds
    // the newest started settles the numbers; an older one ending later is dropped. `building` is true while any
    // runs. A failed load keeps the numbers and sets `error`. `done` is called once on the GUI thread, also when
    // the result was dropped, and never once the model is gone.
    void rebuild(std::shared_ptr<Store> store, int64_t version, Done done = {});
    // Redoes the plan money, the chat rates, the findings and the period views from the analysis held, for the
    // plan, readings and finding settings of now, then writes the summary file. Nothing without an analysis.
    // When the thresholds file has moved the red line or the comeback size since, the held chats are analysed
    // again with them first (no store is read) and the analysis and the weeks are replaced too, together with
    // `thresholds` (a chat's own numbers do not depend on them).
    void recompute(Done done = {});
    // Rereads the plan-limit readings, the thresholds file and the nudges' install date from the .claude folder
    // on the thread pool and applies them on the GUI thread; nothing changes without a .claude folder. Thresholds
    // that differ from those of the numbers held recompute them (unless a rebuild under way will). The install
    // date is there only while the nudges are installed as the Nudges screen tells it. `done` is called once it
    // has applied (or had nothing to do).
    void reloadNudgeState(Done done = {});
    // The plan money, the chat rates, the four periods' findings and views of an analysis at `now`. The all-time
    // chat list may still be in the making: only the all-time view waits for it. Rates equal to `previousRates` come
    // back as that very snapshot, so that the GUI thread neither compares nor frees a map of every chat. Pure; any
    // thread.
    static DerivedNumbers deriveNumbers(const Analysis& analysis, QFuture<ChatsSnapshot> allTimeChats, Plan plan,
                                        const std::vector<LimitSample>& readings, const FindingSettings& settings,
                                        Instant now, std::shared_ptr<const ChatRates> previousRates = nullptr);

    // Writes plovik/summary.json into the .claude folder and records the outcome in summaryWritten and
    // summaryProblem. One write at a time: a request during a write runs once after it, with the settings and
    // numbers of that moment. `done` is called when the request has been served. A write that fails removes the
    // summary from before, and summaryProblem, beginning with kSummaryWriteFailed, says why and what became of it.
    void writeSummary(Done done = {});
    static constexpr const char* kSummaryWriteFailed = "Couldn't write it: ";
    // Puts the request text and the summary on the clipboard; `done` gets whether it did (never without an
    // analysis; the summary file's switch and folder do not matter).
    void copySummary(std::function<void(bool copied)> done = {});

    // Replaces how a rebuild loads the chats (tests hold or fail loads with it).
    void setChatLoader(ChatLoader loader) { m_loadChats = std::move(loader); }

    // The last step of a rebuild, on the GUI thread: assigns analysis, chats, weeks, planMoney, chatRates,
    // findings, limitHits, builtVersion (= version) and clears error, in that order, each by the change rule.
    // Null snapshots of chats, weeks or findings count as empty.
    void applyRebuilt(RebuiltNumbers numbers, int64_t version);
    // The last step of a recompute: assigns planMoney, chatRates and findings, in that order; the period views are
    // in place when findingsChanged is sent.
    void applyDerived(DerivedNumbers derived);

signals:
    void analysisChanged();
    void chatsChanged();
    void weeksChanged();
    void findingsChanged();
    void planMoneyChanged();
    void chatRatesChanged();
    void buildingChanged();
    void builtVersionChanged();
    void numbersVersionChanged();
    void errorChanged();
    void thresholdsChanged();
    void limitSamplesChanged();
    void limitHitsChanged();
    void nudgesInstalledChanged();
    void markersChanged();
    void summaryWrittenChanged();
    void summaryProblemChanged();
    void findingSettingsChanged();
    void pricesChanged();
    void pricesVersionChanged();
    void planChanged();
    void planHistoryChanged();
    void recordPlanChangeChanged();
    // Sent from the event loop, never from inside a setter, after the finding settings or the plan really
    // changed: the plan money, the chat rates and the findings are due again.
    void recomputeRequested();

private:
    // Setters of the computed state, by the change rule.
    void setAnalysis(AnalysisSnapshot analysis);
    void setChats(ChatsSnapshot chats);
    void setWeeks(WeeksSnapshot weeks);
    void setFindings(FindingsSnapshot findings);
    void setPlanMoney(std::optional<PlanMoney> money);
    void setChatRates(std::shared_ptr<const ChatRates> rates);
    void setBuilding(bool building);
    void setBuiltVersion(int64_t version);
    void setError(std::optional<QString> error);
    void setThresholds(NudgeThresholds thresholds);
    void setLimitSamples(std::vector<LimitSample> samples);
    void setLimitHits(std::vector<LimitHit> hits);
    void setNudgesInstalled(std::optional<Date> date);
    void setSummaryWritten(std::optional<Date> date);
    void setSummaryProblem(std::optional<QString> problem);
    void setRecordPlanChange(bool record);

    // The change actions.
    void findingSettingsAssigned(const FindingSettings& old);
    void pricesAssigned(const PriceTable& old);
    void planAssigned(Plan old);
    void updatePlanHistory(Plan old, Plan now);
    void requestRecompute();

    // What a derivation reads of the model; when it differs after an apply, the numbers are due again.
    struct DeriveInputs {
        Plan plan = Plan::pro;
        std::vector<LimitSample> readings;
        FindingSettings findingSettings;
        NudgeThresholds thresholds;  // as last read, which the analysis is made with
        bool operator==(const DeriveInputs&) const = default;
    };
    struct RunningRebuild {
        std::shared_ptr<Store> store;
        int64_t version = 0;
        int64_t pricesVersion = 0;
        std::vector<Done> waiters;
    };
    struct SummaryInputs;

    DeriveInputs deriveInputs() const;
    // Whether the held analysis was made with these thresholds.
    bool analysedWith(NudgeThresholds thresholds) const;
    // A rebuild has started that has not applied or failed yet: it works with the thresholds it reloaded.
    bool rebuildUnderWay() const;
    void startRebuildWork(uint64_t ticket);
    void endRebuild(uint64_t ticket);
    void numbersApplied(const DeriveInputs& usedInputs);
    void runSummaryWrite();
    WeeksSnapshot weeksOfAnalysis() const;
    void summaryWriteEnded();

    // The stored settings (InsightsStored.cpp).
    void loadStored();
    // Keeps a refused stored price table aside, out of the way of the prices read at the next start, and words the
    // notice.
    void keepRefusedPricesAside();
    void saveFindingSettings();
    void savePrices();
    void savePlan();
    void savePlanHistory();
    // Encodes the markers on the work pool and stores the newest list's text once it is done; an encode that has not
    // begun when a later save is asked for, or when the model goes, does nothing.
    void saveMarkers();
    // The markers kept in the preferences: the user's, without the automatic ones.
    std::vector<Marker> keptMarkers() const;
    void storeMarkers(std::optional<QByteArray> json);
    // Stores the newest list at once when its save has not landed, since the model's going drops it: its encode is
    // taken from the pool when done there, waited for while it runs, and run on this thread when it has not begun.
    // The encodes still waiting on the pool then do nothing.
    void finishSavingMarkers();
    void readStoredMarkers(QByteArray stored);
    void applyStoredMarkers(std::optional<MarkersRead> read);
    // The change action of the markers: saves them, or once they are read.
    void markersAssigned();

    AppContext& m_context;

    AnalysisSnapshot m_analysis;
    ChatsSnapshot m_chats;
    WeeksSnapshot m_weeks;
    FindingsSnapshot m_findings;
    std::optional<PlanMoney> m_planMoney;
    std::shared_ptr<const ChatRates> m_chatRates = std::make_shared<const ChatRates>();
    bool m_building = false;
    int64_t m_builtVersion = -1;
    std::optional<QString> m_error;
    NudgeThresholds m_thresholds;      // of the numbers on screen
    NudgeThresholds m_readThresholds;  // as the thresholds file last said
    std::vector<LimitSample> m_limitSamples;
    std::vector<LimitHit> m_limitHits;
    std::optional<Date> m_nudgesInstalled;
    std::vector<Marker> m_markers;
    std::optional<Date> m_summaryWritten;
    std::optional<QString> m_summaryProblem;
    FindingSettings m_findingSettings;
    PriceTable m_prices;
    std::optional<QString> m_pricesNotice;
    int64_t m_pricesVersion = 0;
    Plan m_plan = Plan::pro;
    std::optional<PlanHistory> m_planHistory;
    bool m_recordPlanChange = true;

    // The stored markers: while they are read, the stored list and the changes made meanwhile; after, the stored
    // list when part of it could not be read, kept aside by the first save (empty when it read whole).
    bool m_markersRead = true;
    QByteArray m_markersBeingRead;
    QFuture<std::optional<MarkersRead>> m_markersReading;  // taken by a model that goes while they are read
    bool m_markersChangedWhileReading = false;
    bool m_markersReplacedWhileReading = false;
    QSet<QUuid> m_markersRemovedWhileReading;
    QByteArray m_markersPartlyRead;
    // The saves of the markers asked for and the last one stored: an encode that finishes after a later one was
    // asked for is dropped, and a save still on the pool when the model goes is done on the spot.
    uint64_t m_markersSaves = 0;
    uint64_t m_markersStored = 0;
    // The newest save, as the encodes on the pool see it; 0 once the model has stored its last list.
    std::shared_ptr<std::atomic<uint64_t>> m_markersNewestSave = std::make_shared<std::atomic<uint64_t>>(0);
    // The newest save's encode; taken by a model that goes before it lands.
    QFuture<std::optional<QByteArray>> m_markersEncoding;

    // Rebuilds and recomputes.
    ChatLoader m_loadChats;
    PeriodViewsSnapshot m_periodViews;
    std::weak_ptr<const Analysis> m_weeksAnalysis;  // the analysis whose week buckets m_weeks are
    std::shared_ptr<const ChatReuse> m_chatReuse;     // how the next rebuild may share m_analysis's chats
    int64_t m_numbersVersion = 0;
    uint64_t m_ticket = 0;                          // every rebuild and recompute takes the next one
    uint64_t m_settledTicket = 0;                   // the newest rebuild that has applied or failed
    uint64_t m_derivedTicket = 0;                   // the run whose derived numbers are on screen
    std::map<uint64_t, RunningRebuild> m_rebuilds;  // by ticket, until each has written its summary
    uint64_t m_reloadTicket = 0;
    uint64_t m_reloadApplied = 0;

    // Summary writes.
    bool m_summaryRunning = false;
    bool m_summaryAgain = false;
    std::vector<Done> m_summaryWaiters;  // served by the write under way
    std::vector<Done> m_summaryNext;     // served by the write after it
};

}  // namespace plovik

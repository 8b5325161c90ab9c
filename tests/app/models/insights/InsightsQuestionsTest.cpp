/*
 * Exercises InsightsModel and the InsightsQuestions functions it answers with. Snapshots come from
 * numbersOf(), which wraps an Analysis of three hand-built chats timed relative to
 * FixtureHome::now(). The tests check the answers before any rebuild, the order of change signals
 * when a rebuild or derived numbers are applied, and the period comparisons. They also check chats
 * in a range, chart markers, money under a plan, and the analysis settings derived from
 * thresholds, prices and the clock's zone offset. The last tests cover plan history, the largest
 * problem saving, and the saving that comparePlans is given.
 */
#include "app/models/InsightsModel.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

namespace plovik {
namespace {

using test::FixtureHome;
using testing::chatAt;
using testing::R;

// Both constants count microseconds, the unit of Instant: kHour is 3,600 s × 1,000,000.
constexpr int64_t kDay = kDayMicros;
constexpr int64_t kHour = 3'600'000'000;

const std::string kMainFile = "-p-shop/aaaa.jsonl";
const std::string kOldFile = "-p-shop/bbbb.jsonl";
// The helper sits in a subagents folder under the main chat's name; chatsInRange leaves it out
// even when its replies fall inside the range.
const std::string kHelperFile = "-p-shop/aaaa/subagents/agent-1.jsonl";

// A negative argument gives an instant after now, as used for the limit hit's second time.
Instant ago(int64_t micros) {
    return Instant{FixtureHome::now().micros - micros};
}

std::vector<Reply> replies(const std::string& prefix, std::vector<Instant> times) {
    std::vector<Reply> out;
    for (size_t i = 0; i < times.size(); ++i)
        out.push_back(R(times[i]).id(prefix + std::to_string(i)).input(1000).read(20000).output(200));
    return out;
}

// One main chat across every period (a reply exactly at each edge of the week), one main chat of long ago and a
// helper of the first chat in the last week. Replies per window, helpers included:
//   week 5, the week before 3; 30 days 9, before 1; 90 days 10, before 1; all time 17.
std::shared_ptr<const Analysis> handBuiltAnalysis() {
    std::vector<ChatLog> chats;
    // The counts in the comment above show that a window includes its start and excludes its end.
    // The week's 5 are 7 days ago, one day ago, an hour ago and the helper's two; the reply at
    // exactly now falls only in all time. The week before holds 10 days, 8 days and 7 days plus 1
    // µs.
    chats.push_back(
        chatAt(kMainFile, replies("a", {ago(100 * kDay), ago(45 * kDay), ago(20 * kDay), ago(10 * kDay), ago(8 * kDay),
                                        ago(7 * kDay + 1), ago(7 * kDay), ago(kDay), ago(kHour), ago(0)})));
    // Five replies an hour apart, about 200 days ago, outside every window but all time.
    chats.push_back(
        chatAt(kOldFile, replies("b", {ago(200 * kDay), ago(200 * kDay - kHour), ago(200 * kDay - 2 * kHour),
                                       ago(200 * kDay - 3 * kHour), ago(200 * kDay - 4 * kHour)})));
    chats.push_back(chatAt(kHelperFile, replies("h", {ago(2 * kDay), ago(2 * kDay - kHour)})));
    return std::make_shared<const Analysis>(std::move(chats), testing::settingsWith(Analysis::Rules::accurate));
}

Finding finding(Finding::Kind kind, Finding::Tone tone, std::optional<double> saving) {
    Finding f;
    f.kind = kind;
    f.tone = tone;
    f.savingUSD = saving;
    return f;
}

RebuiltNumbers numbersOf(std::shared_ptr<const Analysis> analysis, FindingsByPeriod findings = {}) {
    RebuiltNumbers numbers;
    // The chat and week snapshots are computed from the same analysis, so the model's answers
    // agree with it.
    numbers.chats = std::make_shared<const std::vector<ChatSummary>>(analysis->chatSummaries());
    numbers.weeks = std::make_shared<const std::vector<Analysis::Bucket>>(analysis->buckets(Analysis::Grouping::week));
    numbers.analysis = std::move(analysis);
    numbers.derived.planMoney = PlanMoney{Plan::pro, 20, 80, PlanMoney::Basis::average(30)};
    // Rates cover only the main and old chats, which is why a helper or an unknown path gets no
    // rate in moneyUnderThePlan.
    numbers.derived.chatRates = std::make_shared<const ChatRates>(ChatRates{{kMainFile, 0.25}, {kOldFile, 0.25}});
    numbers.derived.findings = std::make_shared<const FindingsByPeriod>(std::move(findings));
    // A single weekly limit hit half an hour ago, carrying a second time six days ahead;
    // comparingPlansPassesTheMonthsLargestSaving passes this same list to PlanComparison::make.
    numbers.limitHits = {LimitHit{ago(kHour / 2), LimitHit::Kind::weekly, ago(-6 * kDay)}};
    return numbers;
}

std::vector<std::string> ids(const std::vector<ChatSummary>& chats) {
    std::vector<std::string> out;
    for (const ChatSummary& chat : chats) out.push_back(chat.id);
    return out;
}

}  // namespace

class InsightsQuestionsTest : public QObject {
    Q_OBJECT

private slots:
    void everyQuestionAnswersBeforeTheFirstRebuild() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        QVERIFY(!model.analysis());
        // A version of -1 stands for no rebuild yet; the first rebuild in these tests uses 1 or 4.
        QCOMPARE(model.builtVersion(), int64_t{-1});
        // Before a rebuild the snapshots are non-null empty lists, so callers can dereference them
        // without a check.
        QVERIFY(model.chats() && model.chats()->empty());
        QVERIFY(model.weeks() && model.weeks()->empty());
        QVERIFY(model.findings() && model.findings()->empty());

        const Date now = dateOf(FixtureHome::now());
        for (const Period period : kAllPeriods) {
            QVERIFY(!model.comparison(period, now));
            const Money money = model.moneyForPeriod(period);
            // With nothing applied, the plan reads as Pro with no rate, for every period.
            QCOMPARE(money.plan, Plan::pro);
            QVERIFY(!money.rate);
        }
        QVERIFY(model.chatsInRange(std::nullopt, std::nullopt).empty());
        QVERIFY(model.chatsInRange(ago(kDay), std::nullopt).empty());
        QVERIFY(!model.moneyForChat(kMainFile).rate);
        QVERIFY(model.allMarkers().empty());
        QVERIFY(!model.planHistoryMatching(Plan::pro));
        const Analysis::Settings settings = model.analysisSettings();
        // Default thresholds before any rebuild: a red line of 150,000 and a comeback of 100,000.
        QCOMPARE(settings.redLine, int64_t{150'000});
        QCOMPARE(settings.comeback, int64_t{100'000});

        QFuture<std::optional<PlanComparison>> comparison = model.comparePlans(Plan::max5);
        // The plan comparison future is already finished and holds no comparison, so nothing waits
        // on a background task.
        QVERIFY(comparison.isFinished());
        QVERIFY(!comparison.result());
    }

    // The rebuild's result lands in one go, in a fixed order; the snapshots announce every time, the rest only
    // when they change.
    void applyingARebuildFollowsTheChangeRule() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        using Names = std::vector<std::string>;
        Names told;
        // Connects a parameterless model signal to append its name, so the order in which signals
        // fire can be compared as a list.
        const auto record = [&](void (InsightsModel::*signal)(), const char* name) {
            connect(&model, signal, this, [&told, name] { told.emplace_back(name); });
        };
        record(&InsightsModel::analysisChanged, "analysis");
        record(&InsightsModel::chatsChanged, "chats");
        record(&InsightsModel::weeksChanged, "weeks");
        record(&InsightsModel::planMoneyChanged, "planMoney");
        record(&InsightsModel::chatRatesChanged, "chatRates");
        record(&InsightsModel::findingsChanged, "findings");
        record(&InsightsModel::limitHitsChanged, "limitHits");
        record(&InsightsModel::builtVersionChanged, "builtVersion");
        record(&InsightsModel::errorChanged, "error");

        const RebuiltNumbers numbers = numbersOf(handBuiltAnalysis());
        model.applyRebuilt(numbers, 4);
        // A first apply announces every part in this order, then the version; errorChanged stays
        // silent because applying numbers sets no error.
        QCOMPARE(told, (Names{"analysis", "chats", "weeks", "planMoney", "chatRates", "findings", "limitHits",
                              "builtVersion"}));
        QCOMPARE(model.builtVersion(), int64_t{4});
        QCOMPARE(model.analysis(), numbers.analysis);  // the snapshot itself, not a copy
        QCOMPARE(model.chats(), numbers.chats);

        told.clear();
        model.applyRebuilt(numbers, 4);
        // The same numbers again: only the snapshot signals fire. Plan money, rates, limit hits
        // and the version of 4 are unchanged and stay quiet.
        QCOMPARE(told, (Names{"analysis", "chats", "weeks", "findings"}));

        told.clear();
        RebuiltNumbers empty;  // null snapshots count as empty lists
        model.applyRebuilt(empty, 5);
        QVERIFY(model.chats() && model.chats()->empty());
        QVERIFY(model.weeks() && model.weeks()->empty());
        QVERIFY(model.findings() && model.findings()->empty());
        // Empty numbers clear the plan money and rates as well.
        QVERIFY(!model.planMoney());
        QVERIFY(model.chatRates().empty());

        told.clear();
        model.applyDerived(numbers.derived);
        // Applying only the derived part changes plan money, rates and findings, compared with the
        // empty numbers just applied, and leaves analysis, chats and weeks unannounced.
        QCOMPARE(told, (Names{"planMoney", "chatRates", "findings"}));
    }

    void comparisonsOfThePeriods() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        model.applyRebuilt(numbersOf(handBuiltAnalysis()), 1);
        const Instant now = FixtureHome::now();

        const struct {
            Period period;
            const char* title;
            int64_t days;
            int64_t current;
            int64_t previous;
        } cases[] = {
            {Period::week, "Last 7 days vs the 7 days before", 7, 5, 3},
            {Period::month, "Last 30 days vs the 30 days before", 30, 9, 1},
            {Period::quarter, "Last 90 days vs the 90 days before", 90, 10, 1},
        };
        for (const auto& c : cases) {
            const std::optional<Comparison> comparison = model.comparison(c.period, dateOf(now));
            QVERIFY(comparison);
            QCOMPARE(comparison->title, QString::fromLatin1(c.title));
            // The current window runs from the given number of days before now up to now.
            QCOMPARE(comparison->currentRange, (TimeWindow{Instant{now.micros - c.days * kDay}, now}));
            QCOMPARE(comparison->current.replies, c.current);
            QVERIFY(comparison->previous);
            QCOMPARE(comparison->previous->replies, c.previous);
        }
        const std::optional<Comparison> all = model.comparison(Period::all, dateOf(now));
        QVERIFY(all);
        QCOMPARE(all->title, QStringLiteral("Everything Plovik has read"));
        QCOMPARE(all->currentRange, TimeWindow{});
        QVERIFY(!all->previous);
        // All time has an empty window and no previous period, and counts all 17 replies: 10 main,
        // 5 old and 2 from the helper.
        QCOMPARE(all->current.replies, int64_t{17});
    }

    void chatsOfARangeLeaveHelpersOut() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        const std::shared_ptr<const Analysis> analysis = handBuiltAnalysis();
        RebuiltNumbers numbers = numbersOf(analysis);
        // The stored all-time list is what an open range gives, helpers dropped and the order kept.
        ChatSummary helper;
        helper.id = "stored-helper";
        helper.isHelper = true;
        ChatSummary first;
        first.id = "stored-first";
        ChatSummary second;
        second.id = "stored-second";
        // The stored list holds a helper twice between two plain chats; an open range returns this
        // list without the helpers, not a list recomputed from the analysis.
        numbers.chats = std::make_shared<const std::vector<ChatSummary>>(std::vector{helper, first, helper, second});
        model.applyRebuilt(std::move(numbers), 1);

        QCOMPARE(ids(model.chatsInRange(std::nullopt, std::nullopt)),
                 (std::vector<std::string>{"stored-first", "stored-second"}));
        // The last 7 days reach only the main chat; the helper's two replies in that span do not
        // add it.
        QCOMPARE(ids(model.chatsInRange(ago(7 * kDay), FixtureHome::now())), std::vector<std::string>{kMainFile});
        // An open start up to 150 days ago reaches only the old chat, whose replies are about 200
        // days old.
        QCOMPARE(ids(model.chatsInRange(std::nullopt, ago(150 * kDay))), std::vector<std::string>{kOldFile});
        QCOMPARE(ids(model.chatsInRange(ago(3 * kDay), std::nullopt)), std::vector<std::string>{kMainFile});
        // The same question off the GUI thread, on the snapshots alone.
        QCOMPARE(ids(InsightsQuestions::chatsInRange(*analysis, {}, ago(3 * kDay), std::nullopt)),
                 std::vector<std::string>{kMainFile});
    }

    void markersForAChart() {
        const Date installed = dateOf(ago(10 * kDay));
        const Marker early = Marker::make(dateOf(ago(20 * kDay)), QStringLiteral("early"));
        const Marker sameMoment = Marker::make(installed, QStringLiteral("same moment"));
        const Marker late = Marker::make(dateOf(ago(kDay)), QStringLiteral("late"));

        // Markers come back sorted by date, with an automatic "Nudges installed" marker added at
        // the install date, after any user marker of that date.
        const std::vector<Marker> first = InsightsQuestions::allMarkers({late, sameMoment, early}, installed);
        QCOMPARE(first.size(), size_t{4});
        QCOMPARE(first[0], early);
        QCOMPARE(first[1], sameMoment);  // a user marker of the same moment comes first
        QVERIFY(first[2].automatic);
        QCOMPARE(first[2].label, QStringLiteral("Nudges installed"));
        QCOMPARE(first[2].date, installed);
        QCOMPARE(first[3], late);
        const std::vector<Marker> second = InsightsQuestions::allMarkers({late, sameMoment, early}, installed);
        // The automatic marker gets a new id on each call, so the two lists differ there even with
        // the same input.
        QVERIFY(second[2].id != first[2].id);

        // Without an install date no automatic marker is added; the user markers are only sorted.
        QCOMPARE(InsightsQuestions::allMarkers({late, early}, std::nullopt), (std::vector<Marker>{early, late}));

        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        model.setMarkers({late, early});
        QCOMPARE(model.allMarkers(), (std::vector<Marker>{early, late}));
        QCOMPARE(model.markers(), (std::vector<Marker>{late, early}));  // the stored order is left alone
    }

    void moneyUnderThePlan() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        // The plan is set before the rebuild, and every answer after it reports max5.
        model.setPlan(Plan::max5);
        model.applyRebuilt(numbersOf(handBuiltAnalysis()), 1);
        // The planned rate here is 0.25, the same value the rates table gives both main chats.
        QCOMPARE(model.planRate(), std::optional(0.25));
        for (const Period period : kAllPeriods) {
            const Money money = model.moneyForPeriod(period);
            QCOMPARE(money.plan, Plan::max5);
            QCOMPARE(money.rate, std::optional(0.25));
        }
        QCOMPARE(model.moneyForChat(kMainFile).rate, std::optional(0.25));
        QCOMPARE(model.moneyForChat(kMainFile).plan, Plan::max5);
        // The helper and an unknown path have no entry in the rates table, so they get no rate.
        QVERIFY(!model.moneyForChat(kHelperFile).rate);
        QVERIFY(!model.moneyForChat("-p-shop/unknown.jsonl").rate);
    }

    void analysisSettingsFromTheThresholds() {
        const PriceTable standard = PriceTable::standard();
        const Instant now = FixtureHome::now();
        const Analysis::Settings settings =
            InsightsQuestions::analysisSettings(NudgeThresholds{100, 80}, standard, now);
        // Thresholds count thousands of tokens: 100 and 80 become 100,000 and 80,000.
        QCOMPARE(settings.redLine, int64_t{100'000});
        QCOMPARE(settings.comeback, int64_t{80'000});
        QCOMPARE(settings.minRepliesForChat, Analysis::Settings{}.minRepliesForChat);
        QVERIFY(settings.rules == Analysis::Rules::accurate);

        // A thresholds file may hold any 64-bit number; the product stops at the ends instead of overflowing.
        const Analysis::Settings huge =
            InsightsQuestions::analysisSettings(NudgeThresholds{INT64_MAX / 10, INT64_MIN / 10}, standard, now);
        // INT64_MAX / 10 times 1000 would exceed the 64-bit range, so the result is held at
        // INT64_MAX; the negative side is held at INT64_MIN.
        QCOMPARE(huge.redLine, INT64_MAX);
        QCOMPARE(huge.comeback, INT64_MIN);

        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        PriceTable custom = PriceTable::standard();
        custom.fastMultiplier = 3;
        model.setPrices(custom);
        // Prices set on the model reach the analysis settings unchanged, custom multiplier
        // included.
        QVERIFY(model.analysisSettings().prices == custom);
    }

    // Days are counted in the local zone's offset at the app clock's time, not at the system's: a summer "now"
    // in Berlin counts in +02:00 whatever the real date, a winter one in +01:00.
    void analysisDaysFollowTheClocksOffset() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        // 7,200 seconds is +02:00, summer time in Berlin at the home's starting clock.
        QCOMPARE(model.analysisSettings().tz.seconds, int64_t{7'200});
        home.clock().advance(std::chrono::days(140));  // 2026-12-19
        // 3,600 seconds is +01:00; moving only the app clock changes the offset used.
        QCOMPARE(model.analysisSettings().tz.seconds, int64_t{3'600});
    }

    void planHistoryForAPlan() {
        FixtureHome home(FixtureHome::Contents::empty);
        InsightsModel model(home.context());
        const PlanHistory history{Plan::max20, Plan::pro, 1};
        model.setPlanHistory(history);
        // A history is returned only when asked for the plan it matches: max20 here, while max5
        // gets none.
        QVERIFY(!model.planHistoryMatching(Plan::max5));
        QCOMPARE(model.planHistoryMatching(Plan::max20), std::optional(history));
    }

    void largestSavingCountsProblemsWithASavingOnly() {
        using K = Finding::Kind;
        using T = Finding::Tone;
        // No findings gives no saving.
        QVERIFY(!InsightsQuestions::largestProblemSaving({}));
        // A good finding's saving does not count, and a problem without a saving gives none.
        QVERIFY(!InsightsQuestions::largestProblemSaving(
            {finding(K::trend, T::good, 500), finding(K::runaway, T::problem, std::nullopt)}));
        // Of the problem savings 0, 40 and 12, the largest is 40; the good finding's 500 is
        // ignored.
        QCOMPARE(InsightsQuestions::largestProblemSaving(
                     {finding(K::bigComeback, T::problem, 0), finding(K::trend, T::good, 500),
                      finding(K::runaway, T::problem, 40), finding(K::noisyContext, T::problem, 12)}),
                 std::optional(40.0));
    }

    // The comparison gets the 30-day findings' largest problem saving, or none when no problem finding has one.
    void comparingPlansPassesTheMonthsLargestSaving() {
        const std::shared_ptr<const Analysis> analysis = handBuiltAnalysis();
        const std::vector<Finding> withSaving = {finding(Finding::Kind::trend, Finding::Tone::good, 500),
                                                 finding(Finding::Kind::runaway, Finding::Tone::problem, 40)};
        const std::vector<Finding> withoutSaving = {
            finding(Finding::Kind::trend, Finding::Tone::good, 500),
            finding(Finding::Kind::runaway, Finding::Tone::problem, std::nullopt)};
        const RebuiltNumbers numbers = numbersOf(analysis);
        // The reference comparison is built directly with a saving of 40 over 90 days, the figures
        // the model is expected to pass on.
        const std::optional<PlanComparison> expected = PlanComparison::make(
            *analysis, Plan::max5, std::nullopt, {}, numbers.limitHits, 40, FixtureHome::now(), 90);
        QVERIFY(expected && expected->adviceShareOfWeek);  // the fixture lets the saving show

        for (const bool saving : {true, false}) {
            FixtureHome home(FixtureHome::Contents::empty);
            InsightsModel model(home.context());
            // Other periods' savings are not the month's.
            model.applyRebuilt(
                numbersOf(analysis, {{Period::month, saving ? withSaving : withoutSaving},
                                     {Period::week, {finding(Finding::Kind::runaway, Finding::Tone::problem, 900)}}}),
                1);
            const std::optional<PlanComparison> comparison = model.comparePlans(Plan::max5).result();
            QVERIFY(comparison);
            QCOMPARE(comparison->current, Plan::max5);
            QCOMPARE(comparison->days, int64_t{90});
            // With the month's saving the advice share matches the reference; without one it is
            // absent.
            QCOMPARE(comparison->adviceShareOfWeek, saving ? expected->adviceShareOfWeek : std::nullopt);
        }
    }
};

PLOVIK_APP_TEST(InsightsQuestionsTest);

}  // namespace plovik

#include "InsightsQuestionsTest.moc"

/*
 * Tests the plan comparison sheet. It opens on the stored plan, asks for one comparison per plan
 * looked at, and shows only the newest answer, filling in its cards over several event-loop turns
 * under a spinner. HeldComparisons supplies the compare function, so each test settles answers
 * when and in the order it wants. Each test gets a fresh ScreenModels in init, which cleanup
 * drops. Other tests run the model's own comparison on fixtures to cover the empty notes and
 * clipping at every width. The rest cover the previous-plan picker, the table's cells and
 * highlight, and closing through Navigator and SheetHost.
 */
#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/screens/plans/ComparePlans.h"
#include "app/screens/plans/ComparePlansCards.h"
#include "app/screens/plans/ComparePlansView.h"
#include "app/shell/Screens.h"
#include "app/shell/SheetHost.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/Spinner.h"
#include "app/widgets/UnknownText.h"
#include "tests/app/models/library/LibraryTestSupport.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureScreen.h"
#include "tests/app/support/NothingCut.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPromise>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Lets Plan be used as a QTest data column with addColumn and QFETCH.
Q_DECLARE_METATYPE(plovik::Plan)

namespace plovik {
namespace {

using Result = std::optional<PlanComparison>;
using test::findingsfixture::ScreenModels;

// A comparison made by hand with `current` as the user's plan, every measure known.
PlanComparison comparison(Plan current) {
    // Every column carries the same shares, stops and value, so a test can tell comparisons apart
    // only by `current`, the headline or what it changes afterwards.
    PlanComparison c;
    c.current = current;
    for (const Plan plan : kAllPlans) {
        PlanComparison::Column column;
        column.plan = plan;
        // A plan with no monthly fee gets 312, which the table test reads back as "≈ $312" in
        // column 3.
        column.monthlyCost = monthlyFee(plan).value_or(312);
        column.monthShare = 0.5;
        column.busiestWeekShare = 0.6;
        column.stops = 1;
        // Only the current plan's column has stopsSeen set.
        column.stopsSeen = plan == current;
        column.costPerMessage = 0.25;
        column.value = 3;
        // Columns follow the order of kAllPlans, so column index c is the c-th plan there.
        c.columns.push_back(column);
    }
    c.verdict = PlanComparison::Verdict::stay();
    c.headline = "Stay on " + std::string(title(current));
    c.reasons = {"One reason.", "Another reason."};
    c.confidence = "medium";
    c.basisNote = "Based on your logs.";
    c.assumptions = {"An assumption."};
    return c;
}

// Comparisons that the test finishes when and in which order it likes.
class HeldComparisons {
public:
    // Each call records the plan asked for and hands back the future of a started, unfinished
    // promise. Position i in `plans` and in m_promises is the same request, so finish(i) answers
    // the i-th request. The lambda captures this, so the HeldComparisons must outlive any call the
    // view makes; each test declares `held` before `view` so the view is destroyed first.
    ComparePlansView::Compare compare() {
        return [this](Plan plan) {
            plans.push_back(plan);
            // The promises are held by unique_ptr so each one stays at the same address when the
            // vector grows.
            auto& promise = m_promises.emplace_back(std::make_unique<QPromise<Result>>());
            promise->start();
            return promise->future();
        };
    }
    // at() throws for an index past the requests made so far; the result is added before finish so
    // the future delivers a value.
    void finish(size_t index, Result result) {
        m_promises.at(index)->addResult(std::move(result));
        m_promises.at(index)->finish();
    }

    std::vector<Plan> plans;

private:
    std::vector<std::unique_ptr<QPromise<Result>>> m_promises;
};

// The plan of the column captioned "Your plan"; none when no table is shown or no column says so.
std::optional<Plan> yourPlanColumn(const ComparePlansView& view) {
    // With no table or no result there are no captions to read.
    if (!view.table() || !view.result()) return std::nullopt;
    for (size_t c = 0; c < view.result()->columns.size(); ++c) {
        // Caption cell c belongs to result column c, so the plan is read from the same index.
        const auto* caption = qobject_cast<QLabel*>(view.table()->captionCell(static_cast<int>(c)));
        if (caption && caption->text() == QStringLiteral("Your plan")) return view.result()->columns[c].plan;
    }
    return std::nullopt;
}

// Item texts in combo order, for comparing a picker's whole list at once.
QStringList comboTexts(const QComboBox& combo) {
    QStringList texts;
    for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
    return texts;
}

}  // namespace

class ComparePlansViewTest : public QObject {
    Q_OBJECT

private slots:
    // A fresh set of models per test keeps a stored plan or plan history from carrying over to the
    // next test.
    void init() { m_screen = std::make_unique<ScreenModels>(); }
    void cleanup() { m_screen.reset(); }

    void opensOnTheStoredPlan_data() {
        QTest::addColumn<Plan>("stored");
        QTest::addColumn<Plan>("opening");
        QTest::newRow("pro") << Plan::pro << Plan::pro;
        QTest::newRow("max 5x") << Plan::max5 << Plan::max5;
        QTest::newRow("max 20x") << Plan::max20 << Plan::max20;
        // A stored pay-per-use plan opens the sheet on Pro.
        QTest::newRow("api") << Plan::api << Plan::pro;
    }
    void opensOnTheStoredPlan() {
        QFETCH(Plan, stored);
        QFETCH(Plan, opening);
        m_screen->insights->setPlan(stored);
        HeldComparisons held;
        ComparePlansView view(*m_screen->environment, held.compare());
        QCOMPARE(view.current(), opening);
        // The picker's selection holds the plan's raw string.
        QCOMPARE(view.planPicker()->selection().toString(), QString::fromLatin1(toRaw(opening)));
        // Construction alone makes exactly one request, for the opening plan.
        QCOMPARE(held.plans, std::vector<Plan>{opening});
        QCOMPARE(view.body(), ComparePlansView::Body::loading);
        QVERIFY(view.spinner());
        QVERIFY(view.planNote()->isHidden());
        // With pay-per-use stored no choice brings the note.
        if (stored == Plan::api) {
            view.choosePlan(Plan::max20);
            QVERIFY(view.planNote()->isHidden());
        }
        // The last request is answered. For the "api" row there are two requests, {pro, max20}, so
        // index 1 is finished with comparison(max20).
        held.finish(held.plans.size() - 1, comparison(view.current()));
        // QTRY because the answer reaches the view through the event loop.
        QTRY_COMPARE(view.body(), ComparePlansView::Body::comparison);
        QCOMPARE(yourPlanColumn(view), std::optional(view.current()));
    }

    // The stored plan's comparison stays when one asked for earlier, for another plan, comes back after it.
    void aComparisonOfAnotherPlanArrivingLateIsDropped() {
        m_screen->insights->setPlan(Plan::max5);
        HeldComparisons held;
        ComparePlansView view(*m_screen->environment, held.compare());
        view.choosePlan(Plan::pro);
        // The note names the plan being looked at and the one stored in Settings.
        QCOMPARE(view.planNote()->text(), QStringLiteral("Looking at Pro; Settings says Max 5×."));
        QVERIFY(!view.planNote()->isHidden());
        view.choosePlan(Plan::max5);
        QVERIFY(view.planNote()->isHidden());
        // Going back to Max 5× asks again rather than reusing the first request.
        QCOMPARE(held.plans, (std::vector<Plan>{Plan::max5, Plan::pro, Plan::max5}));

        // The newest request is answered first.
        held.finish(2, comparison(Plan::max5));
        QTRY_COMPARE(view.body(), ComparePlansView::Body::comparison);
        held.finish(1, comparison(Plan::pro));
        // Request 0 was for Max 5× but is answered with a Pro comparison, so taking it would show
        // up as current == pro below.
        held.finish(0, comparison(Plan::pro));
        // Gives the two late futures a chance to deliver before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(view.result()->current, Plan::max5);
        QCOMPARE(yourPlanColumn(view), std::optional(Plan::max5));
        QCOMPARE(m_screen->insights->plan(), Plan::max5);  // never written by the sheet
    }

    void theLastOfTwoFastChangesWins_data() {
        QTest::addColumn<bool>("newestFirst");
        QTest::newRow("newest first") << true;
        QTest::newRow("newest last") << false;
    }
    // Both arrival orders must end on the last chosen plan.
    void theLastOfTwoFastChangesWins() {
        QFETCH(bool, newestFirst);
        HeldComparisons held;
        ComparePlansView view(*m_screen->environment, held.compare());
        view.choosePlan(Plan::max5);
        view.choosePlan(Plan::max20);
        // The request made on construction comes first, for Pro.
        QCOMPARE(held.plans, (std::vector<Plan>{Plan::pro, Plan::max5, Plan::max20}));
        if (newestFirst) {
            held.finish(2, comparison(Plan::max20));
            QTRY_VERIFY(!view.loading());
            held.finish(1, comparison(Plan::max5));
            held.finish(0, comparison(Plan::pro));
        } else {
            held.finish(0, comparison(Plan::pro));
            held.finish(1, comparison(Plan::max5));
            QCoreApplication::processEvents();
            QVERIFY(view.loading());  // only the newest clears it
            // The two older answers are not shown either.
            QVERIFY(!view.result());
            held.finish(2, comparison(Plan::max20));
            QTRY_VERIFY(!view.loading());
        }
        // Lets any late answers from the newest-first branch arrive before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(view.result()->current, Plan::max20);
        QCOMPARE(yourPlanColumn(view), std::optional(Plan::max20));
    }

    // A price edit rebuilds with the same data version: the numbers move though builtVersion does not.
    void newNumbersWhileOpenBringTheSpinnerBackThenTheNewComparison() {
        InsightsModel& insights = *m_screen->insights;
        bool built = false;
        // Builds the model from a null store at data version 1, and waits until the callback flags
        // completion.
        insights.rebuild(nullptr, 1, [&built] { built = true; });
        QTRY_VERIFY(built);
        HeldComparisons held;
        ComparePlansView view(*m_screen->environment, held.compare());
        // Shows a first comparison so there are cards to lose.
        held.finish(0, comparison(Plan::pro));
        QTRY_VERIFY(view.verdictCard());

        PriceTable prices = insights.prices();
        // Doubles the input rate of the first price entry, so the numbers change.
        prices.entries.front().rate.input *= 2;
        insights.setPrices(prices);
        built = false;
        insights.rebuild(nullptr, 1, [&built] { built = true; });
        QTRY_VERIFY(built);
        // The version is unchanged, yet a second request is made below, so the view reacts to
        // rebuilt numbers and not only to a new version.
        QCOMPARE(insights.builtVersion(), 1);
        QCOMPARE(held.plans.size(), size_t{2});
        QCOMPARE(view.body(), ComparePlansView::Body::loading);
        // The old cards go while the new comparison loads.
        QVERIFY(view.spinner() && !view.verdictCard() && !view.table());
        PlanComparison repriced = comparison(Plan::pro);
        repriced.headline = "Repriced";
        held.finish(1, repriced);
        QTRY_VERIFY(view.verdictCard());
        QCOMPARE(view.result()->headline, std::string("Repriced"));
    }

    // The cards of a comparison come in one per turn of the event loop, above the spinner, which keeps turning (and
    // the sheet loading) until the last is in; a new request meanwhile drops the cards made so far, and the dropped
    // set's next turn makes nothing.
    void theCardsComeInOnePerTurnUnderTheSpinner() {
        HeldComparisons held;
        ComparePlansView view(*m_screen->environment, held.compare());
        // Shown at its ideal size so the cards are laid out and the spinner runs.
        view.resize(ComparePlansView::kIdealWidth, ComparePlansView::kIdealHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The spinner's turning is the animation named "spin".
        const auto* spin = view.findChild<QVariantAnimation*>(QStringLiteral("spin"));
        QVERIFY(spin);
        // Runs single event-loop turns until `done` holds, with a cap of 50 so a card that never
        // comes fails the test instead of hanging it.
        const auto oneTurnAtATimeUntil = [](const std::function<bool()>& done) {
            for (int turn = 0; turn < 50 && !done(); ++turn) QCoreApplication::processEvents();
            return done();
        };

        held.finish(0, comparison(Plan::pro));
        QVERIFY(oneTurnAtATimeUntil([&] { return view.verdictCard() != nullptr; }));
        // After the verdict card the rest are not yet made.
        QVERIFY(!view.table() && !view.assumptionsCard());
        QVERIFY(view.loading() && view.spinner());
        QCOMPARE(spin->state(), QAbstractAnimation::Running);
        QVERIFY(oneTurnAtATimeUntil([&] { return view.table() != nullptr; }));
        QVERIFY(!view.assumptionsCard());
        QVERIFY(view.loading() && view.spinner());

        // A new request while cards are still coming in.
        view.choosePlan(Plan::max5);
        QVERIFY(!view.verdictCard() && !view.table() && view.spinner());
        // Five turns in which the dropped set's pending steps must make nothing.
        for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
        QVERIFY(!view.verdictCard() && !view.table() && !view.assumptionsCard());
        QVERIFY(view.loading());

        held.finish(1, comparison(Plan::max5));
        QVERIFY(oneTurnAtATimeUntil([&] { return !view.loading(); }));
        QCOMPARE(view.body(), ComparePlansView::Body::comparison);
        QVERIFY(view.verdictCard() && view.table() && view.assumptionsCard());
        QVERIFY(!view.spinner());
        // Once the last card is in, the spinner stops turning.
        QCOMPARE(spin->state(), QAbstractAnimation::Stopped);
        QCOMPARE(yourPlanColumn(view), std::optional(Plan::max5));
    }

    void theModelsComparisonShowsTheEmptyNoteWithoutNumbers() {
        // Without a compare function the view uses the model's own comparison, and fresh models
        // have no numbers.
        ComparePlansView view(*m_screen->environment);
        QTRY_COMPARE(view.body(), ComparePlansView::Body::empty);
        QCOMPARE(view.emptyNote()->text(),
                 QStringLiteral("Plovik needs some priced use in the last 90 days to compare plans. Scan your logs "
                                "first."));
        // The empty note replaces both spinner and table.
        QVERIFY(!view.spinner() && !view.table());
    }

    // Logs read whose last use is more than 90 days old: scanning again would change nothing, so the note says why.
    void logsWithoutRecentUseSayItInsteadOfAskingForAScan() {
        test::FixtureScreen fixture;
        // Moves the clock 200 days on, so the fixture's use falls outside the 90-day window.
        fixture.home.clock().advance(std::chrono::days(200));
        ComparePlansView view(fixture.models.environment());
        QTRY_COMPARE(view.body(), ComparePlansView::Body::empty);
        QCOMPARE(view.emptyNote()->text(),
                 QStringLiteral("Plovik needs some priced use in the last 90 days to compare plans, and your logs "
                                "have none."));
    }

    // A folder scanned whose logs hold no reply at all has been read: the note says that they hold no priced use,
    // rather than asking for a scan.
    void aScannedFolderWithoutRepliesSaysTheLogsHoldNone() {
        ScreenModels screen;
        // A project folder inside the home's projects folder, holding one log file.
        const std::filesystem::path project = screen.home.projectsFolder() / "-home-user-shop";
        std::filesystem::create_directories(project);
        // A single user message with no reply, so the log holds nothing that can be priced.
        std::ofstream(project / "0b1d2e3f-only-a-prompt.jsonl")
            << R"({"type":"user","timestamp":"2026-07-31T10:00:00Z","message":{"role":"user","content":"hi"}})"
            << "\n";
        // Queues the answer the folder dialog gives when chooseMainFolder asks.
        screen.home.platform().dialogs->folderAnswers.push_back(test::qs(screen.home.projectsFolder()));
        screen.library->chooseMainFolder();  // and scans it
        // Waits for the scan to finish; lastRun shows that a scan did run.
        QVERIFY(test::settle(*screen.library));
        QVERIFY(screen.library->lastRun());
        bool built = false;
        screen.insights->rebuild(screen.library->store(), screen.library->dataVersion(), [&built] { built = true; });
        // A long timeout, since this build reads a real scanned store.
        QTRY_VERIFY_WITH_TIMEOUT(built, 60000);
        // The folder has been read but yields no numbers, which picks the "your logs have none"
        // wording.
        QVERIFY(!screen.insights->hasNumbers());
        ComparePlansView view(*screen.environment);
        QTRY_COMPARE(view.body(), ComparePlansView::Body::empty);
        QCOMPARE(view.emptyNote()->text(),
                 QStringLiteral("Plovik needs some priced use in the last 90 days to compare plans, and your logs "
                                "have none."));
    }

    void beforeThatRecordsAndRemovesTheHistory() {
        InsightsModel& insights = *m_screen->insights;
        const Instant now = m_screen->home.clock().now();
        HeldComparisons held;
        ComparePlansView view(*m_screen->environment, held.compare());
        // The picker lists "Same plan" and then every other plan, leaving out the current one
        // (Pro) and pay-per-use.
        QCOMPARE(comboTexts(*view.previousPicker()),
                 (QStringList{QStringLiteral("Same plan"), QStringLiteral("Max 5×"), QStringLiteral("Max 20×")}));
        QCOMPARE(view.previousPicker()->currentText(), QStringLiteral("Same plan"));
        QVERIFY(view.changeDate()->isHidden() && view.untilLabel()->isHidden());

        // Emitted directly, as a click would send it; index 2 is "Max 20×".
        view.previousPicker()->activated(2);  // as a click on "Max 20×" sends it
        // Recorded at once, with the current plan, the previous one and the present instant.
        QCOMPARE(insights.planHistory(), std::optional(PlanHistory{Plan::pro, Plan::max20, now.micros}));
        QCOMPARE(view.previousPicker()->currentText(), QStringLiteral("Max 20×"));
        QVERIFY(!view.changeDate()->isHidden());
        // Instant counts microseconds and Qt wants milliseconds, hence the division by 1000.
        const QDate today = QDateTime::fromMSecsSinceEpoch(now.micros / 1000).date();
        QCOMPARE(view.changeDate()->date(), today);
        // A change date cannot lie in the future.
        QCOMPARE(view.changeDate()->maximumDate(), today);
        QCOMPARE(held.plans.size(), size_t{2});  // the history is part of the key

        // A day after today is not taken; an earlier one is stored with the time of day kept.
        view.changeDate()->setDate(today.addDays(3));
        QCOMPARE(view.changeDate()->date(), today);
        view.chooseChangeDate(today.addDays(-10));
        // Ten days earlier is 10 × 86,400,000,000 µs = 864,000,000,000 µs before now, so the time
        // of day of `now` is kept.
        QCOMPARE(insights.planHistory()->changedMicros, std::optional(now.micros - int64_t{10} * 86'400'000'000));
        QCOMPARE(view.changeDate()->date(), today.addDays(-10));
        // Each change to the history makes one more request.
        QCOMPARE(held.plans.size(), size_t{3});

        // Another plan looked at: its own history is none, and "Same plan" removes the one kept for Pro as well.
        view.choosePlan(Plan::max5);
        QCOMPARE(comboTexts(*view.previousPicker()),
                 (QStringList{QStringLiteral("Same plan"), QStringLiteral("Pro"), QStringLiteral("Max 20×")}));
        QCOMPARE(view.previousPicker()->currentText(), QStringLiteral("Same plan"));
        QVERIFY(view.changeDate()->isHidden());
        // Index 0 is "Same plan", which clears the stored history entirely.
        view.previousPicker()->activated(0);
        QVERIFY(!insights.planHistory());
    }

    void theTableMarksTheUnknownAndTheUsersColumn() {
        HeldComparisons held;
        ComparePlansView view(*m_screen->environment, held.compare());
        view.resize(ComparePlansView::kIdealWidth, ComparePlansView::kIdealHeight);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        PlanComparison shown = comparison(Plan::pro);
        // Column 1's cost per message is unknown.
        shown.columns[1].costPerMessage.reset();
        held.finish(0, shown);
        // Waits until the table is not only made but visible, since geometry is read below.
        QTRY_VERIFY(view.table() && view.table()->isVisible());
        // One more turn so layout settles before geometries are read.
        QCoreApplication::processEvents();
        PlanComparisonTable& table = *view.table();

        // valueCell takes (row, column). Row 4 holds the cost per message, so column 1's cell is
        // an UnknownText carrying the shared reason.
        const auto* unknown = qobject_cast<UnknownText*>(table.valueCell(4, 1));
        QVERIFY(unknown);
        QCOMPARE(unknown->reason(), ComparePlans::kUnknownReason);
        // The same row in column 0 stays a plain value.
        QVERIFY(!qobject_cast<UnknownText*>(table.valueCell(4, 0)));
        // Row 0 is the monthly cost; column 3, pay-per-use, shows the 312 that comparison() put
        // there.
        QCOMPARE(qobject_cast<QLabel*>(table.valueCell(0, 3))->text(), QStringLiteral("≈ $312"));
        QCOMPARE(qobject_cast<QLabel*>(table.captionCell(3))->text(), QStringLiteral("Pay per use"));
        // The caption of column 2 is a single space.
        QCOMPARE(qobject_cast<QLabel*>(table.captionCell(2))->text(), QStringLiteral(" "));

        // The highlight runs down the user's column, from its first value to its last; five lines part six rows.
        const QRect highlight = table.highlightRect();
        const QRect first = table.valueCell(0, 0)->geometry(), last = table.valueCell(5, 0)->geometry();
        QVERIFY(highlight.contains(first.center()) && highlight.contains(last.center()));
        // The highlight stays within column 0 and does not reach column 1.
        QVERIFY(!highlight.intersects(table.valueCell(0, 1)->geometry()));
        const std::vector<QRect> lines = table.rowLines();
        QCOMPARE(lines.size(), size_t{5});
        // Every line lies above the last row, so no line is drawn under it.
        QVERIFY(lines.back().bottom() < table.valueCell(5, 0)->geometry().top() + 1);
        // Each line is one pixel high.
        for (const QRect& line : lines) QCOMPARE(line.height(), 1);
    }

    void doneAndReturnClose() {
        Navigator& navigator = *m_screen->navigator;
        HeldComparisons held;
        ComparePlansView view(*m_screen->environment, held.compare());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The sheet is marked as shown before each closing action, so each is checked on its own.
        navigator.setShowPlans(true);
        view.doneButton()->click();
        QVERIFY(!navigator.showPlans());

        navigator.setShowPlans(true);
        view.previousPicker()->setFocus();
        // Return on the focused picker closes the sheet, just as Done does.
        QTest::keyClick(view.previousPicker(), Qt::Key_Return);
        QVERIFY(!navigator.showPlans());
    }

    // The window's sheet: at its ideal size where the window has room, else clamped with its header in view.
    void theWindowShowsItAtItsIdealSizeOrClampedWhole() {
        Navigator& navigator = *m_screen->navigator;
        QWidget window;
        window.resize(1000, 680);
        SheetHost host(&window);
        // The host builds the sheet through makeSheet whenever the navigator shows the plans
        // sheet.
        host.bind(navigator, Navigator::Sheet::plans,
                  [this] { return makeSheet(Navigator::Sheet::plans, *m_screen->environment); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        navigator.setShowPlans(true);
        QVERIFY(qobject_cast<ComparePlansView*>(host.content()));
        // A 680-pixel-high window clamps the height to 680 less the margin on each side, while the
        // width stays 860.
        QCOMPARE(host.content()->size(), QSize(860, 680 - 2 * SheetHost::kMargin));
        window.resize(1400, 1000);
        // With room to spare the sheet takes 860×760.
        QTRY_COMPARE(host.content()->size(), QSize(860, 760));
        QTest::keyClick(host.content(), Qt::Key_Escape);
        QVERIFY(!navigator.showPlans());
        // Escape both clears the navigator's flag and ends the host's presentation.
        QVERIFY(!host.isPresenting());
    }

    // A sheet closed while its comparison runs drops it.
    void aClosedSheetDropsItsComparison() {
        HeldComparisons held;
        auto view = std::make_unique<ComparePlansView>(*m_screen->environment, held.compare());
        // The view is destroyed while its request is still unanswered.
        view.reset();
        held.finish(0, comparison(Plan::pro));
        // Answering afterwards must not reach the destroyed view; the test passes as long as this
        // step runs without fault.
        QCoreApplication::processEvents();
    }

    // At every width the sheet takes, from its least to the widest a 2600 pixel window gives it, with the
    // fixture's summer compared and a plan before: every label and amount shows whole and nothing, the table
    // included, reaches past the sheet's edges.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        // From the sheet's least width up to what a 2600-pixel window leaves after both margins.
        for (const int width : {ComparePlansView::kMinWidth, 700, ComparePlansView::kIdealWidth, 1000, 1200, 1600,
                                2600 - 2 * SheetHost::kMargin})
            QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        test::FixtureScreen fixture;
        // A user who was on Pro until three weeks ago: the row of the plan before shows too.
        InsightsModel& insights = fixture.models.insights();
        insights.setPlanHistory(
            PlanHistory{insights.plan(), Plan::pro, fixture.home.clock().now().micros - 21 * 86'400'000'000});
        ComparePlansView view(fixture.models.environment());
        // The fixture's comparison is the model's own, so it may take time.
        QTRY_VERIFY_WITH_TIMEOUT(view.body() == ComparePlansView::Body::comparison, 30'000);
        // Lists every part shown cut at this size; the list is printed if any are found.
        const QStringList cut = test::cutPartsShown(view, QSize(width, ComparePlansView::kIdealHeight));
        QVERIFY(view.table()->isVisible());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

private:
    // Reset before and after each test by init and cleanup.
    std::unique_ptr<ScreenModels> m_screen;
};

PLOVIK_APP_TEST(ComparePlansViewTest);

}  // namespace plovik

#include "ComparePlansViewTest.moc"

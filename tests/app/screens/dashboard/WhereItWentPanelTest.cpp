/*
 * Tests the dashboard panel that splits a period's cost into a bar of segments and a legend, with
 * background spending on its own line below. Each test builds a WhereItWentPanel from the empty
 * fixture home's context and API-plan money, then checks the bar's geometry and column alignment.
 * It also checks that set() replaces rows and the background line when the period changes, and
 * that widgets reused by set() render pixel-identical to freshly built ones. Most checks read the
 * panel's own accessors; the label counts search its child QLabels directly.
 */
#include "app/screens/dashboard/WhereItWentPanel.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <vector>

namespace plovik {

namespace {

// All five cost slots and two re-save causes are filled, giving seven parts: 60 re-reading, 10
// after a comeback, 10 other causes, 30 - 20 = 10 for new parts, then 5, 4 and 1. The background
// reads as 0.42 dollars, 3 searches and 2 chats.
PeriodSummary everyPart() {
    PeriodSummary summary;
    summary.usd = {60, 30, 5, 4, 1};
    summary.resaves[ResaveCause::expiry] = {1, 1000, 10};
    summary.resaves[ResaveCause::first] = {1, 1000, 10};
    summary.background = {0.42, 3, 2};
    return summary;
}

// With no causes given, the 3 of re-saves all counts as new parts; the background has dollars and
// one chat but no searches.
PeriodSummary twoParts() {
    PeriodSummary summary;
    summary.usd = {12, 3, 0, 0, 0};
    summary.background = {1.5, 0, 1};
    return summary;
}

// How many of the panel's labels show `text` now.
int shownLabels(const WhereItWentPanel& panel, const QString& text) {
    int count = 0;
    // isVisible() is true only while the label and all its ancestors are shown, so hidden leftover
    // rows are not counted.
    for (const QLabel* label : panel.findChildren<QLabel*>()) count += label->isVisible() && label->text() == text;
    return count;
}

}  // namespace

class WhereItWentPanelTest : public QObject {
    Q_OBJECT

private slots:
    void barSegmentsStandTwoPixelsApartInsideTheBar() {
        WhereItWentPanel panel(m_home.context(), everyPart(), Money{Plan::api, {}});
        panel.resize(360, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        const std::vector<QRectF> segments = panel.bar()->segments();
        QCOMPARE(segments.size(), size_t(7));
        // Each segment starts 2 pixels after the previous one ends, so the gaps lie between
        // segments.
        for (size_t i = 1; i < segments.size(); ++i) QCOMPARE(segments[i].left(), segments[i - 1].right() + 2);
        // The 0.01 allows for floating-point rounding when the widths are spread.
        QVERIFY(segments.back().right() <= panel.bar()->width() + 0.01);
        QCOMPARE(panel.legendRows().size(), size_t(7));
        // isVisibleTo asks whether the label would show with the panel, which does not depend on
        // event-loop timing.
        QVERIFY(!panel.emptyLabel()->isVisibleTo(&panel));

        BackgroundLineView* background = panel.backgroundLine();
        QVERIFY(background);
        QCOMPARE(background->amount(), QStringLiteral("$0.42"));
        QVERIFY(background->explanation().endsWith(
            QStringLiteral("in 2 chats, with 3 web searches. Not in the bar above.")));
        QCOMPARE(background->toolTip(), TextLabels::toolTip(WhereItWent::backgroundHelp()));

        // The background amount stands in the legend's amount column, clear of the shares.
        const auto rightOf = [&panel](const QString& text) {
            for (const QLabel* shown : panel.findChildren<QLabel*>())
                if (shown->text() == text) return shown->mapTo(&panel, shown->rect().topRight()).x();
            return -1;
        };
        // "$60.00" is the re-reading row's amount, so equal right edges mean the background amount
        // is right-aligned with the legend's amount column.
        QCOMPARE(rightOf(QStringLiteral("$0.42")), rightOf(QStringLiteral("$60.00")));
    }

    void anEmptyPeriodShowsItsTextAndReplacesTheOldRows() {
        WhereItWentPanel panel(m_home.context(), everyPart(), Money{Plan::api, {}});
        panel.resize(360, 400);
        // The panel is never shown here, so visibility is checked with isVisibleTo rather than
        // isVisible.
        panel.set(PeriodSummary{}, Money{Plan::api, {}});
        QVERIFY(panel.bar()->segments().empty());
        QVERIFY(panel.legendRows().empty());
        QVERIFY(panel.emptyLabel()->isVisibleTo(&panel));
        QVERIFY(!panel.backgroundLine());
        // The background line must be deleted, not just hidden, when the period has none.
        QCOMPARE(panel.findChildren<BackgroundLineView*>().size(), 0);

        panel.set(everyPart(), Money{Plan::api, {}});
        QCOMPARE(panel.legendRows().size(), size_t(7));
        QVERIFY(!panel.emptyLabel()->isVisibleTo(&panel));
        QCOMPARE(panel.findChildren<BackgroundLineView*>().size(), 1);
        int freshInput = 0;
        for (const QLabel* shown : panel.findChildren<QLabel*>())
            freshInput += shown->text() == QStringLiteral("Fresh input");
        // Exactly one "Fresh input" label means the first fill's rows were replaced, not stacked
        // under the new ones.
        QCOMPARE(freshInput, 1);
    }

    // A new period's parts show in the same turn, in the rows already made: none waits for the event loop to show,
    // none is left over from a longer list.
    void aNewPeriodShowsAtOnceInTheRowsItHas() {
        WhereItWentPanel panel(m_home.context(), everyPart(), Money{Plan::api, {}});
        panel.resize(360, 400);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Names from the seven-part period cover every row any later summary can list.
        std::vector<QString> allNames;
        for (const WhereItWent::LegendRow& row : panel.legendRows()) allNames.push_back(row.name);
        // The sequence shrinks, grows, empties and refills the list, so rows are reused in both
        // directions.
        for (const PeriodSummary& summary : {twoParts(), everyPart(), PeriodSummary{}, twoParts(), everyPart()}) {
            panel.set(summary, Money{Plan::api, {}});
            // isVisible is checked right after set(), with no event-loop turn, because the panel
            // is already shown.
            QCOMPARE(panel.emptyLabel()->isVisible(), panel.legendRows().empty());
            for (const QString& name : allNames) {
                const auto row = std::find_if(panel.legendRows().begin(), panel.legendRows().end(),
                                              [&name](const WhereItWent::LegendRow& one) { return one.name == name; });
                const bool listed = row != panel.legendRows().end();
                QCOMPARE(shownLabels(panel, name), listed ? 1 : 0);
                if (listed) QVERIFY(shownLabels(panel, row->amount) >= 1);
                if (!listed) {
                    // Not kept hidden either.
                    int kept = 0;
                    for (const QLabel* label : panel.findChildren<QLabel*>()) kept += label->text() == name;
                    QCOMPARE(kept, 0);
                }
            }
            BackgroundLineView* background = panel.backgroundLine();
            QCOMPARE(panel.findChildren<BackgroundLineView*>().size(), background ? 1 : 0);
            // For these summaries, the line exists exactly when background dollars are above zero.
            QCOMPARE(background != nullptr, summary.background.usd > 0);
            if (background) {
                QVERIFY(background->isVisible());
                QCOMPARE(background->amount(),
                         WhereItWent::backgroundLine(summary.background, Money{Plan::api, {}})->amount);
            }
        }
    }

    // Rows and a background line given new parts in place look as ones made for them: the same line takes the
    // new texts, its explanation wrapped to another number of lines.
    void partsSetInPlaceLookAsOnesMadeForThem() {
        PeriodSummary longer = everyPart();
        // Large counts make the explanation wrap to a different number of lines than everyPart's.
        longer.background = {1234.5, 123456, 65432};
        for (const PeriodSummary& next : {everyPart(), longer}) {
            WhereItWentPanel made(m_home.context(), next, Money{Plan::api, {}});
            WhereItWentPanel reused(m_home.context(), twoParts(), Money{Plan::api, {}});
            for (WhereItWentPanel* panel : {&made, &reused}) {
                panel->resize(360, 400);
                panel->show();
                QVERIFY(QTest::qWaitForWindowExposed(panel));
            }
            // A QPointer turns null if its object is deleted, so the next check proves set() kept
            // the same line widget.
            const QPointer<BackgroundLineView> line = reused.backgroundLine();
            reused.set(next, Money{Plan::api, {}});
            QVERIFY(line && reused.backgroundLine() == line.data());
            // Delivers the layouts' posted requests so geometry has settled before both panels are
            // grabbed.
            QCoreApplication::sendPostedEvents();  // the layouts' requests
            QCOMPARE(reused.grab().toImage(), made.grab().toImage());
        }
    }

    void theTitleRowOpensItsHelpTopic() {
        WhereItWentPanel panel(m_home.context(), everyPart(), Money{Plan::api, {}});
        const PanelHeader* header = panel.findChild<PanelHeader*>();
        QVERIFY(header);
        QVERIFY(header->helpButton());
        QCOMPARE(header->helpButton()->topic(), QStringLiteral("whereItWent"));
    }

private:
    // Empty contents are enough because every summary is given directly to the panel.
    test::FixtureHome m_home{test::FixtureHome::Contents::empty};
};

PLOVIK_APP_TEST(WhereItWentPanelTest);

}  // namespace plovik

#include "WhereItWentPanelTest.moc"

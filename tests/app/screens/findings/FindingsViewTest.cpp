#include "app/screens/dashboard/DashboardState.h"
#include "app/screens/export/ExportReportButton.h"
#include "app/screens/findings/AdvicePanel.h"
#include "app/screens/findings/CopySummaryButton.h"
#include "app/screens/findings/FindingPanel.h"
#include "app/screens/findings/FindingsView.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/NothingCut.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QScrollBar>
#include <QTest>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

Q_DECLARE_METATYPE(plovik::FindingsView::Body)

namespace plovik {
namespace {

using namespace test::findingsfixture;
using Kind = Finding::Kind;
using Body = FindingsView::Body;

// Three problem findings whose panels together are far taller than the page, F2 in the middle.
std::vector<Finding> threeFindings() {
    return {finding(Kind::bigComeback, 5), finding(Kind::redLineOverrun, 4), finding(Kind::runaway, 3)};
}

// The three findings with what a busy week's evidence says: long details that end in an amount of money, or go on
// after it.
std::vector<Finding> findingsWithAmounts() {
    std::vector<Finding> findings = threeFindings();
    const std::array<std::string, 3> details = {
        "212K saved again after 1 h 20 min, the chat's saved copy long expired \u00B7 $23.45",
        "12 replies after 150K, up to 212K, while the chat kept growing \u00B7 extra $23.45",
        "starts at 48.2K, was 21.0K (+130%) \u00B7 14 chats \u00B7 extra $23.45 \u00B7 mostly MCP tools (+12.5K)"};
    for (size_t i = 0; i < findings.size(); ++i)
        for (Evidence& evidence : findings[i].evidence) evidence.detail = details[i];
    return findings;
}

int scrollValue(const FindingsView& view) {
    return view.page()->verticalScrollBar()->value();
}

// Where the panel's top would be with the page scrolled as far as it takes it.
int topOf(const FindingsView& view, const QString& code) {
    const int top = view.panel(code)->mapTo(view.page()->widget(), QPoint(0, 0)).y();
    return std::min(top, view.page()->verticalScrollBar()->maximum());
}

void showAt(FindingsView& view, int width, int height = 700) {
    view.resize(width, height);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

}  // namespace

class FindingsViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { m_screen = std::make_unique<test::findingsfixture::ScreenModels>(); }
    void cleanup() { m_screen.reset(); }

    void bodyFollowsTheNumbersAndThePeriod_data() {
        QTest::addColumn<bool>("analysis");
        QTest::addColumn<bool>("mapped");  // the week has an entry in the findings map
        QTest::addColumn<int>("problems");
        QTest::addColumn<bool>("goodTrend");
        QTest::addColumn<Body>("body");
        QTest::addColumn<QString>("title");
        QTest::newRow("no analysis") << false << true << 3 << false << Body::reading << "Reading your chats…";
        QTest::newRow("no entry") << true << false << 0 << false << Body::nothing << "Nothing to fix in this period";
        QTest::newRow("empty list") << true << true << 0 << false << Body::nothing << "Nothing to fix in this period";
        QTest::newRow("lone good trend") << true << true << 0 << true << Body::findings << "";
        QTest::newRow("three") << true << true << 3 << false << Body::findings << "";
    }
    void bodyFollowsTheNumbersAndThePeriod() {
        QFETCH(bool, analysis);
        QFETCH(bool, mapped);
        QFETCH(int, problems);
        QFETCH(bool, goodTrend);
        QFETCH(Body, body);
        QFETCH(QString, title);
        std::vector<Finding> week = threeFindings();
        week.resize(size_t(problems));
        if (goodTrend) week.push_back(finding(Kind::trend, 0, Finding::Tone::good));
        FindingsByPeriod findings{{Period::month, threeFindings()}};
        if (mapped) findings[Period::week] = week;

        FindingsView view(*m_screen->environment);
        QCOMPARE(view.period(), Period::week);
        if (analysis) applyNumbers(*m_screen->insights, smallAnalysis(), findings);
        QCoreApplication::processEvents();  // the model's announcements are gathered into one rebuild
        QCOMPARE(view.body(), body);
        QCOMPARE(view.copyButton()->isEnabled(), analysis);
        QCOMPARE(view.exportButton()->isEnabled(), analysis);
        if (body == Body::findings) {
            QVERIFY(view.emptyPanel() == nullptr);
            QCOMPARE(view.panels().size(), week.size());
            // A lone trend finding is no advice, but its page still shows.
            QCOMPARE(view.advicePanel()->entries().size(), size_t(problems));
        } else {
            QVERIFY(view.advicePanel() == nullptr);
            QCOMPARE(view.emptyPanel()->titleLabel()->text(), title);
        }
    }

    // The shared period: a stored text that names no period reads as 7 days; picking one stores it and shows its
    // findings.
    void thePeriodIsTheSharedSetting() {
        Preferences& preferences = m_screen->home.context().preferences();
        preferences.set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("2 weeks")));
        applyNumbers(*m_screen->insights, smallAnalysis(), FindingsByPeriod{{Period::all, threeFindings()}});
        FindingsView view(*m_screen->environment);
        QCOMPARE(view.period(), Period::week);
        QCOMPARE(view.periodControl()->selection().toString(), QStringLiteral("7 days"));
        QCOMPARE(view.body(), Body::nothing);

        emit view.periodControl()->activated(QStringLiteral("All time"));
        QCOMPARE(preferences.text(PreferenceKeys::dashboardPeriod), QStringLiteral("All time"));
        QCOMPARE(view.body(), Body::findings);
        QCOMPARE(view.panels().size(), size_t{3});

        // Another screen's choice shows here too.
        preferences.set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("30 days")));
        QCOMPARE(view.period(), Period::month);
        QCOMPARE(view.periodControl()->selection().toString(), QStringLiteral("30 days"));
        QCOMPARE(view.body(), Body::nothing);
    }

    void panelsStandTwoByTwoWhenWide_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("adviceColumns");
        QTest::newRow("1480") << 1480 << true << 2;
        QTest::newRow("1479") << 1479 << false << 2;
        QTest::newRow("1300") << 1300 << false << 2;
        QTest::newRow("1299") << 1299 << false << 1;
    }
    void panelsStandTwoByTwoWhenWide() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(int, adviceColumns);
        applyNumbers(*m_screen->insights, smallAnalysis(), FindingsByPeriod{{Period::week, threeFindings()}});
        FindingsView view(*m_screen->environment);
        showAt(view, width);
        // The page is the window less its scroll bar.
        view.resize(2 * width - view.pageWidth(), view.height());
        QTRY_COMPARE(view.pageWidth(), width);
        QCOMPARE(view.advicePanel()->grid()->columnCount(), adviceColumns);

        const std::vector<FindingPanel*>& panels = view.panels();
        QCOMPARE(panels.size(), size_t{3});
        std::vector<FindingsView::Cell> cells;
        for (FindingPanel* panel : panels) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            view.panelGrid()->getItemPosition(view.panelGrid()->indexOf(panel), &row, &column, &rowSpan, &columnSpan);
            cells.push_back({row, column});
        }
        using Cells = std::vector<FindingsView::Cell>;
        const Cells expected = wide ? Cells{{0, 0}, {0, 1}, {1, 0}} : Cells{{0, 0}, {1, 0}, {2, 0}};
        QVERIFY(cells == expected);
        // The lone last panel keeps the left column's place and width, the right cell empty beside it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(panels[2]->x(), panels[0]->x());
        QCOMPARE(panels[2]->width(), panels[0]->width());
        if (wide) {
            QVERIFY(panels[1]->x() > panels[0]->geometry().right());
            QCOMPARE(panels[1]->width(), panels[0]->width());
        }
    }

    // From the least window width to a wide screen's, every text shows whole where it must (amounts of money, the
    // title block's lines) and nothing reaches past the page's edges.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        for (const int width : {1000, 1180, 1260, 1300, 1340, 1480, 1600, 2600})
            QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        applyNumbers(*m_screen->insights, smallAnalysis(), FindingsByPeriod{{Period::week, findingsWithAmounts()}});
        FindingsView view(*m_screen->environment);
        showAt(view, width, 900);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList cut = test::cutParts(*view.page());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // Opening Findings at F2 scrolls there on the next turn and clears the request, so coming back does not
    // scroll again; a code without a panel scrolls nowhere.
    void aFocusedFindingIsScrolledToOnceWhenShown() {
        applyNumbers(*m_screen->insights, smallAnalysis(), FindingsByPeriod{{Period::week, threeFindings()}});
        Navigator& navigator = *m_screen->navigator;
        FindingsView view(*m_screen->environment);
        navigator.setFocusFinding(QStringLiteral("F2"));
        view.resize(1200, 500);
        view.show();
        QVERIFY(!navigator.focusFinding());
        QCOMPARE(scrollValue(view), 0);
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(scrollValue(view) > 0);
        QCOMPARE(scrollValue(view), topOf(view, QStringLiteral("F2")));
        QCOMPARE(view.panel(QStringLiteral("F2"))->mapTo(view.page()->viewport(), QPoint(0, 0)).y(), 0);
        QVERIFY(!view.scrollAnimation().state());

        view.page()->verticalScrollBar()->setValue(0);
        view.hide();
        view.show();
        QCoreApplication::processEvents();
        QCOMPARE(scrollValue(view), 0);

        view.hide();
        navigator.setFocusFinding(QStringLiteral("F5"));
        view.show();
        QVERIFY(!navigator.focusFinding());
        QCoreApplication::processEvents();
        QCOMPARE(scrollValue(view), 0);
    }

    // An advice row scrolls to its finding's panel with a short animation.
    void anAdviceRowScrollsToItsPanel() {
        const std::vector<Finding> findings = threeFindings();
        applyNumbers(*m_screen->insights, smallAnalysis(), FindingsByPeriod{{Period::week, findings}});
        FindingsView view(*m_screen->environment);
        showAt(view, 1200, 500);
        const Advice advice = buildAdvice(findings, FindingsView::kAdviceItems, FindingStyle::plain());
        const int last = static_cast<int>(advice.items.size()) - 1;
        const QString code = DashboardState::focusCode(advice.items[size_t(last)].kind);

        view.advicePanel()->entries()[size_t(last)]->click();
        QVariantAnimation& scroll = view.scrollAnimation();
        QCOMPARE(scroll.state(), QAbstractAnimation::Running);
        QCOMPARE(scroll.endValue().toInt(), topOf(view, code));
        QVERIFY(scroll.endValue().toInt() > 0);
        scroll.setCurrentTime(scroll.duration());
        QCOMPARE(scrollValue(view), topOf(view, code));
    }

    void anEvidenceRowOpensItsChat() {
        applyNumbers(*m_screen->insights, smallAnalysis(), FindingsByPeriod{{Period::week, threeFindings()}});
        FindingsView view(*m_screen->environment);
        view.panel(QStringLiteral("F3"))->evidenceList()->activate(1);
        QCOMPARE(m_screen->navigator->openChat(), std::optional<QString>(QStringLiteral("F3-chat-1.jsonl")));
        QCOMPARE(m_screen->navigator->screen(), Screen::chats);
    }

    // The library's failures show in the banner where the insights model's do: here a store that cannot be opened.
    void theLibrarysProblemShowsInTheBanner() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        std::filesystem::create_directories(home.databaseFile());  // a folder where the store should be
        Navigator navigator(home.context().preferences());
        LibraryModel library(home.context());
        InsightsModel insights(home.context());
        ScreenEnvironment environment{home.context(), navigator, library, insights};
        FindingsView view(environment);
        showAt(view, 1200);
        QVERIFY(QTest::qWaitFor([&] { return !library.opening(); }, 60000));
        QCoreApplication::processEvents();
        QVERIFY(library.error().has_value());
        QVERIFY(view.errorBanner()->isVisible());
        QCOMPARE(view.errorBanner()->text(), *library.error());
        QVERIFY(view.errorBanner()->text().startsWith(QStringLiteral("Plovik couldn't open its database: ")));
    }

private:
    std::unique_ptr<test::findingsfixture::ScreenModels> m_screen;
};

PLOVIK_APP_TEST(FindingsViewTest);

}  // namespace plovik

#include "FindingsViewTest.moc"

#include "app/models/Money.h"
#include "app/models/Navigator.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/export/ExportReportButton.h"
#include "app/screens/export/ReportExport.h"
#include "app/screens/findings/FindingPanel.h"
#include "app/screens/findings/FindingsView.h"
#include "app/shell/RootView.h"
#include "app/shell/SheetHost.h"
#include "app/shell/TopBar.h"
#include "app/widgets/Badge.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/ScanProgressPanel.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/shell/window/WindowTestSupport.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/ParseGate.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;

void clickTab(TopBar& bar, Screen screen) {
    const GlassSegmented::Segment tab = bar.tabs()->segments()[static_cast<size_t>(screen)];
    QTest::mouseClick(bar.tabs(), Qt::LeftButton, {}, tab.rect.center().toPoint());
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// A new user's first minutes, through the real main window: a home that holds Claude Code's logs and nothing of
// Plovik's, every dialog answered through the test platform.
class NewUserRoadTest : public QObject {
    Q_OBJECT

private slots:
    void fromTheWelcomeToAnExportedReport() {
        FixtureHome home(FixtureHome::Contents::logsOnly);
        test::Gate gate(static_cast<int>(FixtureHome::kProjectFiles / 2));
        test::holdParses(home.context(), gate);
        test::TestDialogs& dialogs = *home.platform().dialogs;

        auto window = std::make_unique<MainWindow>(home.context());
        window->resize(1480, 1000);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        Navigator& navigator = window->navigator();
        SheetHost& sheets = *window->root().sheets();

        // The welcome comes up first and closes with its button.
        QVERIFY(navigator.showWelcome());
        QVERIFY(sheets.isPresenting());
        GlassPillButton* close = nullptr;
        for (auto* pill : sheets.content()->findChildren<GlassPillButton*>())
            if (pill->text() == QLatin1String("Close")) close = pill;
        QVERIFY(close);
        close->click();
        QVERIFY(!navigator.showWelcome());
        QTRY_VERIFY(!sheets.isPresenting());

        // The Dashboard asks for the logs; the folder dialog opens at Claude Code's projects folder.
        QCOMPARE(navigator.screen(), Screen::dashboard);
        auto* dashboard = qobject_cast<DashboardView*>(window->root().screen());
        QVERIFY(dashboard);
        QTRY_VERIFY(dashboard->folderCard());
        QCOMPARE(dashboard->folderCard()->titleLabel()->text(), QStringLiteral("Choose your Claude Code logs"));
        // Before a folder is chosen there are no numbers, so there is no report to export.
        QTRY_VERIFY(window->insights().analysis());
        QVERIFY(!dashboard->exportButton()->isEnabled());
        dialogs.folderAnswers.push_back(test::qs(home.projectsFolder()));
        QWidget* choose = dashboard->folderCard()->actionButton();
        QTest::mouseClick(choose, Qt::LeftButton, {}, choose->rect().center());
        QTRY_COMPARE(dialogs.folderQuestions.size(), size_t{1});
        QCOMPARE(dialogs.folderQuestions[0].startFolder, test::qs(home.projectsFolder()));

        // While the first scan runs (held half way), the progress card and the reading badge show.
        QTRY_VERIFY_WITH_TIMEOUT(gate.entered() > FixtureHome::kProjectFiles / 2, 60000);
        QTRY_VERIFY(dashboard->progressCard() && dashboard->progressCard()->isVisible());
        const Badge* badge = dashboard->hero()->badge();
        QTRY_VERIFY(badge->isVisible() && badge->text().startsWith(QLatin1String("Reading ")));
        QVERIFY(QRegularExpression(QStringLiteral("^Reading \\d{1,2}%\u2026$")).match(badge->text()).hasMatch());

        // Then the numbers: the cost on the default plan, in plan dollars of the average month.
        gate.open();
        QVERIFY(test::settle(*window));
        QTRY_COMPARE(dashboard->body(), DashboardState::Body::numbers);
        QVERIFY(!badge->isVisible());
        InsightsModel& insights = window->insights();
        QCOMPARE(insights.plan(), Plan::pro);
        const std::optional<PlanMoney>& planMoney = insights.planMoney();
        QVERIFY(planMoney && planMoney->basis.kind == PlanMoney::Basis::Kind::average);
        QVERIFY(planMoney->monthlyAPIUSD > 0);
        QCOMPARE(planMoney->rate(), 20.0 / planMoney->monthlyAPIUSD);
        const std::shared_ptr<const PeriodView> week = insights.periodView(dashboard->period());
        QVERIFY(week && week->comparison.current.usd.total() > 0);
        const MetricTileSpec& cost = dashboard->tiles()[3]->spec();
        QCOMPARE(cost.label, QStringLiteral("Cost on Pro"));
        QCOMPARE(cost.value,
                 (Money{Plan::pro, planMoney->rate()}.planDollarText(week->comparison.current.usd.total())));
        QVERIFY(cost.note.contains(QStringLiteral(" · against your average month")));

        // The Findings tab: the period's panels, or the card that says there is nothing to fix.
        clickTab(*window->root().topBar(), Screen::findings);
        QCOMPARE(navigator.screen(), Screen::findings);
        auto* findings = qobject_cast<FindingsView*>(window->root().screen());
        QVERIFY(findings);
        QVERIFY(test::settle(*window));
        const auto entry = insights.findings()->find(findings->period());
        const size_t expected = entry == insights.findings()->end() ? 0 : entry->second.size();
        QCOMPARE(findings->panels().size(), expected);
        QCOMPARE(findings->body(), expected > 0 ? FindingsView::Body::findings : FindingsView::Body::nothing);

        // Back on the Dashboard, Export writes the period's report as Markdown.
        clickTab(*window->root().topBar(), Screen::dashboard);
        dashboard = qobject_cast<DashboardView*>(window->root().screen());
        QVERIFY(dashboard);
        QVERIFY(test::settle(*window));
        QTRY_VERIFY(dashboard->exportButton()->isEnabled());
        const std::optional<ReportExport::ReportInputs> inputs =
            ReportExport::capture(insights, dashboard->period(), home.clock().now());
        QVERIFY(inputs);
        const std::optional<Report> report = ReportExport::makeReport(*inputs);
        QVERIFY(report);
        const fs::path file = home.home() / "Plovik report.md";
        dialogs.saveAnswers.push_back(SaveAnswer{test::qs(file), SaveFormat::markdown});
        QSignalSpy ended(dashboard->exportButton(), &ExportReportButton::exportEnded);
        dashboard->exportButton()->click();
        QVERIFY(ended.wait(60000));
        QCOMPARE(readFile(file), report->markdown());
        QVERIFY(dialogs.alerts.empty());

        window->close();
        window.reset();
        home.context().waitForBackgroundWork();
    }
};

PLOVIK_APP_TEST(NewUserRoadTest);

}  // namespace plovik

#include "NewUserRoadTest.moc"

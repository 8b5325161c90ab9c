#include "app/models/Navigator.h"
#include "app/models/ScheduledScans.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/findings/FindingsView.h"
#include "app/screens/help/WelcomeView.h"
#include "app/screens/setup/NudgesView.h"
#include "app/screens/setup/SettingsView.h"
#include "app/screens/setup/SourcesView.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/screens/trend/TrendView.h"
#include "app/screens/whatif/WhatIfView.h"
#include "app/shell/AppMenu.h"
#include "app/shell/RootView.h"
#include "app/shell/SheetHost.h"
#include "app/shell/TopBar.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/TextLabels.h"
#include "core/analysis/PriceTable.h"
#include "tests/app/shell/window/WindowTestSupport.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/TestPlatform.h"

#include <QAction>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;

// A home with nothing scanned; no scan at start, so that the window's only background work is the rebuilds.
struct EmptyHome {
    FixtureHome home{FixtureHome::Contents::empty};
    EmptyHome() { test::noScanOnOpen(home); }
    Preferences& preferences() const { return home.context().preferences(); }
};

// Gives the home a .claude folder with the nudges' thresholds file: each reload of the nudge state then assigns
// the thresholds, which announces every assignment.
void addThresholdsFile(const FixtureHome& home) {
    const fs::path plovik = home.claudeFolder() / "plovik";
    fs::create_directories(plovik);
    const fs::path shipped = fs::path(QFile::encodeName(home.context().folders().resources).toStdString());
    fs::copy_file(shipped / "nudges" / "nudge.json", plovik / "nudge.json");
    FolderAccess::saveBookmark(home.context().preferences(), test::qs(home.claudeFolder()),
                               PreferenceKeys::claudeFolderBookmark);
}

std::unique_ptr<MainWindow> shownWindow(AppContext& context, QSize size = MainWindow::kDefaultSize) {
    auto window = std::make_unique<MainWindow>(context);
    window->resize(size);
    window->show();
    return window;
}

// Whether the widget is the screen's own view.
bool isScreen(QWidget* widget, Screen screen) {
    switch (screen) {
        case Screen::dashboard:
            return qobject_cast<DashboardView*>(widget) != nullptr;
        case Screen::findings:
            return qobject_cast<FindingsView*>(widget) != nullptr;
        case Screen::startingWeight:
            return qobject_cast<StartingWeightView*>(widget) != nullptr;
        case Screen::trend:
            return qobject_cast<TrendView*>(widget) != nullptr;
        case Screen::whatIf:
            return qobject_cast<WhatIfView*>(widget) != nullptr;
        case Screen::chats:
            return qobject_cast<ChatsView*>(widget) != nullptr;
        case Screen::sources:
            return qobject_cast<SourcesView*>(widget) != nullptr;
        case Screen::nudges:
            return qobject_cast<NudgesView*>(widget) != nullptr;
    }
    return false;
}

GlassPillButton* closePill(QWidget* sheet) {
    for (auto* pill : sheet->findChildren<GlassPillButton*>())
        if (pill->text() == QLatin1String("Close")) return pill;
    return nullptr;
}

// Escape where the keyboard is: the sheet's focus widget, or the host when the window is not active.
void pressEscape(SheetHost& sheets) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && sheets.isAncestorOf(focus) ? focus : &sheets, Qt::Key_Escape);
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // With nothing remembered the window fills the screen's available area; closing it remembers its frame, which
    // the next start takes again.
    void theFrameIsRememberedAcrossStarts() {
        EmptyHome home;
        QVERIFY(!home.preferences().data(PreferenceKeys::mainWindowFrame));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(MainWindow::initialFrame(available), available);
        QCOMPARE(MainWindow::initialFrame(std::nullopt).size(), MainWindow::kDefaultSize);

        auto first = std::make_unique<MainWindow>(home.home.context());
        QCOMPARE(first->size(), available.size().expandedTo(MainWindow::kMinimumSize));
        first->show();
        const QRect chosen(40, 30, 1111, 701);
        first->setGeometry(chosen);
        QTRY_COMPARE(first->geometry(), chosen);
        QVERIFY(first->close());
        QVERIFY(home.preferences().data(PreferenceKeys::mainWindowFrame).has_value());
        QVERIFY(test::settle(*first));
        first.reset();

        const auto second = std::make_unique<MainWindow>(home.home.context());
        second->show();
        QTRY_COMPARE(second->geometry(), chosen);
        QVERIFY(test::settle(*second));
    }

    // A first launch shows the welcome sheet, which the user can close by its pill or by Escape; closing it
    // never stores "welcomeAtLaunch". A user who turned it off gets none.
    void welcomeAtFirstLaunch_data() {
        QTest::addColumn<bool>("storedOff");
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("first launch, Close pill") << false << false;
        QTest::newRow("first launch, Escape") << false << true;
        QTest::newRow("turned off") << true << false;
    }
    void welcomeAtFirstLaunch() {
        QFETCH(bool, storedOff);
        QFETCH(bool, byEscape);
        EmptyHome home;
        if (storedOff) home.preferences().set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        const auto window = shownWindow(home.home.context());
        SheetHost& sheets = *window->root().sheets();
        QCOMPARE(sheets.isPresenting(), !storedOff);
        QCOMPARE(window->navigator().showWelcome(), !storedOff);
        if (storedOff) return;

        QVERIFY(qobject_cast<WelcomeView*>(sheets.content()));
        if (byEscape)
            pressEscape(sheets);
        else
            QTest::mouseClick(closePill(sheets.content()), Qt::LeftButton);
        QVERIFY(!window->navigator().showWelcome());
        QVERIFY(!sheets.isPresenting());
        QVERIFY(!home.preferences().contains(Preferences::name(PreferenceKeys::welcomeAtLaunch)));
        QVERIFY(test::settle(*window));
    }

    // The gear, the menu item, Ctrl+, and a request on the command bus all raise the one settings flag, which puts
    // up the settings sheet; asking again while it is up changes nothing; closing it lowers the flag.
    void settingsOpenFromEveryCommand_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("gear") << 0;
        QTest::newRow("menu item") << 1;
        QTest::newRow("Ctrl+,") << 2;
        QTest::newRow("command bus") << 3;
    }
    void settingsOpenFromEveryCommand() {
        QFETCH(int, way);
        EmptyHome home;
        home.preferences().set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        const auto window = shownWindow(home.home.context());
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const std::function<void()> open[] = {
            [&] { QTest::mouseClick(window->root().topBar()->gear(), Qt::LeftButton); },
            [&] { window->menu().settings()->trigger(); },
            [&] { QTest::keyClick(window.get(), Qt::Key_Comma, Qt::ControlModifier); },
            [&] { home.home.context().commands().openSettings(); },
        };
        QCOMPARE(window->root().topBar()->gear()->toolTip(),
                 QStringLiteral("Settings: what's on, what it writes, and its token impact (Ctrl+,)"));

        QSignalSpy flag(&window->navigator(), &Navigator::showSettingsChanged);
        open[way]();
        SheetHost& sheets = *window->root().sheets();
        QVERIFY(window->navigator().showSettings());
        QVERIFY(sheets.isPresenting());
        QVERIFY(qobject_cast<SettingsView*>(sheets.content()));
        QWidget* const shown = sheets.content();
        open[way]();
        QCOMPARE(sheets.content(), shown);
        QCOMPARE(flag.count(), 1);

        pressEscape(sheets);
        QVERIFY(!window->navigator().showSettings());
        QVERIFY(!sheets.isPresenting());
        QVERIFY(test::settle(*window));
    }

    // Every change of the data version or the prices version rebuilds the numbers once, however many of them fall
    // in one turn of the event loop.
    void rebuildFollowsTheDataAndThePrices_data() {
        QTest::addColumn<int>("dataMoves");
        QTest::addColumn<bool>("pricesMove");
        QTest::newRow("data") << 1 << false;
        QTest::newRow("prices") << 0 << true;
        QTest::newRow("both in one turn") << 1 << true;
        QTest::newRow("data twice in one turn") << 2 << false;
    }
    void rebuildFollowsTheDataAndThePrices() {
        QFETCH(int, dataMoves);
        QFETCH(bool, pricesMove);
        EmptyHome home;
        auto window = std::make_unique<MainWindow>(home.home.context());
        auto loads = std::make_shared<std::atomic<int>>(0);
        window->insights().setChatLoader([loads](Store& store) {
            ++*loads;
            return store.loadChats();
        });
        QCoreApplication::processEvents();
        QCOMPARE(loads->load(), 0);  // nothing before the window is shown
        window->show();
        QVERIFY(test::settle(*window));
        QCOMPARE(loads->load(), 1);
        const int64_t pricesBefore = window->insights().pricesVersion();

        for (int i = 0; i < dataMoves; ++i) window->library().refreshRows();
        if (pricesMove) {
            PriceTable prices = PriceTable::standard();
            prices.webSearchUSD = 0.02;
            window->insights().setPrices(prices);
        }
        QCOMPARE(window->insights().pricesVersion() != pricesBefore, pricesMove);
        QVERIFY(test::settle(*window));
        QCOMPARE(loads->load(), 2);
        QCOMPARE(window->insights().builtVersion(), window->library().dataVersion());
    }

    // Switching to the Dashboard or the Trend reloads the nudge state, every time; other switches and the screen
    // shown at launch do not. Each switch shows a fresh screen and lets the old one go.
    void switchesReloadTheNudgeStateOnDashboardAndTrend() {
        EmptyHome home;
        addThresholdsFile(home.home);
        home.preferences().set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        // The reloads of the first show: the first rebuild's own, whatever the screen. The model's reload when made
        // has landed before (two reloads in flight at once may land as one).
        const auto reloadsAtLaunch = [&](const char* screen) {
            home.preferences().set(PreferenceKeys::screen, PreferenceValue::text(QString::fromLatin1(screen)));
            auto window = std::make_unique<MainWindow>(home.home.context());
            test::settle(*window);
            QSignalSpy reloads(&window->insights(), &InsightsModel::thresholdsChanged);
            window->show();
            test::settle(*window);
            return reloads.count();
        };
        const int atLaunch = reloadsAtLaunch("Findings");
        QCOMPARE(atLaunch, 1);
        QCOMPARE(reloadsAtLaunch("Trend"), atLaunch);
        QCOMPARE(reloadsAtLaunch("Dashboard"), atLaunch);

        const auto window = shownWindow(home.home.context());  // on the Dashboard
        QVERIFY(test::settle(*window));
        QSignalSpy reloads(&window->insights(), &InsightsModel::thresholdsChanged);
        const std::vector<std::pair<Screen, int>> steps = {
            {Screen::findings, 0}, {Screen::dashboard, 1}, {Screen::chats, 1},   {Screen::trend, 2},
            {Screen::trend, 2},    {Screen::nudges, 2},    {Screen::sources, 2}, {Screen::dashboard, 3},
        };
        for (const auto& [screen, expected] : steps) {
            QPointer<QWidget> before = window->root().screen();
            const bool switches = window->navigator().screen() != screen;
            window->navigator().setScreen(screen);
            QVERIFY(test::settle(*window));
            QCOMPARE(reloads.count(), expected);
            QVERIFY(isScreen(window->root().screen(), screen));
            QCOMPARE(before.isNull(), switches);  // the old screen is gone once the event loop has run
        }
    }

    // The chosen project lives as long as the Chats screen: leaving it and coming back shows every project again.
    void comingBackToChatsShowsEveryProjectAgain() {
        EmptyHome home;
        home.preferences().set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        const auto window = shownWindow(home.home.context());
        QVERIFY(test::settle(*window));
        window->navigator().setScreen(Screen::chats);
        QVERIFY(test::settle(*window));
        auto* chats = qobject_cast<ChatsView*>(window->root().screen());
        QVERIFY(chats);
        chats->chooseProject(std::string("-home-me-shop"));
        QVERIFY(chats->project());

        window->navigator().setScreen(Screen::dashboard);
        QVERIFY(test::settle(*window));
        window->navigator().setScreen(Screen::chats);
        QVERIFY(test::settle(*window));
        chats = qobject_cast<ChatsView*>(window->root().screen());
        QVERIFY(chats);
        QVERIFY(!chats->project());
    }

    // A slot of the schedule missed before the start is caught up at the first show: one pass scans, rebuilds with
    // what the scan left and posts the week's notification. Closing the window ends the loop.
    void aMissedScheduledScanRunsAtFirstShow() {
        EmptyHome home;
        Preferences& preferences = home.preferences();
        preferences.set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        preferences.set(PreferenceKeys::scanSchedule, PreferenceValue::text(QStringLiteral("daily")));
        const int64_t day = int64_t{86'400'000'000};
        preferences.set(PreferenceKeys::scheduleStart,
                        PreferenceValue::date(Instant{FixtureHome::now().micros - 2 * day}));

        auto window = std::make_unique<MainWindow>(home.home.context());
        QSignalSpy passes(&window->root().scheduledScans(), &ScheduledScans::passEnded);
        QVERIFY(!window->root().scheduledScans().isStarted());
        window->show();
        QVERIFY(window->root().scheduledScans().isStarted());
        QTRY_COMPARE(passes.count(), 1);
        QVERIFY(window->library().lastReport().has_value());
        QCOMPARE(window->insights().builtVersion(), window->library().dataVersion());
        const std::vector<Notification>& posted = home.home.platform().notifier->posted;
        QCOMPARE(posted.size(), size_t{1});
        QCOMPARE(posted[0].title, QStringLiteral("Plovik: your last 7 days"));
        QCOMPARE(preferences.date(PreferenceKeys::lastScheduledScan), std::optional(FixtureHome::now()));

        QVERIFY(window->close());
        QVERIFY(!window->root().scheduledScans().isStarted());
        QVERIFY(test::settle(*window));
    }

    // The tabs: labelled where they fit between the brand and the gear, icons only below that, with the same
    // selection; clicking a tab switches the screen, and the help button follows it ("thresholds" on Nudges).
    void tabsFollowTheWidthAndTheScreen() {
        EmptyHome home;
        home.preferences().set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        const auto window = shownWindow(home.home.context(), QSize(1600, 900));
        TopBar& bar = *window->root().topBar();
        const auto checkPlacement = [&bar] {
            const GlassSegmented* tabs = bar.tabs();
            QVERIFY(tabs->isVisible());
            QVERIFY(!(tabs == bar.labelledTabs() ? bar.iconTabs() : bar.labelledTabs())->isVisible());
            const int room = 2 * TopBar::kSpacing + TopBar::kMinimumSpacer;
            QVERIFY(tabs->geometry().left() >= bar.brand()->geometry().right() + room);
            QVERIFY(tabs->geometry().right() <= bar.gear()->geometry().left() - room);
        };
        QCOMPARE(bar.tabs(), bar.labelledTabs());
        checkPlacement();

        const GlassSegmented::Segment nudges = bar.tabs()->segments()[static_cast<size_t>(Screen::nudges)];
        QTest::mouseClick(bar.tabs(), Qt::LeftButton, {}, nudges.rect.center().toPoint());
        QCOMPARE(window->navigator().screen(), Screen::nudges);
        QCOMPARE(bar.help()->topic(), QStringLiteral("thresholds"));

        window->resize(MainWindow::kMinimumSize);
        QTRY_COMPARE(bar.width(), MainWindow::kMinimumSize.width());
        QCOMPARE(bar.tabs(), bar.iconTabs());
        checkPlacement();
        QCOMPARE(bar.iconTabs()->selection(), QVariant(static_cast<int>(Screen::nudges)));
        QCOMPARE(bar.labelledTabs()->selection(), bar.iconTabs()->selection());

        // Where the labelled tabs lose their room, by a pixel.
        const int need = bar.sizeHint().width();
        QVERIFY(need > MainWindow::kMinimumSize.width());
        window->resize(need, 800);
        QTRY_COMPARE(bar.width(), need);
        QCOMPARE(bar.tabs(), bar.labelledTabs());
        window->resize(need - 1, 800);
        QTRY_COMPARE(bar.width(), need - 1);
        QCOMPARE(bar.tabs(), bar.iconTabs());

        const GlassSegmented::Segment trend = bar.tabs()->segments()[static_cast<size_t>(Screen::trend)];
        QTest::mouseClick(bar.tabs(), Qt::LeftButton, {}, trend.rect.center().toPoint());
        QCOMPARE(window->navigator().screen(), Screen::trend);
        QCOMPARE(bar.help()->topic(), helpTopic(Screen::trend));
        QVERIFY(test::settle(*window));
    }
};

PLOVIK_APP_TEST(MainWindowTest);

}  // namespace plovik

#include "MainWindowTest.moc"

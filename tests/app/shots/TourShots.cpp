#include "tests/app/shots/TourShots.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/dashboard/ChatMapPanel.h"
#include "app/screens/dashboard/DashboardState.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/export/ExportReportButton.h"
#include "app/screens/help/HelpWindow.h"
#include "app/screens/help/WelcomeView.h"
#include "app/screens/setup/NudgesView.h"
#include "app/screens/setup/PlanSheet.h"
#include "app/screens/whatif/WhatIfView.h"
#include "app/shell/AppMenu.h"
#include "app/shell/HelpWindowHost.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/SheetHost.h"
#include "app/shell/TopBar.h"
#include "app/widgets/Badge.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/ScreenHero.h"
#include "tests/app/shots/ExportShots.h"
#include "tests/app/shots/ShotHomes.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/ParseGate.h"
#include "tests/app/support/UserProjects.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantAnimation>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace plovik::shots {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;

QString qs(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// The new user's home: their logs and nothing of Plovik's; the scans parse through a gate that holds the first
// scan half way until the tour lets it go.
class TourHome {
public:
    TourHome() {
        test::UserProjects::layOut(m_home.projectsFolder());
        int files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(m_home.projectsFolder()))
            files += entry.is_regular_file() && entry.path().extension() == ".jsonl";
        m_half = files / 2;
        m_gate.emplace(m_half);
        test::holdParses(m_home.context(), *m_gate);
    }
    ~TourHome() { m_gate->open(); }

    FixtureHome& home() { return m_home; }
    AppContext& context() { return m_home.context(); }
    test::Gate& gate() { return *m_gate; }
    int half() const { return m_half; }

private:
    std::optional<test::Gate> m_gate;  // outlives the home, whose context waits for the work it holds
    FixtureHome m_home{FixtureHome::Contents::empty};
    int m_half = 0;
};

// Holds the home for the window below, which is made over it and goes before it (a base made first, let go last).
struct HomeRef {
    std::shared_ptr<TourHome> home;
};

// The main window as the program makes it, with the help window beside it; the home lives as long as the last
// window over it.
class TourWindow final : private HomeRef, public MainWindow {
public:
    explicit TourWindow(std::shared_ptr<TourHome> shared)
        : HomeRef{std::move(shared)},
          MainWindow(home->context()),
          m_help(home->context(), [this](AppContext& context) -> std::unique_ptr<QWidget> {
              return std::make_unique<HelpWindow>(context.preferences(), context.commands(), [this] { return this; });
          }) {}

    TourHome& tourHome() { return *home; }
    const std::shared_ptr<TourHome>& sharedHome() const { return home; }
    HelpWindowHost& help() { return m_help; }

private:
    HelpWindowHost m_help;
};

void click(QWidget* widget) {
    if (!widget) throw std::runtime_error("shot: nothing to click");
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void clickTab(MainWindow& window, Screen screen) {
    GlassSegmented* tabs = window.root().topBar()->tabs();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segments()[static_cast<size_t>(screen)].rect.center().toPoint());
}

GlassPillButton* pill(QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<GlassPillButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// The window's background work done and applied, and the tabs' highlight at rest on the screen shown.
void settle(MainWindow& window) {
    waitUntil(
        [&window] {
            for (const GlassSegmented* segmented : window.findChildren<GlassSegmented*>())
                for (const QVariantAnimation* slide : segmented->findChildren<QVariantAnimation*>())
                    if (slide->state() == QAbstractAnimation::Running) return false;
            const auto* chats = qobject_cast<const ChatsView*>(window.root().screen());
            return !window.insights().building() && !window.library().refreshing() && !window.library().scanning() &&
                   !(chats && chats->refreshing());
        },
        "the window's work");
}

std::unique_ptr<TourWindow> openWindow(std::shared_ptr<TourHome> home) {
    auto window = std::make_unique<TourWindow>(std::move(home));
    window->resize(kTourSize);
    window->show();
    waitUntil([&window] { return window->windowHandle() && window->windowHandle()->isExposed(); }, "the window");
    return window;
}

SheetHost& sheets(MainWindow& window) {
    return *window.root().sheets();
}

void closeSheet(MainWindow& window) {
    QWidget* content = sheets(window).content();
    if (GlassPillButton* close = content ? pill(content, QStringLiteral("Close")) : nullptr)
        click(close);
    else
        sheets(window).dismiss();
    waitUntil([&window] { return !sheets(window).isPresenting(); }, "the sheet to close");
}

DashboardView& dashboard(MainWindow& window) {
    auto* view = qobject_cast<DashboardView*>(window.root().screen());
    if (!view) throw std::runtime_error("shot: the Dashboard is not shown");
    return *view;
}

// The help window in front, as a picture on the backdrop.
std::unique_ptr<QWidget> helpPicture(TourWindow& window) {
    waitUntil(
        [&window] {
            QWidget* help = window.help().window();
            return help && help->isVisible() && help->windowHandle() && help->windowHandle()->isExposed();
        },
        "the help window");
    QWidget* help = window.help().window();
    for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
    return onBackdrop(help->grab());
}

std::unique_ptr<QWidget> walk(TourStep step) {
    auto window = openWindow(std::make_shared<TourHome>());
    TourHome& home = window->tourHome();
    test::TestDialogs& dialogs = *home.home().platform().dialogs;
    Navigator& navigator = window->navigator();
    waitUntil([&window] { return qobject_cast<WelcomeView*>(sheets(*window).content()); }, "the welcome");
    if (step == TourStep::welcome) return window;

    closeSheet(*window);
    waitUntil([&window] { return dashboard(*window).folderCard(); }, "the folder card");
    if (step == TourStep::chooseProjects) return window;

    dialogs.folderAnswers.push_back(qs(home.home().claudeFolder()));
    fs::create_directories(home.home().claudeFolder());
    click(dashboard(*window).folderCard()->actionButton());
    waitUntil([&window] { return window->library().problem().has_value(); }, "the refusal");
    if (step == TourStep::claudeRefused) return window;

    dialogs.folderAnswers.push_back(qs(home.home().projectsFolder()));
    click(dashboard(*window).folderCard()->actionButton());
    waitUntil(
        [&] {
            const Badge* badge = dashboard(*window).hero()->badge();
            return home.gate().entered() > home.half() && badge->isVisible() &&
                   badge->text().startsWith(QLatin1String("Reading "));
        },
        "the first scan half way");
    if (step == TourStep::firstScan) return window;
    if (step == TourStep::welcomeReading) {
        window->menu().welcome()->trigger();
        waitUntil([&window] { return qobject_cast<WelcomeView*>(sheets(*window).content()); }, "the welcome");
        return window;
    }

    home.gate().open();
    settle(*window);
    waitUntil([&window] { return dashboard(*window).body() == DashboardState::Body::numbers; }, "the numbers");
    if (step == TourStep::numbers) return window;

    window->menu().welcome()->trigger();
    waitUntil([&window] { return qobject_cast<WelcomeView*>(sheets(*window).content()); }, "the welcome");
    qobject_cast<WelcomeView*>(sheets(*window).content())->choosePlan(Plan::max5);
    settle(*window);
    if (step == TourStep::planChosen) return window;
    closeSheet(*window);

    // The advice names the findings of the last 30 days.
    dashboard(*window).setPeriod(Period::month);
    settle(*window);
    switch (step) {
        case TourStep::findingsF2:
            navigator.setFocusFinding(DashboardState::focusCode(Finding::Kind::redLineOverrun));
            navigator.setScreen(Screen::findings);
            settle(*window);
            return window;
        case TourStep::trend:
        case TourStep::chats:
        case TourStep::start:
        case TourStep::whatIf:
        case TourStep::sources: {
            const Screen screen = step == TourStep::trend    ? Screen::trend
                                  : step == TourStep::chats  ? Screen::chats
                                  : step == TourStep::start  ? Screen::startingWeight
                                  : step == TourStep::whatIf ? Screen::whatIf
                                                             : Screen::sources;
            clickTab(*window, screen);
            settle(*window);
            if (auto* whatIf = qobject_cast<WhatIfView*>(window->root().screen())) {
                // The replay starts once the choice has rested a moment, on the home's clock, which stands still.
                home.home().clock().advance(std::chrono::seconds(1));
                waitUntil([whatIf] { return !whatIf->busy() && whatIf->results() && whatIf->results()->isVisible(); },
                          "the replay");
            }
            return window;
        }
        case TourStep::chatFromMap: {
            const std::shared_ptr<const PeriodView> view = window->insights().periodView(Period::month);
            if (!view || view->mainChats.empty()) throw std::runtime_error("shot: no chats on the map");
            const auto costliest = std::max_element(
                view->mainChats.begin(), view->mainChats.end(),
                [](const ChatSummary& a, const ChatSummary& b) { return a.usd.value_or(0) < b.usd.value_or(0); });
            navigator.goToChat(QString::fromStdString(costliest->id));
            settle(*window);
            return window;
        }
        case TourStep::exportPdf: {
            QTemporaryDir folder;
            const QString pdf = folder.filePath(QStringLiteral("Plovik report.pdf"));
            dialogs.saveAnswers.push_back(SaveAnswer{pdf, SaveFormat::pdf});
            ExportReportButton* button = dashboard(*window).exportButton();
            bool ended = false;
            QObject::connect(button, &ExportReportButton::exportEnded, [&ended] { ended = true; });
            click(button);
            waitUntil([&ended] { return ended; }, "the export");
            return onBackdrop(pdfPage(pdf, 1));
        }
        default:
            break;
    }

    if (step == TourStep::nudgesPlan || step == TourStep::nudgesInstalled) {
        clickTab(*window, Screen::nudges);
        settle(*window);
        auto* nudges = qobject_cast<NudgesView*>(window->root().screen());
        dialogs.folderAnswers.push_back(qs(home.home().claudeFolder()));
        click(nudges->claudeButton());
        waitUntil([nudges] { return nudges->installButton()->isVisible(); }, "the install button");
        click(nudges->installButton());
        waitUntil([&window] { return qobject_cast<PlanSheet*>(sheets(*window).content()); }, "the plan sheet");
        if (step == TourStep::nudgesPlan) return window;
        click(qobject_cast<PlanSheet*>(sheets(*window).content())->confirmButton());
        waitUntil([nudges] { return nudges->hero()->badge()->text() == QLatin1String("Active"); }, "the install");
        settle(*window);
        return window;
    }
    if (step == TourStep::settings) {
        click(window->root().topBar()->gear());
        waitUntil([&window] { return sheets(*window).isPresenting(); }, "the settings");
        return window;
    }
    if (step == TourStep::helpF1) {
        // F1 is the shortcut of the menu's help item; a virtual display without a window manager activates no
        // window to take the key, so the item is chosen as the key would.
        window->menu().help()->trigger();
        return helpPicture(*window);
    }
    if (step == TourStep::helpPanel) {
        // The help button of the Dashboard's chat map.
        HelpButton* button = nullptr;
        for (HelpButton* candidate : dashboard(*window).chatMap()->findChildren<HelpButton*>()) button = candidate;
        click(button);
        return helpPicture(*window);
    }

    // Closed at its frame, then started again over the same home.
    const std::shared_ptr<TourHome> kept = window->sharedHome();
    window->close();
    settle(*window);
    window.reset();
    auto again = openWindow(kept);
    waitUntil([&again] { return qobject_cast<WelcomeView*>(sheets(*again).content()); }, "the welcome again");
    return again;
}

}  // namespace

std::unique_ptr<QWidget> tour(TourStep step) {
    return walk(step);
}

}  // namespace plovik::shots

#include "app/shell/RootView.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/models/Period.h"
#include "app/models/ScanNotification.h"
#include "app/models/ScheduledScans.h"
#include "app/platform/AppContext.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/shell/Screens.h"
#include "app/shell/SheetHost.h"
#include "app/shell/TopBar.h"
#include "app/shell/WindowNotices.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/ScreenPage.h"

#include <QFutureWatcher>
#include <QVBoxLayout>

namespace plovik {

namespace {

// Where the keyboard goes in a screen that comes in: its page, or the screen itself when it has none shown.
QWidget& pageOf(QWidget& screen) {
    for (ScreenPage* page : screen.findChildren<ScreenPage*>())
        if (page->isVisibleTo(&screen)) return *page;
    return screen;
}

}  // namespace

RootView::RootView(ScreenEnvironment& environment, QWidget* parent)
    : Backdrop(parent),
      m_environment(environment),
      m_topBar(new TopBar(environment.context, environment.navigator, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_topBar);
    m_notices = new WindowNotices(environment.context.preferences(), environment.insights, this);
    column->addWidget(m_notices);
    showScreen(environment.navigator.screen());

    m_sheets = new SheetHost(this);
    // A screen's own sheets (the Trend's add-marker sheet) go to the same host, one sheet at a time.
    m_environment.presentSheet = [this](std::unique_ptr<QWidget> content, std::function<void()> cancel) {
        return m_sheets->present({std::move(content), std::move(cancel)});
    };
    m_environment.dismissSheet = [this] { m_sheets->dismiss(); };
    for (const Navigator::Sheet which :
         {Navigator::Sheet::settings, Navigator::Sheet::plans, Navigator::Sheet::welcome})
        m_sheets->bind(environment.navigator, which, [this, which] { return makeSheet(which, m_environment); });
    m_scheduled = makeScheduledScans();

    Navigator& navigator = environment.navigator;
    connect(&navigator, &Navigator::screenChanged, this, [this](Screen screen) {
        if (screen == Screen::dashboard || screen == Screen::trend) m_environment.insights.reloadNudgeState();
        showScreen(screen);
    });
    CommandBus& commands = environment.context.commands();
    connect(&commands, &CommandBus::settingsRequested, &navigator, [&navigator] { navigator.setShowSettings(true); });
    connect(&commands, &CommandBus::welcomeRequested, &navigator, [&navigator] { navigator.setShowWelcome(true); });
    connect(&environment.library, &LibraryModel::dataVersionChanged, this, &RootView::requestRebuild);
    connect(&environment.insights, &InsightsModel::pricesVersionChanged, this, &RootView::requestRebuild);
}

RootView::~RootView() {
    m_environment.presentSheet = {};
    m_environment.dismissSheet = {};
}

ScheduledScans* RootView::makeScheduledScans() {
    ScreenEnvironment& env = m_environment;
    ScheduledScans::Steps steps;
    steps.scan = [this, &env](ScheduledScans::Done done) {
        // Finished also when the scan was dropped, and cancelled when the library goes first.
        auto* watcher = new QFutureWatcher<void>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            done();
        });
        watcher->setFuture(env.library.scan());
    };
    steps.rebuild = [&env](ScheduledScans::Done done) {
        env.insights.rebuild(env.library.store(), env.library.dataVersion(), std::move(done));
    };
    steps.notify = [&env](ScheduledScans::Done done) {
        // The week as the rebuild just before worked it out on the pool: no pass over the replies here.
        const std::shared_ptr<const PeriodView> week = env.insights.periodView(Period::week);
        ScanNotification::post(week ? std::optional<PeriodSummary>(week->comparison.current) : std::nullopt,
                               env.insights.moneyForPeriod(Period::week), env.context.notifier());
        done();
    };
    return new ScheduledScans(env.context.clock(), env.context.preferences(), std::move(steps), this);
}

void RootView::showEvent(QShowEvent* event) {
    Backdrop::showEvent(event);
    if (!m_started) start();
}

void RootView::start() {
    m_started = true;
    rebuild();
    m_scheduled->start();
}

void RootView::stop() {
    m_scheduled->stop();
}

void RootView::showScreen(Screen screen) {
    std::unique_ptr<QWidget> made = makeScreen(screen, m_environment);
    auto* column = static_cast<QVBoxLayout*>(layout());
    QWidget* const leaving = m_screen;
    m_screen = made.release();
    column->addWidget(m_screen, 1);
    m_screen->show();
    if (leaving) {
        // Focus inside the screen that goes moves into the new one (its page, whose keys scroll it and from which Tab
        // goes on into the screen), before hiding the old one would pass it to the window's next control as if by Tab.
        FocusRing::handOver(*leaving, pageOf(*m_screen));
        column->removeWidget(leaving);
        leaving->hide();
        // Later, not now: the switch may come from a click inside the screen it replaces.
        leaving->deleteLater();
    }
    // Sheets and their scrim stay above the screens.
    if (m_sheets) m_sheets->raise();
}

void RootView::requestRebuild() {
    if (!m_started || m_rebuildQueued) return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            rebuild();
        },
        Qt::QueuedConnection);
}

void RootView::rebuild() {
    const std::pair key{m_environment.library.dataVersion(), m_environment.insights.pricesVersion()};
    if (m_rebuiltKey == key) return;
    m_rebuiltKey = key;
    m_environment.insights.rebuild(m_environment.library.store(), key.first);
}

}  // namespace plovik

/*
 * Builds screenshots that show the keyboard focus ring on controls across the app. `focused` shows
 * each small scene, makes it the active window, clears the focus the window gave itself, applies a
 * keyboard-style focus and grabs the result, warning when the focused control shows no ring.
 * keyboardFocusShot stacks six such pictures under titles on one backdrop.
 * keyboardFocusScrolledShot instead builds a whole main window on the Findings screen, scrolls it
 * to the bottom and tabs from the gear into the page.
 */
#include "tests/app/shots/KeyboardFocusShots.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/dashboard/ChatMapPanel.h"
#include "app/screens/help/HelpPage.h"
#include "app/screens/help/HelpWindow.h"
#include "app/screens/help/WelcomeView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/TopBar.h"
#include "app/widgets/Backdrop.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/SectionLabel.h"
#include "tests/app/shots/DashboardShots.h"
#include "tests/app/shots/HelpShots.h"
#include "tests/app/shots/ShotHomes.h"
#include "tests/app/shots/WelcomeShots.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace plovik::shots {

namespace {

// Every scene shares this width so that the stacked pictures line up.
constexpr int kWidth = 1180;

// The picture of `scene` once `focus` has given the keyboard to its control, the scene shown and active.
QPixmap focused(QWidget& scene, const std::function<void()>& focus) {
    scene.show();
    QApplication::setActiveWindow(&scene);
    // Focus given to a window that is not active yet shows no ring when the window comes forward.
    const QDeadlineTimer deadline(5000);
    while (!scene.isActiveWindow() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The window gave its first control focus as it came forward, which a focus from the keyboard would not replace.
    if (QWidget* first = QApplication::focusWidget()) first->clearFocus();
    focus();
    // Lets the focus change and the ring's repaint be processed before the grab.
    QApplication::processEvents();
    const QWidget* control = QApplication::focusWidget();
    // A missing ring only produces a warning; the picture is still returned.
    if (!control || !FocusRing::shown(*control)) qWarning("keyboard-focus: a control shows no ring");
    return scene.grab();
}

void press(QWidget& control, Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) {
        // Only key presses are sent, with no releases, and each goes straight to the control.
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&control, &down);
    }
}

QPixmap topBar(AppContext& context, bool gear) {
    Backdrop scene;
    scene.resize(kWidth, TopBar::kHeight);
    Navigator navigator(context.preferences());
    auto* layout = new QVBoxLayout(&scene);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new TopBar(context, navigator, &scene);
    layout->addWidget(bar);
    // Focus is given with TabFocusReason, as a keyboard focus would be.
    return focused(scene, [bar, gear] { (gear ? bar->gear() : bar->brand())->setFocus(Qt::TabFocusReason); });
}

QPixmap chatsHeader() {
    Backdrop scene;
    scene.resize(kWidth, 56);
    auto* layout = new QVBoxLayout(&scene);
    layout->setContentsMargins(28, 8, 28, 8);
    auto* header = new ChatsHeader(&scene);
    header->set({ChatsSort::SortKey::last, false}, Plan::max5);
    layout->addWidget(header);
    return focused(scene, [header] {
        header->setFocus(Qt::TabFocusReason);
        // Home moves to the first column title, then Right is pressed once for each SortKey step
        // up to usd, which the gallery title counts as five.
        press(*header, Qt::Key_Home);
        press(*header, Qt::Key_Right, static_cast<int>(ChatsSort::SortKey::usd));
    });
}

QPixmap chatMapDot(AppContext& context) {
    const std::unique_ptr<QWidget> scene = chatMap(context, ChatMapShot::plain);
    scene->resize(kWidth, 440);
    auto* panel = scene->findChild<ChatMapPanel*>();
    return focused(*scene, [panel] {
        panel->chart()->setFocus(Qt::TabFocusReason);
        // End moves to the dot the gallery title names, which is the longest chat's.
        press(*panel->chart(), Qt::Key_End);
    });
}

QPixmap helpPage(AppContext& context) {
    const std::unique_ptr<QWidget> scene = helpWindowShot(context, QStringLiteral("dashboard"));
    scene->resize(kWidth, 320);
    auto* window = scene->findChild<HelpWindow*>();
    // The scroll area takes the focus, because the page text is what the keys scroll.
    return focused(*scene, [window] { window->page()->scrollArea()->setFocus(Qt::TabFocusReason); });
}

// The welcome sheet's bottom bar.
QPixmap showAtLaunch() {
    const std::unique_ptr<QWidget> scene = welcome(WelcomeShot::ready);
    scene->resize(kWidth, 760);
    auto* view = scene->findChild<WelcomeView*>();
    const QPixmap whole = focused(*scene, [view] { view->showAtLaunch()->setFocus(Qt::TabFocusReason); });
    // The bar is found by its object name inside the view.
    const QWidget* bar = view->findChild<QWidget*>(QStringLiteral("bottomBar"));
    // Widget coordinates are scaled by the pixmap's device pixel ratio to cut the right pixels: at
    // ratio 2, a bar at (0, 700) sized 1180×60 becomes the pixel rect at (0, 1400) sized 2360×120.
    const qreal ratio = whole.devicePixelRatio();
    const QRect area(bar->mapTo(scene.get(), QPoint(0, 0)), bar->size());
    return whole.copy(QRect(area.topLeft() * ratio, area.size() * ratio));
}

}  // namespace

std::unique_ptr<QWidget> keyboardFocusScrolledShot(AppContext& context) {
    // The returned pointer owns the main window, so it stays shown for the photo.
    auto window = std::make_unique<MainWindow>(context);
    MainWindow* main = window.get();
    main->navigator().setScreen(Screen::findings);
    main->resize(1480, 900);
    main->show();
    QApplication::setActiveWindow(main);
    const auto page = [main] { return main->root().screen()->findChild<ScreenPage*>(); };
    // Waits until the window is active, the insights are no longer building and the page can
    // scroll, because only then is there a bottom to scroll to.
    waitUntil(
        [main, page] {
            return main->isActiveWindow() && !main->insights().building() && page() &&
                   page()->verticalScrollBar()->maximum() > 0;
        },
        "the findings page");
    // The page is scrolled to its end before tabbing, so the shot shows focus inside a scrolled
    // page.
    page()->verticalScrollBar()->setValue(page()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    // From the gear, past the top bar's last controls, into the page.
    main->root().topBar()->gear()->setFocus(Qt::TabFocusReason);
    // Presses Tab at most four times from the gear, stopping as soon as focus lands inside the
    // page's content widget; each press goes to whichever control holds focus at that moment.
    for (int i = 0; i < 4 && !page()->widget()->isAncestorOf(QApplication::focusWidget()); ++i)
        press(*QApplication::focusWidget(), Qt::Key_Tab);
    const QWidget* control = QApplication::focusWidget();
    // The three conditions are checked together; a failure only produces a warning, and the window
    // is still returned.
    if (!control || !FocusRing::shown(*control) || !page()->widget()->isAncestorOf(control))
        qWarning("keyboard-focus-scrolled: Tab from the top bar reached no control of the page with a ring");
    return window;
}

std::unique_ptr<QWidget> keyboardFocusShot(AppContext& context) {
    auto gallery = std::make_unique<Backdrop>();
    gallery->setWindowTitle(QStringLiteral("Keyboard focus"));
    auto* column = new QVBoxLayout(gallery.get());
    column->setContentsMargins(28, 20, 28, 20);
    column->setSpacing(8);
    // Each picture is taken in turn as the array is built, so the scenes are shown one after
    // another, and each is destroyed before the next one is made.
    const std::pair<QString, QPixmap> pictures[] = {
        {QStringLiteral("The brand, which opens the app menu"), topBar(context, false)},
        {QStringLiteral("The settings gear"), topBar(context, true)},
        {QStringLiteral("The chats' column titles, after Home and five times \u2192"), chatsHeader()},
        {QStringLiteral("The chat map, after End: the dot of the longest chat, named under the chart"),
         chatMapDot(context)},
        {QStringLiteral("The help page, whose text the keys scroll"), helpPage(context)},
        {QStringLiteral("Show at launch, at the foot of the welcome sheet"), showAtLaunch()},
    };
    for (const auto& [title, picture] : pictures) {
        // Each picture gets a mint section title above it.
        column->addWidget(new SectionLabel(title, Palette::accentMint, gallery.get()));
        auto* shown = new QLabel(gallery.get());
        shown->setPixmap(picture);
        column->addWidget(shown);
    }
    // The stretch keeps the pictures packed at the top.
    column->addStretch(1);
    return gallery;
}

}  // namespace plovik::shots

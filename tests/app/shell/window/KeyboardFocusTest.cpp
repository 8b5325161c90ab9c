#include "app/charts/ChartWidget.h"
#include "app/models/Navigator.h"
#include "app/screens/chats/ChatDetailView.h"
#include "app/screens/chats/ChatsTableModel.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/dashboard/ChatMapPanel.h"
#include "app/screens/help/WelcomeView.h"
#include "app/shell/AppMenu.h"
#include "app/shell/SheetHost.h"
#include "app/shell/TopBar.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/ScreenPage.h"
#include "tests/app/shell/window/WindowTestSupport.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FocusProbe.h"

#include <QCheckBox>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace plovik {
namespace {

using test::FixtureHome;

// Escape where the keyboard is.
void pressEscape(QWidget& window) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_Escape);
}

// The full fixture home's window, shown, active and settled on `screen`.
struct ShownWindow {
    explicit ShownWindow(FixtureHome& home, Screen screen = Screen::dashboard) {
        test::noScanOnOpen(home);
        window = std::make_unique<MainWindow>(home.context());
        window->resize(1500, 950);
        window->show();
        QApplication::setActiveWindow(window.get());
        ok = QTest::qWaitForWindowActive(window.get()) && test::settle(*window);
        go(screen);
    }
    ~ShownWindow() { test::settle(*window); }

    void go(Screen screen) {
        window->navigator().setScreen(screen);
        ok = ok && test::settle(*window);
    }
    ChatsView* chats() const { return qobject_cast<ChatsView*>(window->root().screen()); }
    TopBar& bar() const { return *window->root().topBar(); }
    // Whether the keyboard is in `place`, showing no ring.
    bool quietlyIn(const QWidget* place) const {
        const QWidget* focus = QApplication::focusWidget();
        return focus && place && (focus == place || place->isAncestorOf(focus)) && !FocusRing::shown(*focus);
    }

    std::unique_ptr<MainWindow> window;
    bool ok = false;
};

// Whether `widget` shows in every scroll area it lies in: all of it, or as much of it as the area can show.
bool inView(const QWidget& widget) {
    for (const QWidget* at = widget.parentWidget(); at; at = at->parentWidget()) {
        const auto* area = qobject_cast<const QScrollArea*>(at);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(&widget)) continue;
        const QRect view = area->viewport()->rect();
        const QRect rect(widget.mapTo(area->viewport(), QPoint(0, 0)), widget.size());
        const bool fits = rect.height() <= view.height() && rect.width() <= view.width();
        if (fits ? !view.contains(rect) : !view.intersects(rect)) return false;
    }
    return true;
}

}  // namespace

// The keyboard over the real main window and the fixture's numbers.
class KeyboardFocusTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FixtureHome> m_home;

private slots:
    void initTestCase() { m_home = std::make_unique<FixtureHome>(); }
    void cleanupTestCase() { m_home.reset(); }

    // Going once round each screen, a chat's page and each sheet with Tab, every stop shows the focus ring (or a text
    // field's caret), a sheet's Tab stays in the sheet, and the stops include the brand, the gear, the chats' column
    // titles, the chat map's dots and "Show at launch".
    void everyTabStopShowsTheRing() {
        ShownWindow shown(*m_home);
        QVERIFY(shown.ok);
        TopBar& bar = shown.bar();
        struct Place {
            const char* name;
            std::function<void()> open;
            std::function<std::vector<const QWidget*>()> reached;  // controls that Tab must reach there
        };
        const auto onScreen = [&shown](Screen screen) { return [&shown, screen] { shown.go(screen); }; };
        const std::vector<Place> places = {
            {"Dashboard",
             [&] {
                 shown.go(Screen::dashboard);
                 // The panels show a few turns after the numbers.
                 QTRY_VERIFY(shown.window->root().screen()->findChild<ChatMapPanel*>()->isVisible());
             },
             [&] {
                 const auto* map = shown.window->root().screen()->findChild<ChatMapPanel*>();
                 return std::vector<const QWidget*>{map ? map->chart() : nullptr};
             }},
            {"Findings", onScreen(Screen::findings), {}},
            {"Trend", onScreen(Screen::trend), {}},
            {"Chats", onScreen(Screen::chats),
             [&] { return std::vector<const QWidget*>{shown.chats() ? shown.chats()->header() : nullptr}; }},
            {"a chat's page",
             [&] {
                 shown.go(Screen::chats);
                 shown.window->navigator().goToChat(
                     QString::fromStdString(shown.window->insights().chats()->front().id));
                 QVERIFY(test::settle(*shown.window));
                 QTRY_VERIFY(shown.chats()->chatPage() && shown.chats()->chatPage()->detail());
             },
             [&] { return std::vector<const QWidget*>{shown.chats()->chatPage()->backButton()}; }},
            {"Start", onScreen(Screen::startingWeight), {}},
            {"What-if", onScreen(Screen::whatIf), {}},
            {"Nudges", onScreen(Screen::nudges), {}},
            {"Sources", onScreen(Screen::sources), {}},
        };
        QStringList faults;
        for (const Place& place : places) {
            place.open();
            QVERIFY(shown.ok);
            shown.window->root().setFocus(Qt::OtherFocusReason);
            const std::vector<test::TabStop> stops = test::tabStops(*shown.window);
            for (const test::TabStop& stop : stops)
                if (!stop.showsFocus)
                    faults << QStringLiteral("%1: no ring on %2")
                                  .arg(QString::fromLatin1(place.name), test::describe(stop.widget));
            std::vector<const QWidget*> reached = {bar.brand(), bar.gear()};
            if (place.reached)
                for (const QWidget* control : place.reached()) reached.push_back(control);
            for (const QWidget* control : reached)
                if (!control || !test::reaches(stops, control))
                    faults << QStringLiteral("%1: Tab never reaches %2")
                                  .arg(QString::fromLatin1(place.name), test::describe(control));
        }

        // The sheets: Tab goes round their own controls.
        const struct {
            const char* name;
            Navigator::Sheet sheet;
        } sheets[] = {{"the welcome sheet", Navigator::Sheet::welcome},
                      {"the settings", Navigator::Sheet::settings},
                      {"compare plans", Navigator::Sheet::plans}};
        for (const auto& [name, which] : sheets) {
            shown.window->navigator().setShows(which, true);
            QVERIFY(test::settle(*shown.window));
            const QWidget* sheet = shown.window->root().sheets()->content();
            QVERIFY(sheet);
            const std::vector<test::TabStop> stops = test::tabStops(*shown.window);
            for (const test::TabStop& stop : stops) {
                if (!stop.showsFocus)
                    faults << QStringLiteral("%1: no ring on %2")
                                  .arg(QString::fromLatin1(name), test::describe(stop.widget));
                if (!sheet->isAncestorOf(stop.widget))
                    faults << QStringLiteral("%1: Tab left for %2")
                                  .arg(QString::fromLatin1(name), test::describe(stop.widget));
            }
            if (const auto* welcome = qobject_cast<const WelcomeView*>(sheet);
                welcome && !test::reaches(stops, welcome->showAtLaunch()))
                faults << QStringLiteral("the welcome sheet: Tab never reaches \"Show at launch\"");
            pressEscape(*shown.window);
            QVERIFY(!shown.window->root().sheets()->isPresenting());
        }
        for (const QString& fault : faults) qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
    }

    // With a page scrolled to its end, Tab from the top bar lands on the page's first control, above the view: the
    // page scrolls to show it. So it does for every stop of a round, wherever the stop lies.
    void aControlThatTakesTheKeyboardIsScrolledIntoView() {
        ShownWindow shown(*m_home);
        QVERIFY(shown.ok);
        const struct {
            Screen screen;
            int width;
        } places[] = {{Screen::findings, 1480}, {Screen::dashboard, 1000}};
        QStringList faults;
        for (const auto& [screen, width] : places) {
            shown.window->resize(width, 950);
            shown.go(screen);
            auto* page = shown.window->root().screen()->findChild<ScreenPage*>();
            QVERIFY(page);
            QScrollBar* bar = page->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            bar->setValue(bar->maximum());
            shown.bar().gear()->setFocus(Qt::TabFocusReason);
            // Once round, each stop looked at as Tab lands on it.
            int onThePage = 0;
            test::tabStops(*shown.window, 400, [&](QWidget& stop) {
                if (page->widget()->isAncestorOf(&stop)) ++onThePage;
                if (!inView(stop))
                    faults << QStringLiteral("at %1 px: %2 out of view").arg(width).arg(test::describe(&stop));
            });
            QVERIFY(onThePage > 0);
        }
        for (const QString& fault : faults) qWarning("%s", qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(faults.size())));
    }

    // Return on the brand opens the app menu, and closing it gives the keyboard back to the brand; Space on the gear
    // opens the settings, and closing them gives the keyboard back to the gear with its ring.
    void theBrandAndTheGearActFromTheKeyboard() {
        ShownWindow shown(*m_home);
        QVERIFY(shown.ok);
        TopBar& bar = shown.bar();
        shown.window->root().setFocus(Qt::OtherFocusReason);
        const std::vector<test::TabStop> stops = test::tabStops(*shown.window);
        QVERIFY(test::reaches(stops, bar.brand()) && test::reaches(stops, bar.gear()));
        bar.brand()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar.brand(), Qt::Key_Return);
        QMenu* menu = shown.window->menu().menu();
        QTRY_VERIFY(menu->isVisible());
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(!menu->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), bar.brand());
        QVERIFY(FocusRing::shown(*bar.brand()));

        bar.gear()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(bar.gear(), Qt::Key_Space);
        SheetHost& sheets = *shown.window->root().sheets();
        QVERIFY(sheets.isPresenting());
        pressEscape(*shown.window);
        QVERIFY(!sheets.isPresenting());
        QCOMPARE(QApplication::focusWidget(), bar.gear());
        QVERIFY(FocusRing::shown(*bar.gear()));
    }

    // A page that the program puts in place of another takes the keyboard with it: after a click no ring shows, and
    // the keyboard is never left on a control of the page that went (Qt would pass it on as if Tab had been pressed).
    void aPageThatComesInTakesTheKeyboard() {
        ShownWindow shown(*m_home, Screen::chats);
        QVERIFY(shown.ok);
        ChatsView* chats = shown.chats();
        QVERIFY(chats);
        QTRY_VERIFY(chats->model()->rowCount() > 1);
        // The row's middle is scrolled into the page's view first: a click gives the keyboard only to a control
        // that shows under it, and the table is taller than the page (making the table visible may leave its first
        // rows above the view).
        const auto clickRow = [&](int row) {
            QListView* table = chats->table();
            const QPoint middle = table->visualRect(chats->model()->index(row, 0)).center();
            const QPoint inPage = table->viewport()->mapTo(chats->page()->widget(), middle);
            chats->page()->ensureVisible(inPage.x(), inPage.y());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, middle);
        };

        // A click on a row opens the chat: the page under the click had the keyboard.
        clickRow(0);
        QTRY_VERIFY(chats->chatPage());
        QVERIFY(test::settle(*shown.window));
        QVERIFY2(shown.quietlyIn(chats->chatPage()), qPrintable(test::describe(QApplication::focusWidget())));

        // A click on the way back.
        QTest::mouseClick(chats->chatPage()->backButton(), Qt::LeftButton);
        QTRY_VERIFY(!chats->chatPage());
        QVERIFY2(shown.quietlyIn(chats->page()), qPrintable(test::describe(QApplication::focusWidget())));

        // Return on a row from the keyboard: the keyboard goes into the chat's page, not on from the hidden rows.
        chats->table()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chats->table(), Qt::Key_Return);
        QTRY_VERIFY(chats->chatPage());
        QVERIFY2(shown.quietlyIn(chats->chatPage()), qPrintable(test::describe(QApplication::focusWidget())));
        shown.window->navigator().setOpenChat(std::nullopt);
        QVERIFY(test::settle(*shown.window));

        // A click on the page and then on a tab of the top bar: the new screen takes the keyboard.
        QTest::mouseClick(chats->page()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        const GlassSegmented::Segment tab = shown.bar().tabs()->segments()[static_cast<size_t>(Screen::dashboard)];
        QTest::mouseClick(shown.bar().tabs(), Qt::LeftButton, {}, tab.rect.center().toPoint());
        QVERIFY(test::settle(*shown.window));
        QVERIFY2(shown.quietlyIn(shown.window->root().screen()),
                 qPrintable(test::describe(QApplication::focusWidget())));
    }
};

PLOVIK_APP_TEST(KeyboardFocusTest);

}  // namespace plovik

#include "KeyboardFocusTest.moc"

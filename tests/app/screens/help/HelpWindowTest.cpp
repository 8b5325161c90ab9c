/*
 * Tests the help window, which keeps no topic of its own but follows the help-page preference.
 * Whatever writes that preference, the window rebuilds its page, moves the sidebar highlight and
 * updates the previous and next buttons. The helpers read and write that preference, look up
 * sidebar rows and buttons by id or title, and TestWindow builds a shown window over the test
 * topics. Each test starts from an empty fixture home. It drives the window through the sidebar,
 * links, buttons, shortcuts, search or a help button elsewhere, and checks both the stored page
 * and what the window shows.
 */
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/help/HelpPage.h"
#include "app/screens/help/HelpSidebar.h"
#include "app/screens/help/HelpWindow.h"
#include "app/shell/HelpWindowHost.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/screens/help/HelpTestTopics.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/FocusProbe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

namespace plovik {

namespace {

// The page id the window is meant to show, read from the preferences rather than from the window.
QString page(const AppContext& context) {
    return context.preferences().text(PreferenceKeys::helpPage);
}

// Writing the preference is enough to move an open window; nothing here calls the window itself.
void setPage(AppContext& context, const QString& id) {
    context.preferences().set(PreferenceKeys::helpPage, PreferenceValue::text(id));
}

// The ids of the topic rows the sidebar lists, in order.
QStringList listedIds(const HelpSidebar& sidebar) {
    QStringList ids;
    for (int i = 0; i < sidebar.list()->count(); ++i) {
        const QString id = sidebar.list()->item(i)->data(Qt::UserRole).toString();
        // Rows without an id, such as a group's title, are skipped, so the list holds topics only.
        if (!id.isEmpty()) ids << id;
    }
    return ids;
}

// Returns the first row whose id matches, or nullptr when the id is absent or filtered out.
QListWidgetItem* rowOf(const HelpSidebar& sidebar, const QString& id) {
    for (int i = 0; i < sidebar.list()->count(); ++i)
        if (sidebar.list()->item(i)->data(Qt::UserRole).toString() == id) return sidebar.list()->item(i);
    return nullptr;
}

// Returns the first button anywhere under the widget whose text matches exactly, or nullptr; the
// tests check the result before using it.
QAbstractButton* buttonTitled(const QWidget& widget, const QString& text) {
    for (QAbstractButton* button : widget.findChildren<QAbstractButton*>())
        if (button->text() == text) return button;
    return nullptr;
}

// A help window over the test topics, shown at a fixed size so that its layout and focus exist.
// The lambda hands the window the main window it may raise, or nullptr when a test passes none.
struct TestWindow {
    explicit TestWindow(AppContext& context, QWidget* mainWindow = nullptr)
        : window(
              context.preferences(), context.commands(), [mainWindow] { return mainWindow; }, test::helpTestGroups()) {
        window.resize(1000, 760);
        window.show();
    }
    HelpWindow window;
};

}  // namespace

class HelpWindowTest : public QObject {
    Q_OBJECT

private slots:
    void followsTheStoredPageWhoeverWritesIt() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        TestWindow shown(context);
        HelpWindow& window = shown.window;
        // With nothing stored the window falls back to welcome, the first topic. Previous is
        // therefore off with no tooltip, and next names Dashboard.
        QCOMPARE(window.page()->topicId(), QStringLiteral("welcome"));  // nothing stored yet
        QCOMPARE(window.sidebar()->highlighted(), QStringLiteral("welcome"));
        QVERIFY(!window.previousButton()->isEnabled());
        QCOMPARE(window.previousButton()->toolTip(), QString());
        QCOMPARE(window.nextButton()->toolTip(), TextLabels::toolTip(QStringLiteral("Next: Dashboard (Ctrl+])")));

        // A QPointer turns null when its object is deleted. Its going null after the write shows
        // the window built a new page rather than refilling the old one.
        QPointer<HelpPage> before = window.page();
        setPage(context, QStringLiteral("findings"));
        QVERIFY(!before);  // a new page for the new topic
        QCOMPARE(window.page()->topicId(), QStringLiteral("findings"));
        QCOMPARE(window.sidebar()->highlighted(), QStringLiteral("findings"));
        QCOMPARE(window.previousButton()->toolTip(),
                 TextLabels::toolTip(QStringLiteral("Previous: Dashboard (Ctrl+[)")));
        QCOMPARE(window.nextButton()->toolTip(), TextLabels::toolTip(QStringLiteral("Next: Chat Map (Ctrl+])")));

        // An id that names no topic: the welcome page, no row, no previous, the first topic next.
        setPage(context, QStringLiteral("gone"));
        QCOMPARE(window.page()->topicId(), QStringLiteral("welcome"));
        QCOMPARE(window.sidebar()->highlighted(), QString());
        QVERIFY(!window.previousButton()->isEnabled());
        QVERIFY(window.nextButton()->isEnabled());
        // From the unknown id, next goes to the first topic, and the click writes "welcome" to the
        // preferences like any other step.
        window.nextButton()->click();
        QCOMPARE(page(context), QStringLiteral("welcome"));
        QCOMPARE(window.sidebar()->highlighted(), QStringLiteral("welcome"));

        // Clearing the selection writes nothing and keeps the row.
        window.sidebar()->list()->clearSelection();
        QCOMPARE(page(context), QStringLiteral("welcome"));
        QCOMPARE(window.sidebar()->highlighted(), QStringLiteral("welcome"));
    }

    // The sidebar's rows, the welcome entry, the "See also" links and the page (whose text the keys scroll) show the
    // focus ring from the keyboard and none from a click, and so does every stop of Tab; Return follows a link.
    void theKeyboardIsShownAndFollowsALink() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        TestWindow shown(context);
        HelpWindow& window = shown.window;
        // Key events reach only the active window, so the focus checks wait until this one is
        // active.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QAbstractButton* link = buttonTitled(*window.page(), QStringLiteral("Dashboard"));
        QVERIFY(link);
        const std::vector<QWidget*> controls = {window.sidebar()->list(), window.sidebar()->welcomeEntry(), link,
                                                window.page()->scrollArea()};
        // Each control must add a visible ring when it is focused from the keyboard, and change no
        // pixels when it is focused by a click.
        for (QWidget* control : controls) {
            const test::FocusLook look = test::focusLook(*control);
            QVERIFY2(look.ringAdded > 40, control->metaObject()->className());
            QCOMPARE(look.changedByClick, 0);
        }
        // Once round the window with Tab: every stop shows the ring, or the search field's caret.
        window.sidebar()->list()->setFocus(Qt::TabFocusReason);
        const std::vector<test::TabStop> stops = test::tabStops(window);
        QVERIFY(test::reaches(stops, window.page()->scrollArea()));
        for (const test::TabStop& stop : stops) QVERIFY2(stop.showsFocus, qPrintable(test::describe(stop.widget)));

        // The link follows on Return only while it has keyboard focus. The page change may land
        // after the key event, hence the retrying compare.
        link->setFocus(Qt::TabFocusReason);
        QTest::keyClick(link, Qt::Key_Return);
        QTRY_COMPARE(page(context), QStringLiteral("dashboard"));
    }

    void aHelpButtonElsewhereSwitchesTheOpenWindow() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        // The host makes its window through this factory, so the window it shows holds the test
        // topics. The HelpWindow is then found as a child of the host's window.
        HelpWindowHost host(context, [](AppContext& made) -> std::unique_ptr<QWidget> {
            return std::make_unique<HelpWindow>(
                made.preferences(), made.commands(), [] { return nullptr; }, test::helpTestGroups());
        });
        context.commands().openHelp(QStringLiteral("dashboard"));
        auto* window = host.window()->findChild<HelpWindow*>();
        QVERIFY(window);
        QCOMPARE(window->page()->topicId(), QStringLiteral("dashboard"));
        QCOMPARE(host.window()->minimumSize(), QSize(760, 480));

        // The help button asks for privacy through the command bus. The same HelpWindow object
        // must take that request; no new window is made.
        HelpButton button(QStringLiteral("privacy"), false, context.preferences(), context.commands());
        button.click();
        QCOMPARE(host.window()->findChild<HelpWindow*>(), window);
        QCOMPARE(window->page()->topicId(), QStringLiteral("privacy"));
        QCOMPARE(window->sidebar()->highlighted(), QStringLiteral("privacy"));
        QVERIFY(!window->nextButton()->isEnabled());  // the last topic
    }

    void shortcutsStepThroughTheListWithoutWrapping() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        // Stored before the window is built, so the window opens on chatMap.
        setPage(context, QStringLiteral("chatMap"));
        TestWindow shown(context);
        HelpWindow& window = shown.window;
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_BracketRight, Qt::ControlModifier);
        QCOMPARE(page(context), QStringLiteral("privacy"));
        QTest::keyClick(&window, Qt::Key_BracketRight, Qt::ControlModifier);  // the last: nothing happens
        QCOMPARE(page(context), QStringLiteral("privacy"));
        QCOMPARE(window.page()->topicId(), QStringLiteral("privacy"));
        // Two steps back from privacy: first chatMap, then findings.
        QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);
        QCOMPARE(page(context), QStringLiteral("findings"));

        // The open window follows this write too, so the next shortcut starts from welcome.
        setPage(context, QStringLiteral("welcome"));
        QTest::keyClick(&window, Qt::Key_BracketLeft, Qt::ControlModifier);  // the first: nothing either
        QCOMPARE(page(context), QStringLiteral("welcome"));
    }

    void searchFiltersTheSidebarAndNeverChangesThePage() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        setPage(context, QStringLiteral("dashboard"));
        TestWindow shown(context);
        HelpSidebar& sidebar = *shown.window.sidebar();
        const QStringList all{QStringLiteral("welcome"), QStringLiteral("dashboard"), QStringLiteral("findings"),
                              QStringLiteral("chatMap"), QStringLiteral("privacy")};
        QCOMPARE(listedIds(sidebar), all);
        QVERIFY(sidebar.welcomeEntry()->isVisible());
        QCOMPARE(sidebar.welcomeEntry()->toolTip(), QStringLiteral("Open the welcome and quick start again"));
        QCOMPARE(sidebar.searchField()->placeholderText(), QStringLiteral("Search Help"));

        // The leading space and the capital still match "zeppelin", so the search is trimmed and
        // ignores case.
        QTest::keyClicks(sidebar.searchField(), QStringLiteral(" Zeppelin"));
        QCOMPARE(listedIds(sidebar), QStringList{QStringLiteral("findings")});
        QCOMPARE(sidebar.list()->count(), 2);  // its group's title and its row
        QVERIFY(!sidebar.welcomeEntry()->isVisible());
        QCOMPARE(shown.window.page()->topicId(), QStringLiteral("dashboard"));
        // The dashboard page stays open although its row is hidden, so nothing is highlighted
        // while the filter holds.
        QCOMPARE(sidebar.highlighted(), QString());  // the page's row is filtered out

        // A row clicked in the filtered list is kept when the search is cleared.
        QListWidgetItem* findings = rowOf(sidebar, QStringLiteral("findings"));
        // A real mouse click at the row's centre, so the selection goes through the list as a
        // user's click would.
        QTest::mouseClick(sidebar.list()->viewport(), Qt::LeftButton, {},
                          sidebar.list()->visualItemRect(findings).center());
        QCOMPARE(page(context), QStringLiteral("findings"));
        sidebar.searchField()->clear();
        QCOMPARE(listedIds(sidebar), all);
        QCOMPARE(sidebar.highlighted(), QStringLiteral("findings"));
        QCOMPARE(shown.window.page()->topicId(), QStringLiteral("findings"));

        // A text that matches no topic empties the list entirely, group titles included, and shows
        // the label in its place.
        sidebar.searchField()->setText(QStringLiteral("nothing of the kind"));
        QCOMPARE(sidebar.list()->count(), 0);
        QVERIFY(sidebar.noTopicsLabel()->isVisible());
        QCOMPARE(sidebar.noTopicsLabel()->text(), QStringLiteral("No topics found"));
        // Whitespace alone lists every topic again, yet the welcome entry stays hidden. The entry
        // goes with any non-empty text, while the filter ignores whitespace.
        sidebar.searchField()->setText(QStringLiteral(" "));
        QCOMPARE(listedIds(sidebar), all);
        QVERIFY(!sidebar.noTopicsLabel()->isVisible());
        QVERIFY(!sidebar.welcomeEntry()->isVisible());
        QCOMPARE(page(context), QStringLiteral("findings"));
    }

    void seeAlsoLinkChangesThePageAndTheSelection() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        TestWindow shown(context);
        // The welcome page shows a link titled with the dashboard topic's title. Clicking it moves
        // the page, the stored id and the highlight together.
        QAbstractButton* link = buttonTitled(*shown.window.page(), QStringLiteral("Dashboard"));
        QVERIFY(link);
        link->click();
        QTRY_COMPARE(shown.window.page()->topicId(), QStringLiteral("dashboard"));
        QCOMPARE(page(context), QStringLiteral("dashboard"));
        QCOMPARE(shown.window.sidebar()->highlighted(), QStringLiteral("dashboard"));
    }

    // Every shipped page, in one column and in two, then the window closed: the step buttons' glows, moved as pages
    // come and go, are still deleted once.
    void stepsThroughEveryShippedPage() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        for (const int width : {1000, 1400}) {
            // Built without test groups, the window shows the topics from HelpTopic::all(), and
            // each round starts on the first of them.
            setPage(context, HelpTopic::all().front().id);
            auto window =
                std::make_unique<HelpWindow>(context.preferences(), context.commands(), [] { return nullptr; });
            window->resize(width, 900);
            window->show();
            for (const HelpTopic& topic : HelpTopic::all()) {
                QCOMPARE(window->page()->topicId(), topic.id);
                // Lets the page settle before the next click, so the glows are moved between pages
                // that are actually live.
                QCoreApplication::processEvents();
                window->nextButton()->click();
            }
            // The final click, on the last topic, writes nothing, so the stored id stays at the
            // last topic.
            QCOMPARE(page(context), HelpTopic::all().back().id);
            // Destroys the window inside the round, while the fixture home and its preferences are
            // still alive.
            window.reset();
        }
    }

    void openWelcomeScreenShowsTheSheetInTheMainWindowAndRaisesIt() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        // Turned off so that the main window starts with its welcome flag down, and the click can
        // be seen to raise it.
        context.preferences().set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        std::unique_ptr<QWidget> main = makeMainWindow(context);
        auto& navigator = static_cast<MainWindow&>(*main).navigator();
        QVERIFY(!navigator.showWelcome());
        // Minimised so that raising it can be observed. The help window is given this main window
        // to bring back.
        main->showMinimized();
        TestWindow shown(context, main.get());
        QApplication::setActiveWindow(&shown.window);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));

        QAbstractButton* open = buttonTitled(*shown.window.page(), QStringLiteral("Open Welcome Screen"));
        QVERIFY(open);
        open->click();
        QVERIFY(navigator.showWelcome());
        QVERIFY(!main->isMinimized());
        QTRY_VERIFY(main->isActiveWindow());
        QVERIFY(shown.window.isVisible());  // the help stays open behind

        // The sidebar's entry does the same.
        navigator.setShowWelcome(false);
        // The sidebar entry goes through the command bus's welcomeRequested signal, once per
        // click.
        QSignalSpy asked(&context.commands(), &CommandBus::welcomeRequested);
        shown.window.sidebar()->welcomeEntry()->click();
        QCOMPARE(asked.count(), 1);
        QVERIFY(navigator.showWelcome());
    }
};

PLOVIK_APP_TEST(HelpWindowTest);

}  // namespace plovik

#include "HelpWindowTest.moc"

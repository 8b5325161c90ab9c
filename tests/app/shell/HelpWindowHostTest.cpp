/*
 * Tests HelpWindowHost, which listens for openHelp on the bus and builds its window through a
 * content factory on the first request only. Later requests restore, show and raise that same
 * window; a request with a topic id switches the page and stores it in preferences, and a request
 * without one keeps the current page. realHelp supplies the real HelpWindow as content, and shows
 * finds a page's text by matching a label exactly. Further tests check the application icon at
 * several sizes and that Escape or Ctrl+W hides the window, even from its search field.
 */
#include "app/models/HelpTopic.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/help/HelpPage.h"
#include "app/screens/help/HelpSidebar.h"
#include "app/screens/help/HelpWindow.h"
#include "app/shell/HelpWindowHost.h"
#include "app/shell/PlovikApp.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QTest>

namespace plovik {
namespace {

// The help as the program shows it.
HelpWindowHost::ContentFactory realHelp() {
    // The host calls this factory when it needs a window; comparing window pointers across
    // requests shows that it is called only once.
    return [](AppContext& context) -> std::unique_ptr<QWidget> {
        return std::make_unique<HelpWindow>(context.preferences(), context.commands(), [] { return nullptr; });
    };
}

}  // namespace

class HelpWindowHostTest : public QObject {
    Q_OBJECT

private slots:
    void madeOnceAndBroughtForwardOnEachRequest() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        Preferences& preferences = context.preferences();
        HelpWindowHost host(context, realHelp());
        // Nothing is built before the first request arrives.
        QVERIFY(!host.window());

        context.commands().openHelp(QStringLiteral("trend"));
        QWidget* window = host.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Plovik Help"));
        // The window opens at a default size of 1000 by 760.
        QCOMPARE(window->size(), QSize(1000, 760));
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));  // closing the main window still ends the program
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("trend"));
        QVERIFY(shows(window, HelpTopic::find(u"trend")->title));
        QVERIFY(shows(window, HelpTopic::find(u"trend")->summary));

        window->showMinimized();
        context.commands().openHelp();  // the menu item: same window, same page
        QCOMPARE(host.window(), window);
        // A repeated request brings a minimized window back, not only re-shows it.
        QVERIFY(!window->isMinimized());
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("trend"));

        // Closing only hides the window: the next request returns the very same pointer.
        window->close();
        context.commands().openHelp(QStringLiteral("thresholds"));
        QCOMPARE(host.window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("thresholds"));
        QVERIFY(shows(window, HelpTopic::find(u"thresholds")->title));
        // The old topic's title is gone, so the page was replaced rather than added beside it.
        QVERIFY(!shows(window, HelpTopic::find(u"trend")->title));
    }

    // The brand mark, set when the program is prepared: a filled round mark with clear corners at every size the
    // desktop asks for, on the help window too.
    void bothWindowsCarryTheApplicationIcon() {
        // prepare sets the icon for the whole application, so it needs no window to exist yet.
        PlovikApp::prepare();
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        // Sizes are taken at device pixel ratio 1, so each pixmap is exactly side by side pixels.
        for (const int side : {16, 44, 96, 256}) {
            const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage();
            QCOMPARE(image.size(), QSize(side, side));
            int opaque = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
            // Integer arithmetic sets the bar. At side 16 there are 256 pixels and 256 * 7 / 10 =
            // 179, so at least 180 must have an alpha above 200.
            QVERIFY2(opaque > side * side * 7 / 10, qPrintable(QString::number(side)));  // a circle fills 79 %
            // The top-left corner must be fully transparent, so the mark is round and not a square
            // tile.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            const QRgb above = image.pixel(side / 2, side / 4);  // the green above the white bars
            QVERIFY(qGreen(above) > 2 * qRed(above));
        }

        test::FixtureHome home(test::FixtureHome::Contents::empty);
        HelpWindowHost host(home.context(), realHelp());
        home.context().commands().openHelp();
        // The help window must carry the same icon, compared at 48 pixels, a size the loop does
        // not test.
        QCOMPARE(host.window()->windowIcon().pixmap(QSize(48, 48), 1.0).toImage(),
                 icon.pixmap(QSize(48, 48), 1.0).toImage());
    }

    // Escape and Ctrl+W close the window wherever its keyboard is, the search field included; it opens again as it
    // was.
    void escapeAndControlWCloseTheWindow_data() {
        // Each row gives a key combination and whether it is pressed inside the sidebar's search
        // field or on the window itself.
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<bool>("inTheSearch");
        QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape) << false;
        QTest::newRow("Ctrl+W") << QKeyCombination(Qt::CTRL | Qt::Key_W) << false;
        QTest::newRow("Escape in the search") << QKeyCombination(Qt::Key_Escape) << true;
        QTest::newRow("Ctrl+W in the search") << QKeyCombination(Qt::CTRL | Qt::Key_W) << true;
    }
    void escapeAndControlWCloseTheWindow() {
        QFETCH(QKeyCombination, keys);
        QFETCH(bool, inTheSearch);
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        HelpWindowHost host(context, realHelp());
        context.commands().openHelp(QStringLiteral("trend"));
        QWidget* window = host.window();
        // The window is made active so its shortcuts can match before the key arrives.
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* help = window->findChild<HelpWindow*>();
        QWidget* target = window;
        if (inTheSearch) {
            target = help->sidebar()->searchField();
            target->setFocus(Qt::MouseFocusReason);
            // The search field holds text when the key comes, so Escape still closes the window
            // rather than being spent on the field.
            QTest::keyClicks(target, QStringLiteral("cost"));
        }
        // keyClick takes the key and its modifiers separately, so the combination from the row is
        // split into the two.
        QTest::keyClick(target, keys.key(), keys.keyboardModifiers());
        QVERIFY(!window->isVisible());

        context.commands().openHelp();
        QCOMPARE(host.window(), window);
        QVERIFY(window->isVisible());
        // Reopening with no topic keeps the page it had when it was closed.
        QCOMPARE(window->findChild<HelpWindow*>()->page()->topicId(), QStringLiteral("trend"));
    }

private:
    // A linear scan of every QLabel under the window; only an exact text match counts.
    static bool shows(const QWidget* window, const QString& text) {
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    }
};

PLOVIK_APP_TEST(HelpWindowHostTest);

}  // namespace plovik

#include "HelpWindowHostTest.moc"

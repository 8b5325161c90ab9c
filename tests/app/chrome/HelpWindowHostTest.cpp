/*
 * Checks that the help window is made on the first help request and the same one is reused on each
 * later request, restored from minimised or shown again after closing. A request naming a page
 * stores that page in the preferences; one naming none leaves the stored page as it was.
 */
#include "app/models/PreferenceKeys.h"
#include "app/models/Preferences.h"
#include "app/shell/HelpWindowHost.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QTest>

namespace plovik {

class HelpWindowHostTest : public QObject {
    Q_OBJECT

private slots:
    void madeOnceAndBroughtForwardOnEachRequest() {
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        AppContext& context = home.context();
        Preferences& preferences = context.preferences();
        HelpWindowHost host(context);
        // Nothing is made until the first help request.
        QVERIFY(!host.window());

        context.commands().openHelp(QStringLiteral("trend"));
        QWidget* window = host.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Plovik Help"));
        QCOMPARE(window->size(), QSize(1000, 760));
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));  // closing the main window still ends the program
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("trend"));

        // Minimising first makes the next request prove that it brings the window back.
        window->showMinimized();
        context.commands().openHelp();  // the menu item: same window, same page
        QCOMPARE(host.window(), window);
        QVERIFY(!window->isMinimized());
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("trend"));

        // After closing, the host still gives the same window, shown again rather than made anew.
        window->close();
        context.commands().openHelp(QStringLiteral("thresholds"));
        QCOMPARE(host.window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("thresholds"));
    }
};

PLOVIK_APP_TEST(HelpWindowHostTest);

}  // namespace plovik

#include "HelpWindowHostTest.moc"

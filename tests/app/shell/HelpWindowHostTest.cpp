#include "app/models/HelpTopic.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/shell/HelpWindowHost.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QLabel>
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
        QVERIFY(!host.window());

        context.commands().openHelp(QStringLiteral("trend"));
        QWidget* window = host.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Plovik Help"));
        QCOMPARE(window->size(), QSize(1000, 760));
        QVERIFY(!window->testAttribute(Qt::WA_QuitOnClose));  // closing the main window still ends the program
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("trend"));
        QVERIFY(shows(window, HelpTopic::find(u"trend")->title));
        QVERIFY(shows(window, HelpTopic::find(u"trend")->summary));

        window->showMinimized();
        context.commands().openHelp();  // the menu item: same window, same page
        QCOMPARE(host.window(), window);
        QVERIFY(!window->isMinimized());
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("trend"));

        window->close();
        context.commands().openHelp(QStringLiteral("thresholds"));
        QCOMPARE(host.window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(preferences.text(PreferenceKeys::helpPage), QStringLiteral("thresholds"));
        QVERIFY(shows(window, HelpTopic::find(u"thresholds")->title));
        QVERIFY(!shows(window, HelpTopic::find(u"trend")->title));
    }

private:
    static bool shows(const QWidget* window, const QString& text) {
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->text() == text) return true;
        return false;
    }
};

PLOVIK_APP_TEST(HelpWindowHostTest);

}  // namespace plovik

#include "HelpWindowHostTest.moc"

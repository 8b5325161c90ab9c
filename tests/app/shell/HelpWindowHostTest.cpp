#include "app/models/HelpTopic.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/shell/HelpWindowHost.h"
#include "app/shell/PlovikApp.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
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

    // The brand mark, set when the program is prepared: a filled round mark with clear corners at every size the
    // desktop asks for, on the help window too.
    void bothWindowsCarryTheApplicationIcon() {
        PlovikApp::prepare();
        const QIcon icon = QApplication::windowIcon();
        QVERIFY(!icon.isNull());
        for (const int side : {16, 44, 96, 256}) {
            const QImage image = icon.pixmap(QSize(side, side), 1.0).toImage();
            QCOMPARE(image.size(), QSize(side, side));
            int opaque = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) opaque += qAlpha(image.pixel(x, y)) > 200 ? 1 : 0;
            QVERIFY2(opaque > side * side * 7 / 10, qPrintable(QString::number(side)));  // a circle fills 79 %
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            const QRgb above = image.pixel(side / 2, side / 4);  // the green above the white bars
            QVERIFY(qGreen(above) > 2 * qRed(above));
        }

        test::FixtureHome home(test::FixtureHome::Contents::empty);
        HelpWindowHost host(home.context());
        home.context().commands().openHelp();
        QCOMPARE(host.window()->windowIcon().pixmap(QSize(48, 48), 1.0).toImage(),
                 icon.pixmap(QSize(48, 48), 1.0).toImage());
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

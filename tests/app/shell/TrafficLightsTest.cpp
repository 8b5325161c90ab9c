/*
 * Checks the three window lights. look() is a pure function of the light and three flags that
 * gives a fill and whether a glyph shows, and cell() gives fixed pixel rectangles. On a real
 * frameless window with a WindowFrame, clicks zoom, restore, minimise and close it. Clicks aim at
 * cell centres, so changing the geometry in cell() moves every click here with it.
 */
#include "app/shell/TrafficLights.h"
#include "app/shell/WindowFrame.h"
#include "tests/app/support/AppTest.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace plovik {

class TrafficLightsTest : public QObject {
    Q_OBJECT

    using Light = TrafficLights::Light;

    // Clicks go through this so they follow cell(); the minimize cell QRect(20, 0, 14, 16) gives
    // (26, 7), as QRect::center takes (left + right) / 2 = (20 + 33) / 2 and (0 + 15) / 2,
    // rounding down.
    static QPoint centreOf(Light light) { return TrafficLights::cell(light).center(); }

private slots:
    void colourFollowsTheWindowAndThePointer() {
        const QColor red(0xFF, 0x5F, 0x57);
        const QColor green(0x28, 0xC8, 0x40);
        const TrafficLights::Look inactive = TrafficLights::look(Light::close, false, false, false);
        QVERIFY(inactive.fill.hsvSaturation() < 40);  // grey
        QVERIFY(!inactive.glyph);
        QCOMPARE(TrafficLights::look(Light::close, true, false, false), (TrafficLights::Look{red, false}));
        QCOMPARE(TrafficLights::look(Light::zoom, true, true, false), (TrafficLights::Look{green, true}));
        // Pointing at the group of an inactive window shows the colours and glyphs, as the system's buttons do.
        QCOMPARE(TrafficLights::look(Light::zoom, false, true, false), (TrafficLights::Look{green, true}));
        // Only the value is compared: with the fourth flag also set the fill must be darker than
        // the plain green, and no exact colour is fixed.
        QVERIFY(TrafficLights::look(Light::zoom, true, true, true).fill.value() < green.value());
        QCOMPARE(TrafficLights(nullptr).sizeHint(), QSize(54, 16));
        QCOMPARE(TrafficLights::cell(Light::minimize), QRect(20, 0, 14, 16));
    }

    void eachLightActsOnItsWindow() {
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        auto* lights = new TrafficLights(&window);
        lights->move(20, 22);
        auto* frame = new WindowFrame(&window);
        const QRect start(50, 40, 500, 400);
        window.setGeometry(start);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy triggered(lights, &TrafficLights::triggered);

        // Two zooms make a round trip, and the check after the second needs start to be a frame
        // that does not already fill the screen.
        QTest::mouseClick(lights, Qt::LeftButton, {}, centreOf(Light::zoom));
        QCOMPARE(window.geometry(), window.screen()->availableGeometry());
        QTest::mouseClick(lights, Qt::LeftButton, {}, centreOf(Light::zoom));
        QCOMPARE(window.geometry(), start);
        QCOMPARE(frame->savedFrame(), std::nullopt);

        // A press that slides off onto another light does nothing, as with any button.
        QTest::mousePress(lights, Qt::LeftButton, {}, centreOf(Light::close));
        QTest::mouseRelease(lights, Qt::LeftButton, {}, centreOf(Light::minimize));
        QVERIFY(window.isVisible());
        // Only the two zooms count, so the press that slid off emitted nothing and the close light
        // did not act.
        QCOMPARE(triggered.count(), 2);

        QTest::mouseClick(lights, Qt::LeftButton, {}, centreOf(Light::minimize));
        QVERIFY(window.windowState().testFlag(Qt::WindowMinimized));
        // Brought back to normal so that the close click below acts on a shown window whose hiding
        // can be seen.
        window.showNormal();

        QTest::mouseClick(lights, Qt::LeftButton, {}, centreOf(Light::close));
        QVERIFY(!window.isVisible());
        QCOMPARE(triggered.count(), 4);
        // The signal carries the light as its argument, read back through QVariant, so Light must
        // be known to Qt's meta-type system.
        QCOMPARE(triggered.last().first().value<Light>(), Light::close);
    }
};

PLOVIK_APP_TEST(TrafficLightsTest);

}  // namespace plovik

#include "TrafficLightsTest.moc"

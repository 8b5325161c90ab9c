/*
 * Tests the window frame in two ways. fillOrRestore over a fixed available area and edgesAt over a
 * fixed window size are pure, so they are driven from data tables. A real frameless window with a
 * title area then checks that a double click reaches the same fill and restore. fillOrRestore
 * takes the current frame, the available area and the remembered frame, and returns the next frame
 * with what to remember, so each row is one step of that round trip.
 */
#include "app/shell/WindowFrame.h"
#include "tests/app/support/AppTest.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

// Needed so std::optional<QRect> can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<QRect>)

namespace plovik {

class WindowFrameTest : public QObject {
    Q_OBJECT

private slots:
    void fillOrRestoreOverFrames_data() {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<std::optional<QRect>>("saved");
        QTest::addColumn<QRect>("expectedFrame");
        QTest::addColumn<std::optional<QRect>>("expectedSaved");

        // Available area: 0,32 1920×1048 (a panel across the top).
        const QRect available(0, 32, 1920, 1048);
        // Inside the available area on every side by far more than 4 pixels, so it never counts as
        // filling.
        const QRect small(200, 150, 1180, 820);
        const std::optional<QRect> none;
        QTest::newRow("a small window fills and is remembered") << small << none << available << std::optional(small);
        QTest::newRow("a filled window goes back and forgets") << available << std::optional(small) << small << none;
        QTest::newRow("filled but nothing remembered: stays filled, remembered")
            << available << none << available << std::optional(available);
        const QRect nearly(3, 35, 1917, 1045);  // each measure 3 pixels off: counts as filling
        QTest::newRow("within 4 pixels counts as filling") << nearly << std::optional(small) << small << none;
        // Snapping remembers the near frame itself, not the area, so a later step goes back to it.
        QTest::newRow("hand-sized near the area snaps to it") << nearly << none << available << std::optional(nearly);
        const QRect off(4, 32, 1916, 1048);  // the left edge 4 pixels off: not filling
        QTest::newRow("4 pixels is too far") << off << std::optional(small) << available << std::optional(off);
        // Only the height differs, by 4 (1052 against 1048), so the 4-pixel limit applies to size
        // as well as position.
        QTest::newRow("a taller window does not fill")
            << QRect(0, 32, 1920, 1052) << std::optional(small) << available << std::optional(QRect(0, 32, 1920, 1052));
        QTest::newRow("an older remembered frame is replaced")
            << small << std::optional(QRect(10, 10, 1000, 700)) << available << std::optional(small);
    }

    void fillOrRestoreOverFrames() {
        QFETCH(QRect, frame);
        QFETCH(std::optional<QRect>, saved);
        QFETCH(QRect, expectedFrame);
        QFETCH(std::optional<QRect>, expectedSaved);
        // The available area is passed in directly, so these rows need no screen and give the same
        // results on any display.
        const WindowFrame::FillStep step = WindowFrame::fillOrRestore(frame, QRect(0, 32, 1920, 1048), saved);
        QCOMPARE(step.frame, expectedFrame);
        QCOMPARE(step.saved, expectedSaved);
    }

    // With a 1000 by 800 window the rows put the band at 6 pixels: x 0 to 5 on the left, x 994 to
    // 999 on the right and y 794 to 799 at the bottom.
    void resizeBandAlongTheEdges_data() {
        QTest::addColumn<QPoint>("position");
        QTest::addColumn<int>("edges");
        QTest::newRow("middle") << QPoint(500, 400) << 0;
        QTest::newRow("left, inside the band") << QPoint(5, 400) << int(Qt::LeftEdge);
        QTest::newRow("left, just past the band") << QPoint(6, 400) << 0;
        QTest::newRow("right edge pixel") << QPoint(999, 400) << int(Qt::RightEdge);
        QTest::newRow("right, just past the band") << QPoint(993, 400) << 0;
        QTest::newRow("top") << QPoint(500, 0) << int(Qt::TopEdge);
        QTest::newRow("bottom") << QPoint(500, 794) << int(Qt::BottomEdge);
        QTest::newRow("top-left corner") << QPoint(2, 3) << int(Qt::TopEdge | Qt::LeftEdge);
        QTest::newRow("bottom-right corner") << QPoint(997, 797) << int(Qt::BottomEdge | Qt::RightEdge);
        // A point left of the window gives no edge rather than the left one.
        QTest::newRow("outside the window") << QPoint(-1, 400) << 0;
    }

    void resizeBandAlongTheEdges() {
        QFETCH(QPoint, position);
        QFETCH(int, edges);
        QCOMPARE(int(WindowFrame::edgesAt(position, QSize(1000, 800))), edges);
    }

    // The window itself: the zoom fills the screen's available area and the next one restores the frame before;
    // a double click on the title area does the same, one on a button in it does not.
    void doubleClickOnTheTitleAreaFillsThenRestores() {
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(&window);
        auto* bar = new QWidget(&window);
        bar->setFixedHeight(60);
        auto* button = new QPushButton(QStringLiteral("Tab"), bar);
        layout->addWidget(bar);
        layout->addStretch();
        auto* frame = new WindowFrame(&window);
        frame->addTitleArea(bar);
        const QRect start(40, 30, 500, 400);
        window.setGeometry(start);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // of() finds the frame from a button nested inside the title area, not only from the
        // window.
        QCOMPARE(WindowFrame::of(button), frame);
        const QRect available = window.screen()->availableGeometry();
        // Guards the round trip: a start frame that already filled the area would make the first
        // double click restore instead of fill.
        QVERIFY(!WindowFrame::fills(start, available));

        // A double click on a button inside the title area must leave the window alone.
        QTest::mouseDClick(button, Qt::LeftButton);
        QCOMPARE(window.geometry(), start);

        // Aimed 5 pixels from the bar's right end and half way down its 60-pixel height, clear of
        // the button, which sits at the bar's top-left with no layout.
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, 30));
        QCOMPARE(window.geometry(), available);
        QCOMPARE(frame->savedFrame(), std::optional(start));

        // The method form works on the window's own frame and screen, undoing the fill made by the
        // double click.
        frame->fillOrRestore();
        QCOMPARE(window.geometry(), start);
        QCOMPARE(frame->savedFrame(), std::nullopt);
    }
};

PLOVIK_APP_TEST(WindowFrameTest);

}  // namespace plovik

#include "WindowFrameTest.moc"

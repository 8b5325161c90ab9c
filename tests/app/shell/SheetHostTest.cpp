/*
 * Tests SheetHost, an overlay that covers its window and shows one sheet at a time inside a scroll
 * area. The sheet is centred and clamped to the window less a margin; while it shows, the overlay
 * stops clicks and focus from reaching anything behind it. Escape runs the sheet's cancel action,
 * a sheet given a least size can be resized by dragging its edge, and Navigator flags can be bound
 * to sheet factories. TestSheet provides a fixed ideal size, and Window builds a shown, active
 * window with a button behind the host.
 */
#include "app/models/Navigator.h"
#include "app/platform/Preferences.h"
#include "app/shell/SheetHost.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/TestClock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace plovik {

namespace {

// A sheet of a given ideal size, with a text field to type in or only a label.
class TestSheet : public QWidget {
public:
    // The ideal size is returned as sizeHint, so the host's sizing can be checked against known
    // numbers.
    TestSheet(QSize ideal, bool withField) : m_ideal(ideal) {
        auto* layout = new QVBoxLayout(this);
        // With a field, the sheet has a widget that takes the keyboard; otherwise a label leaves
        // it with nothing focusable.
        if (withField) m_field = new QLineEdit(this);
        layout->addWidget(m_field ? static_cast<QWidget*>(m_field) : new QLabel(QStringLiteral("Sheet"), this));
        layout->addStretch();
    }
    QSize sizeHint() const override { return m_ideal; }
    QLineEdit* field() const { return m_field; }

private:
    QSize m_ideal;
    QLineEdit* m_field = nullptr;
};

// The button and the host are both children of the widget, and the host is made after the button
// so it covers it.
struct Window {
    QWidget widget;
    QPushButton* behind;
    SheetHost* host;

    explicit Window(QSize size) {
        behind = new QPushButton(QStringLiteral("Behind"), &widget);
        behind->setGeometry(10, 10, 200, 40);
        host = new SheetHost(&widget);
        widget.resize(size);
        widget.show();
        QApplication::setActiveWindow(&widget);
    }
};

}  // namespace

class SheetHostTest : public QObject {
    Q_OBJECT

private slots:
    // Judging from the rows, the margin is 24 pixels. For "fits": (1180-600)/2 = 290 and
    // (820-400)/2 = 210. For "odd": 579/2 rounds down to 289. For "too tall": the height becomes
    // 820-48 = 772 at y = 24. When the window is smaller than both margins, the size falls to 0
    // and the frame sits at the window's centre, 40/2 and 30/2.
    void sheetIsCentredAndClamped_data() {
        QTest::addColumn<QSize>("ideal");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("fits") << QSize(600, 400) << QSize(1180, 820) << QRect(290, 210, 600, 400);
        QTest::newRow("odd room splits down") << QSize(601, 401) << QSize(1180, 820) << QRect(289, 209, 601, 401);
        QTest::newRow("too tall") << QSize(600, 900) << QSize(1180, 820) << QRect(290, 24, 600, 772);
        QTest::newRow("too large both ways") << QSize(1400, 900) << QSize(1000, 680) << QRect(24, 24, 952, 632);
        QTest::newRow("window smaller than the margins") << QSize(600, 400) << QSize(40, 30) << QRect(20, 15, 0, 0);
    }

    void sheetIsCentredAndClamped() {
        QFETCH(QSize, ideal);
        QFETCH(QSize, window);
        QFETCH(QRect, frame);
        QCOMPARE(SheetHost::sheetFrame(ideal, window), frame);
    }

    void oneSheetAtATimeAndNothingBehindItTakesInput() {
        Window window(QSize(1000, 700));
        QVERIFY(QTest::qWaitForWindowActive(&window.widget));
        window.behind->setFocus();
        QSignalSpy behindClicked(window.behind, &QPushButton::clicked);
        int cancels = 0;
        auto* first = new TestSheet(QSize(400, 300), true);
        QVERIFY(window.host->present({std::unique_ptr<QWidget>(first), [&] { ++cancels; }}));
        QVERIFY(window.host->isVisible());
        // The host spans the whole window, acting as a scrim, while the sheet itself stays at its
        // smaller frame.
        QCOMPARE(window.host->geometry(), window.widget.rect());
        QCOMPARE(QApplication::focusWidget(), first->field());

        QPointer<QWidget> second = new TestSheet(QSize(200, 100), false);
        // A second sheet is refused while one shows, and its content is destroyed at once, as the
        // null QPointer proves.
        QVERIFY(!window.host->present({std::unique_ptr<QWidget>(second.data()), {}}));
        QVERIFY(second.isNull());
        QCOMPARE(window.host->content(), first);

        // The scrim takes the click meant for the button behind it, and Tab stays in the sheet.
        QTest::mouseClick(window.host, Qt::LeftButton, {}, window.behind->geometry().center());
        QCOMPARE(behindClicked.count(), 0);
        window.behind->setFocus();
        // Focus moved behind the scrim is pulled back into the sheet, though not within the same
        // call, so the check retries.
        QTRY_COMPARE(QApplication::focusWidget(), first->field());

        QTest::keyClick(first->field(), Qt::Key_Escape);
        QCOMPARE(cancels, 1);
        QCOMPARE(window.host->content(), first);  // the cancel action decides; this one keeps the sheet

        QPointer<QWidget> gone = first;
        QSignalSpy dismissed(window.host, &SheetHost::dismissed);
        // dismiss emits once, hides the host and gives focus back to the button that held it
        // before the first sheet.
        window.host->dismiss();
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(!window.host->isVisible() && !window.host->isPresenting());
        QCOMPARE(QApplication::focusWidget(), window.behind);
        // The content is gone once deferred deletes are processed; after that the host accepts a
        // new sheet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());
        QVERIFY(window.host->present({std::make_unique<TestSheet>(QSize(200, 100), false), {}}));
    }

    // With nothing in the sheet that takes the keyboard, Escape still arrives.
    void escapeReachesASheetWithoutFields() {
        Window window(QSize(1000, 700));
        QVERIFY(QTest::qWaitForWindowActive(&window.widget));
        QVERIFY(window.host->present(
            {std::make_unique<TestSheet>(QSize(300, 200), false), [&] { window.host->dismiss(); }}));
        // With nothing focusable in the sheet, the host takes focus itself so that Escape still
        // reaches the cancel action.
        QCOMPARE(QApplication::focusWidget(), window.host);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!window.host->isPresenting());
    }

    void sheetTakesItsIdealSizeAndScrollsWhenClamped() {
        Window window(QSize(800, 600));
        auto* scroll = window.host->findChild<QScrollArea*>();
        // A minimum width set on the sheet counts, though its layout asks for less.
        auto* narrow = new TestSheet(QSize(200, 100), false);
        // The minimum width outranks the hint of 200. The frame is then (800-460)/2 = 170 across
        // and (600-100)/2 = 250 down.
        narrow->setMinimumWidth(460);
        QVERIFY(window.host->present({std::unique_ptr<QWidget>(narrow), {}}));
        QCOMPARE(scroll->geometry(), QRect(170, 250, 460, 100));
        QCOMPARE(narrow->size(), QSize(460, 100));
        window.host->dismiss();

        auto* sheet = new TestSheet(QSize(500, 2000), false);
        QVERIFY(window.host->present({std::unique_ptr<QWidget>(sheet), {}}));
        // Height is clamped to 600-48 = 552 at y = 24, and x is (800-500)/2 = 150; the sheet keeps
        // its full 2000-pixel height and scrolls.
        QCOMPARE(scroll->geometry(), QRect(150, 24, 500, 552));
        QCOMPARE(sheet->height(), 2000);
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QVERIFY(sheet->width() < 500);  // room left for the scroll bar

        window.widget.resize(1000, 2200);  // the window grows: the sheet fits whole, centred
        // At 1000 by 2200 the sheet fits: x = (1000-500)/2 = 250 and y = (2200-2000)/2 = 100, so
        // nothing is left to scroll.
        QCOMPARE(scroll->geometry(), QRect(250, 100, 500, 2000));
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
    }

    // Only a sheet with a least size gives way to a drag on its edge; it stays centred and within its range, and the
    // next sheet starts from its own ideal size again.
    void edgesResizeOnlyASheetWithARange() {
        Window window(QSize(1000, 800));
        // Presses half a grip width outside the frame's right edge, sends one move event with the
        // left button held, then releases at the moved point.
        const auto dragRightEdge = [&](int by) {
            const QRect frame = window.host->sheetGeometry();
            const QPoint grip(frame.right() + SheetHost::kEdgeGrip / 2, frame.center().y());
            QTest::mousePress(window.host, Qt::LeftButton, {}, grip);
            QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(by, 0)), QPointF(grip + QPoint(by, 0)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window.host, &move);
            QTest::mouseRelease(window.host, Qt::LeftButton, {}, grip + QPoint(by, 0));
        };
        QVERIFY(window.host->present({std::make_unique<TestSheet>(QSize(600, 400), false), {}}));
        dragRightEdge(-50);
        // Without a least size, neither a drag nor resizeSheet changes the frame.
        QCOMPARE(window.host->sheetGeometry(), QRect(200, 200, 600, 400));
        window.host->resizeSheet(QSize(300, 300));
        QCOMPARE(window.host->sheetGeometry(), QRect(200, 200, 600, 400));
        window.host->dismiss();

        QVERIFY(window.host->present({std::make_unique<TestSheet>(QSize(600, 400), false), {}, QSize(500, 300)}));
        dragRightEdge(-30);
        // The sheet stays centred, so pulling one edge by 30 shrinks the width by 60: 600 becomes
        // 540 at x = (1000-540)/2 = 230.
        QCOMPARE(window.host->sheetGeometry(), QRect(230, 200, 540, 400));
        dragRightEdge(-200);
        // The width stops at the least width of 500, not at 400.
        QCOMPARE(window.host->sheetGeometry().size(), QSize(500, 400));
        dragRightEdge(1000);
        QCOMPARE(window.host->sheetGeometry().size(), QSize(1000 - 2 * SheetHost::kMargin, 400));
        window.host->resizeSheet(QSize(100, 5000));
        // resizeSheet clamps both ways: the width rises to the least width of 500, and the height
        // drops to 800-48 = 752.
        QCOMPARE(window.host->sheetGeometry().size(), QSize(500, 800 - 2 * SheetHost::kMargin));
        window.host->dismiss();

        QVERIFY(window.host->present({std::make_unique<TestSheet>(QSize(600, 400), false), {}, QSize(500, 300)}));
        // The next sheet ignores the size the last one was dragged to.
        QCOMPARE(window.host->sheetGeometry(), QRect(200, 200, 600, 400));
    }

    // Each navigator flag shows and takes down its sheet, and learns when its sheet is gone.
    void navigatorFlagsAreBoundBothWays() {
        QTemporaryDir folder;
        test::TestClock clock(test::FixtureHome::now());
        // Preferences live in a file inside a temporary folder and read time from a test clock
        // fixed at the fixture's now.
        Preferences preferences(std::filesystem::path(folder.path().toStdString()) / "preferences.json", clock);
        Navigator navigator(preferences);  // nothing stored: the welcome sheet is up at launch
        Window window(QSize(1000, 700));
        int made = 0;
        // Builds one factory per flag; each call counts a new sheet, and that sheet's cancel
        // action lowers its own flag.
        const auto placeholder = [&](Navigator::Sheet which) {
            return [&made, &navigator, which] {
                ++made;
                return SheetHost::Sheet{std::make_unique<TestSheet>(QSize(400, 300), false),
                                        [&navigator, which] { navigator.setShows(which, false); }};
            };
        };
        // The welcome flag is already up, so binding it shows its sheet at once.
        window.host->bind(navigator, Navigator::Sheet::welcome, placeholder(Navigator::Sheet::welcome));
        window.host->bind(navigator, Navigator::Sheet::settings, placeholder(Navigator::Sheet::settings));
        QVERIFY(window.host->isPresenting());
        QWidget* welcome = window.host->content();

        // Settings asked for over the welcome sheet: refused, and the flag says so once every receiver saw it rise.
        QSignalSpy settingsFlag(&navigator, &Navigator::showSettingsChanged);
        navigator.setShowSettings(true);
        // The flag drops only after the rise is delivered, so the test retries until it sees
        // false; it then finds two signals, true then false.
        QTRY_VERIFY(!navigator.showSettings());
        QCOMPARE(settingsFlag.count(), 2);
        QCOMPARE(settingsFlag.at(0).first().toBool(), true);
        QCOMPARE(window.host->content(), welcome);
        navigator.setShowWelcome(true);  // asked again while shown: stays, nothing new made
        QCOMPARE(made, 1);

        // Escape runs the cancel action, which lowers the flag; the falling flag then takes the
        // sheet down.
        QTest::keyClick(window.host, Qt::Key_Escape);
        QVERIFY(!navigator.showWelcome());
        QVERIFY(!window.host->isPresenting());

        navigator.setShowSettings(true);
        QCOMPARE(made, 2);
        QVERIFY(window.host->isPresenting());
        window.host->dismiss();  // taken down by the sheet itself (its Close button)
        // Dismissing from the host's side lowers the bound flag too.
        QVERIFY(!navigator.showSettings());

        // Raising a flag makes a new sheet, and lowering it takes that sheet down again.
        navigator.setShowSettings(true);
        navigator.setShowSettings(false);
        QVERIFY(!window.host->isPresenting());
        QCOMPARE(made, 3);
    }
};

PLOVIK_APP_TEST(SheetHostTest);

}  // namespace plovik

#include "SheetHostTest.moc"

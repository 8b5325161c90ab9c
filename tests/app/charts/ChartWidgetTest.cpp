#include "app/charts/ChartWidget.h"
#include "app/charts/Sparkline.h"
#include "app/platform/PoolWork.h"
#include "tests/app/support/AppTest.h"

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcustomplot.h>

namespace plovik::charts {

namespace {

const QColor kRed(255, 0, 0);

Point point(double x, double y, int id) {
    Point p;
    p.x = x;
    p.y = y;
    p.id = id;
    p.area = 144;  // 12 pixels across
    p.colour = kRed;
    return p;
}

ChartSpec pointsSpec(std::vector<Point> points, Interaction interaction) {
    ChartSpec spec;
    spec.marks.push_back(PointMark{std::move(points), {}});
    spec.x.min = 0;
    spec.x.max = 10;
    spec.y.min = 0;
    spec.y.max = 10;
    spec.interaction = std::move(interaction);
    return spec;
}

// A shown chart of a fixed size.
class Shown {
public:
    explicit Shown(const ChartSpec& spec) {
        chart.resize(400, 300);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        chart.setSpec(spec);
    }
    ChartWidget chart;
};

// Enough overlapping dots of mixed sizes, colours and opacities, on a log x axis, that the pool draws them; `shift`
// moves every dot, for a second cloud unlike the first.
ChartSpec largeCloud(double shift) {
    std::vector<Point> points;
    for (int i = 0; i < 3000; ++i) {
        Point p = point(1 + (i % 97) * 1.37 + shift, ((i * 37) % 1000) / 100.0, i);
        p.area = 20 + (i * 13) % 400;
        p.colour = i % 3 == 0 ? kRed : QColor(40, 200, 90);
        p.opacity = i % 5 == 0 ? 0.95 : 0.55;
        points.push_back(p);
    }
    ChartSpec spec = pointsSpec(std::move(points), NoInteraction{});
    spec.x.scale = AxisScale::Logarithmic;
    spec.x.min = 0.8;
    spec.x.max = 150;
    return spec;
}

// The chart as drawn by a new chart of the same size, which draws every description in place.
QImage drawnInPlace(const ChartSpec& spec) {
    Shown fresh(spec);
    if (fresh.chart.drawingDots()) return {};
    return fresh.chart.grab().toImage();
}

// Charts whose axes hold many labels: bars with a date under each (a year of days used in three weeks, the same with
// a rule far past the last bar, a year of weeks), the automatic dates of a year, and long numbers on both axes.
ChartSpec crowdedAxes(int kind) {
    constexpr double kDay = 86'400;
    const double start = 1'767'225'600;  // 2026-01-01
    ChartSpec spec;
    BarMark bars;
    std::vector<Tick> ticks;
    const auto bar = [&](double x, double width) {
        bars.xs.push_back(x);
        bars.ys.push_back(1 + static_cast<double>(bars.xs.size() % 5));
        bars.width = width * 0.8;
        ticks.push_back({x, QDateTime::fromSecsSinceEpoch(static_cast<qint64>(x)).toString(QStringLiteral("MMM d"))});
    };
    switch (kind) {
        case 0:
        case 1:
            for (int week : {21, 23, 44})
                for (int day = 0; day < 7; ++day) bar(start + (week * 7 + day + 0.5) * kDay, kDay);
            break;
        case 2:
            for (int week = 0; week < 52; ++week) bar(start + week * 7 * kDay, 7 * kDay);
            break;
        default:
            break;
    }
    spec.x.scale = AxisScale::Time;
    spec.x.grid = kRed;
    if (kind <= 2) {
        spec.marks.emplace_back(bars);
        spec.x.ticks = ticks;
        spec.x.min = start;
        spec.x.max = start + 365 * kDay;
    }
    if (kind == 1) spec.marks.emplace_back(RuleMark{RuleOrientation::Vertical, start + 540 * kDay, 1, {}, kRed, {}});
    if (kind == 1) spec.x.max = start + 545 * kDay;
    if (kind == 3) spec.marks.emplace_back(LineMark{{start, start + 365 * kDay}, {1, 2}, kRed, 1, {}, {}, {}});
    if (kind == 4) {
        spec.x.scale = AxisScale::Linear;
        spec.marks.emplace_back(LineMark{{0, 1e9}, {0, 1e9}, kRed, 1, {}, {}, {}});
        const auto wordy = [](double v) { return QStringLiteral("%1 tokens").arg(v, 0, 'f', 0); };
        spec.x.label = wordy;
        spec.y.label = wordy;
    }
    return spec;
}

// The boxes of the tick labels an axis of a drawn chart shows, in the plot's pixels.
std::vector<QRectF> drawnLabels(QCPAxis* axis) {
    std::vector<QRectF> boxes;
    const QFontMetrics metrics(axis->tickLabelFont());
    const QVector<double> ticks = axis->tickVector();
    const QVector<QString> labels = axis->tickVectorLabels();
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        if (labels[i].isEmpty()) continue;
        const QSizeF size = metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, labels[i]).size();
        const double at = axis->coordToPixel(ticks[i]);
        boxes.push_back(axis->orientation() == Qt::Horizontal
                            ? QRectF(at - size.width() / 2, 0, size.width(), size.height())
                            : QRectF(0, at - size.height() / 2, size.width(), size.height()));
    }
    return boxes;
}

}  // namespace

class ChartWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void pointsAreDrawnWherePixelForValueSays() {
        Shown shown(pointsSpec({point(2, 3, 1), point(7, 8, 2)}, NoInteraction{}));
        const QImage image = shown.chart.grab().toImage();
        for (QPointF value : {QPointF(2, 3), QPointF(7, 8)}) {
            const QPoint at = shown.chart.pixelForValue(value).toPoint();
            QCOMPARE(image.pixelColor(at * image.devicePixelRatio()), kRed);
            QVERIFY(image.pixelColor((at + QPoint(12, 0)) * image.devicePixelRatio()) != kRed);
        }
        const QPointF back = shown.chart.valueForPixel(shown.chart.pixelForValue({7, 8}));
        QVERIFY(std::abs(back.x() - 7) < 1e-9 && std::abs(back.y() - 8) < 1e-9);
    }

    void largeCloudsAreDrawnOnThePoolAsInPlaceKeepingThePreviousDrawingMeanwhile() {
        Shown shown(pointsSpec({point(2, 3, 1)}, NoInteraction{}));
        const QImage before = shown.chart.grab().toImage();
        const ChartSpec large = largeCloud(0);
        shown.chart.setSpec(large);
        QVERIFY(shown.chart.drawingDots());
        QCOMPARE(shown.chart.grab().toImage(), before);
        QTRY_VERIFY(!shown.chart.drawingDots());
        const QImage expected = drawnInPlace(large);
        QVERIFY(!expected.isNull());
        QCOMPARE(shown.chart.grab().toImage(), expected);
    }

    void aNewerDescriptionOvertakesThePoolsDots() {
        Shown shown(pointsSpec({point(2, 3, 1)}, NoInteraction{}));
        // A large cloud after another: the second is shown once its dots come back.
        shown.chart.setSpec(largeCloud(0));
        shown.chart.setSpec(largeCloud(0.5));
        QTRY_VERIFY(!shown.chart.drawingDots());
        QCOMPARE(shown.chart.grab().toImage(), drawnInPlace(largeCloud(0.5)));
        // A small one after a large one is drawn at once, and the large one's dots never replace it.
        const ChartSpec small = pointsSpec({point(7, 8, 2)}, NoInteraction{});
        shown.chart.setSpec(largeCloud(0));
        shown.chart.setSpec(small);
        QVERIFY(!shown.chart.drawingDots());
        workPool().waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(shown.chart.grab().toImage(), drawnInPlace(small));
    }

    void aChartIsDrawnOnceWhenPaintedWhateverChangedBefore() {
        // Drawing a chart is the costly part: a new description and the resizes of one layout pass are drawn once,
        // at the size painted, and a hidden chart is not drawn at all.
        Shown shown(pointsSpec({point(2, 3, 1)}, NoInteraction{}));
        shown.chart.grab();
        auto* plot = shown.chart.findChild<QCustomPlot*>();
        QSignalSpy drawn(plot, &QCustomPlot::afterReplot);
        const ChartSpec moved = pointsSpec({point(7, 8, 2)}, NoInteraction{});
        shown.chart.setSpec(moved);
        shown.chart.resize(300, 200);
        shown.chart.resize(400, 300);
        QCOMPARE(drawn.count(), 0);
        const QImage painted = shown.chart.grab().toImage();
        QCOMPARE(drawn.count(), 1);
        QCOMPARE(painted, drawnInPlace(moved));
        // The pointer's mapping holds before the paint that draws the change.
        shown.chart.resize(300, 200);
        const QPointF at = shown.chart.pixelForValue({7, 8});
        QCOMPARE(drawn.count(), 1);
        const QImage smaller = shown.chart.grab().toImage();
        QCOMPARE(smaller.pixelColor(at.toPoint() * smaller.devicePixelRatio()), kRed);

        shown.chart.hide();
        shown.chart.setSpec(pointsSpec({point(2, 3, 1)}, NoInteraction{}));
        shown.chart.resize(400, 300);
        QCoreApplication::processEvents();
        QCOMPARE(drawn.count(), 2);
    }

    void barsHaveRoundedCorners() {
        ChartSpec spec;
        BarMark bar;
        bar.xs = {5};
        bar.ys = {8};
        bar.width = 6;
        bar.fill = {kRed, kRed};
        bar.cornerRadius = 12;
        spec.marks.push_back(bar);
        spec.x.min = 0;
        spec.x.max = 10;
        spec.y.min = 0;
        spec.y.max = 10;
        Shown shown(spec);
        const QImage image = shown.chart.grab().toImage();
        const auto colourAt = [&](QPointF at) { return image.pixelColor((at * image.devicePixelRatio()).toPoint()); };
        const QPointF topLeft = shown.chart.pixelForValue({2, 8});
        QVERIFY(colourAt(topLeft + QPointF(1.5, 1.5)) != kRed);  // cut off by the curve
        QCOMPARE(colourAt(topLeft + QPointF(14, 1.5)), kRed);    // past the curve, along the top edge
        QCOMPARE(colourAt(topLeft + QPointF(1.5, 14)), kRed);    // below it, along the side
        QCOMPARE(colourAt(shown.chart.pixelForValue({5, 4})), kRed);
    }

    void hoverReportsTheNearestPointWithinTheRadius_data() {
        QTest::addColumn<QPointF>("offset");  // from the first point, in pixels
        QTest::addColumn<int>("expected");
        // Points 20 and 30 coincide, so every pointer is at an equal distance from both; 40 is 40 pixels right.
        QTest::newRow("on the first of two at equal distance") << QPointF(0, 0) << 20;
        QTest::newRow("near them") << QPointF(5, -5) << 20;
        QTest::newRow("nearer the third") << QPointF(28, 0) << 40;
        QTest::newRow("beyond the radius") << QPointF(0, 16) << -1;
        QTest::newRow("between, beyond the radius of each") << QPointF(20, 0) << -1;
    }
    void hoverReportsTheNearestPointWithinTheRadius() {
        QFETCH(QPointF, offset);
        QFETCH(int, expected);
        Shown shown(pointsSpec({}, NoInteraction{}));
        const QPointF first = shown.chart.pixelForValue({2, 5});
        const double thirdX = shown.chart.valueForPixel(first + QPointF(40, 0)).x();
        shown.chart.setSpec(pointsSpec({point(2, 5, 20), point(2, 5, 30), point(thirdX, 5, 40)}, NearestPoint{15}));
        QSignalSpy spy(&shown.chart, &ChartWidget::hoveredPointChanged);
        QTest::mouseMove(&shown.chart, (first + QPointF(0, 100)).toPoint());
        QTest::mouseMove(&shown.chart, (first + offset).toPoint());
        QCOMPARE(spy.isEmpty() ? -1 : spy.last().at(0).toInt(), expected);
    }

    void clickReportsThePointsId() {
        Shown shown(pointsSpec({point(2, 3, 41), point(7, 8, 42)}, NearestPoint{10}));
        QSignalSpy clicks(&shown.chart, &ChartWidget::pointClicked);
        // A click is sent straight to the widget named, so it goes to the plot inside, as a real one does.
        auto* plot = shown.chart.findChild<QWidget*>();
        QVERIFY(plot);
        const auto clickAt = [&](QPointF value) {
            QTest::mouseClick(plot, Qt::LeftButton, {},
                              plot->mapFrom(&shown.chart, shown.chart.pixelForValue(value).toPoint()));
        };
        clickAt({7, 8});
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(clicks.at(0).at(0).toInt(), 42);
        clickAt({4.5, 5.5});
        QCOMPARE(clicks.count(), 1);
    }

    // A chart that does not zoom passes the wheel on: left unaccepted, a wheel event goes on to the parents, so in a
    // scrolled page the page scrolls on over the chart. (Qt hands an event on to the parent only when it comes from
    // the window system; one sent here shows whether the chart accepted it.)
    void theWheelOverAChartIsLeftForThePage() {
        Shown shown(pointsSpec({point(2, 3, 1)}, NearestPoint{10}));
        auto* plot = shown.chart.findChild<QWidget*>();
        QVERIFY(plot);
        const QPointF at(plot->width() / 2.0, plot->height() / 2.0);
        QWheelEvent wheel(at, plot->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        wheel.accept();
        QApplication::sendEvent(plot, &wheel);
        QVERIFY2(!wheel.isAccepted(), "the chart kept the wheel");
    }

    // Over a chart in a scrolled page, the wheel scrolls the page as it does anywhere else: delivered as the window
    // system delivers it, to the widget under the pointer, from where Qt hands it on to the parents.
    void theWheelOverEveryKindOfChartScrollsThePage_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("chart without interaction") << 0;
        QTest::newRow("chart with hover and click") << 1;
        QTest::newRow("chart with a pointer index") << 2;
        QTest::newRow("chart of a large cloud") << 3;
        QTest::newRow("sparkline") << 4;
    }
    void theWheelOverEveryKindOfChartScrollsThePage() {
        QFETCH(int, kind);
        const auto make = [kind]() -> QWidget* {
            if (kind == 4) return new SparklineWidget(Sparkline{{1, 3, 2, 5}, kRed});
            auto* chart = new ChartWidget;
            const Interaction interactions[] = {
                NoInteraction{}, NearestPoint{10},
                PointerIndex{std::make_shared<const std::vector<double>>(std::vector<double>{1, 4, 6, 9})}};
            chart->setSpec(kind == 3 ? largeCloud(0)
                                     : pointsSpec({point(2, 3, 1), point(7, 8, 2)}, interactions[kind]));
            return chart;
        };
        QScrollArea page;
        page.resize(500, 400);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addSpacing(150);
        QWidget* chart = make();
        chart->setFixedHeight(220);
        column->addWidget(chart);
        column->addSpacing(1500);
        page.setWidget(content);
        page.setWidgetResizable(true);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar* bar = page.verticalScrollBar();
        QCOMPARE(bar->value(), 0);

        // The widget the window system hands the wheel to: a chart that lets the mouse through is not it.
        const QPoint centre = chart->mapTo(&page, chart->rect().center());
        QWidget* under = page.childAt(centre);
        QVERIFY(under);
        const QPointF at = under->mapFrom(&page, centre);
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As the window system's events come: sendEvent would make it a synthesized one, which stays where it is sent.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(under, &wheel);
        QVERIFY2(bar->value() > 0, "the page did not scroll");
    }

    void noTwoAxisLabelsOverlapAtAnySize_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        const char* kinds[] = {"days in three weeks", "days in three weeks and a rule months later", "a year of weeks",
                               "automatic dates", "long numbers"};
        for (int kind = 0; kind < 5; ++kind)
            for (QSize size : {QSize(240, 120), QSize(420, 220), QSize(760, 300), QSize(1400, 320)})
                QTest::addRow("%s, %dx%d", kinds[kind], size.width(), size.height()) << kind << size;
    }
    void noTwoAxisLabelsOverlapAtAnySize() {
        QFETCH(int, kind);
        QFETCH(QSize, size);
        Shown shown(crowdedAxes(kind));
        shown.chart.resize(size);
        shown.chart.grab();
        auto* plot = shown.chart.findChild<QCustomPlot*>();
        QVERIFY(plot);
        for (QCPAxis* axis : {plot->xAxis, plot->yAxis2}) {
            const std::vector<QRectF> boxes = drawnLabels(axis);
            QVERIFY(!boxes.empty());
            for (size_t i = 0; i < boxes.size(); ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j)
                    QVERIFY2(!boxes[i].intersects(boxes[j]),
                             qPrintable(QStringLiteral("\"%1\" and \"%2\" overlap")
                                            .arg(axis->tickVectorLabels()[static_cast<qsizetype>(i)],
                                                 axis->tickVectorLabels()[static_cast<qsizetype>(j)])));
        }
    }

    void pointerXGivesAnIndexInRangeOrNothing_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("expected");
        QTest::newRow("near the second") << 4.6 << 1;
        QTest::newRow("near the last") << 8.7 << 3;
        QTest::newRow("left of the first") << 0.5 << -1;
        QTest::newRow("right of the last") << 9.8 << -1;
    }
    void pointerXGivesAnIndexInRangeOrNothing() {
        QFETCH(double, x);
        QFETCH(int, expected);
        Shown shown(pointsSpec({point(1, 1, 0)}, PointerIndex{std::make_shared<const std::vector<double>>(
                                                     std::vector<double>{1, 4, 6, 9})}));
        QSignalSpy spy(&shown.chart, &ChartWidget::hoveredIndexChanged);
        QTest::mouseMove(&shown.chart, shown.chart.pixelForValue({2.5, 5}).toPoint());  // index 0 or 1, never -1
        QTest::mouseMove(&shown.chart, shown.chart.pixelForValue({x, 5}).toPoint());
        QVERIFY(!spy.isEmpty());
        QCOMPARE(spy.last().at(0).toInt(), expected);
    }

    void ruleAnnotationsStayInsideThePlotAndApart() {
        // Two rules close together and one on the plot's right edge, all with the same long annotation.
        const QString label = QStringLiteral("A long annotation");
        ChartSpec spec = pointsSpec({point(1, 1, 0)}, NoInteraction{});
        for (double x : {5.0, 5.2, 10.0})
            spec.marks.push_back(RuleMark{RuleOrientation::Vertical, x, 1, {}, kRed, label});
        Shown shown(spec);
        auto* plot = shown.chart.findChild<QCustomPlot*>();
        QVERIFY(plot);
        shown.chart.grab();  // the annotations are placed as the chart is drawn
        std::vector<QRectF> boxes;
        for (auto* text : plot->findChildren<QCPItemText*>())
            if (text->text() == label)
                boxes.emplace_back(text->topLeft->pixelPosition(), text->bottomRight->pixelPosition());
        QCOMPARE(boxes.size(), size_t(3));
        const QRect area = plot->axisRect()->rect();
        for (size_t i = 0; i < boxes.size(); ++i) {
            QVERIFY(boxes[i].left() >= area.left() - 0.5);
            QVERIFY(boxes[i].right() <= area.right() + 1.5);
            for (size_t j = i + 1; j < boxes.size(); ++j) QVERIFY(!boxes[i].intersects(boxes[j]));
        }
    }
};

PLOVIK_APP_TEST(ChartWidgetTest);

}  // namespace plovik::charts

#include "ChartWidgetTest.moc"

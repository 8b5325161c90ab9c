/*
 * Turns a list of values into a ChartSpec and paints it with MiniChart: hidden axes, a monotone
 * line over x = 0, 1, 2 ... and a dot on the last value, both in the tint. SparklineImages hands
 * the same painting to a DrawingCopies cache keyed on the values and tint, and SparklineWidget
 * paints its held Sparkline over its whole rectangle.
 */
#include "app/charts/Sparkline.h"

#include "app/charts/MiniChart.h"

#include <QPainter>

namespace plovik {

namespace {

constexpr double kStrokeWidth = 2;
constexpr double kLastDotArea = 18;

}  // namespace

charts::ChartSpec Sparkline::spec() const {
    charts::ChartSpec spec;
    spec.x.hidden = true;
    spec.y.hidden = true;
    // No values give a spec with no marks, which paints nothing and keeps size() - 1 below from
    // wrapping round.
    if (values.empty()) return spec;
    charts::LineMark line;
    for (size_t i = 0; i < values.size(); ++i) line.xs.push_back(static_cast<double>(i));
    line.ys = values;
    line.colour = tint;
    line.width = kStrokeWidth;
    line.interpolation = charts::Interpolation::Monotone;
    spec.marks.emplace_back(std::move(line));
    charts::Point last;
    // The dot sits on the last index: five values put it at x = 4.
    last.x = static_cast<double>(values.size() - 1);
    last.y = values.back();
    last.area = kLastDotArea;
    last.colour = tint;
    spec.marks.emplace_back(charts::PointMark{{last}, {}});
    return spec;
}

void Sparkline::paint(QPainter& painter, const QRectF& bounds) const {
    charts::MiniChart::paint(painter, bounds, spec());
}

void SparklineImages::paint(QPainter& painter, const QRectF& bounds, const Sparkline& sparkline) {
    // The cache key is the values and tint; the lambda paints the sparkline into whichever painter
    // the cache hands it.
    m_drawn.paint(painter, bounds, {sparkline.values, sparkline.tint},
                  [&](QPainter& on) { sparkline.paint(on, bounds); });
}

SparklineWidget::SparklineWidget(Sparkline sparkline, QWidget* parent)
    : QWidget(parent), m_sparkline(std::move(sparkline)) {
    // The widget only paints, so presses pass through to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SparklineWidget::setSparkline(Sparkline sparkline) {
    m_sparkline = std::move(sparkline);
    update();
}

void SparklineWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_sparkline.paint(painter, rect());
}

}  // namespace plovik

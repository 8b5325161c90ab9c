/*
 * Paints axis-free charts from a ChartSpec straight onto a QPainter. frame() takes the value
 * ranges from chartRanges and insets the bounds by half the widest line stroke or point symbol.
 * Frame::pixelFor then maps each value into that inset rectangle, on a linear or base-10 log scale
 * per axis. paint() walks the marks in their order, so later marks draw over earlier ones, and
 * uses verticalBrush and strokePen for fills and strokes. All painter state changes are undone
 * before it returns.
 */
#include "app/charts/MiniChart.h"

#include "app/look/Palette.h"
#include "app/look/Shapes.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace plovik::charts::MiniChart {

namespace {

// Moves to the first value's pixel and draws straight segments through the rest, so curves come
// from the caller's sampling; no values give an empty path.
QPainterPath polyline(const Frame& frame, const std::vector<QPointF>& values) {
    QPainterPath path;
    for (size_t i = 0; i < values.size(); ++i) {
        const QPointF at = frame.pixelFor(values[i]);
        if (i == 0)
            path.moveTo(at);
        else
            path.lineTo(at);
    }
    return path;
}

// Half the widest stroke or symbol: how far a mark may reach past its value's pixel.
double reach(const ChartSpec& spec) {
    // Only line widths and point symbols count, so a spec of only areas, bars and rules gets no
    // inset.
    double half = 0;
    for (const Mark& mark : spec.marks) {
        if (const auto* line = std::get_if<LineMark>(&mark)) half = std::max(half, line->width / 2);
        if (const auto* points = std::get_if<PointMark>(&mark))
            for (const Point& p : points->points) half = std::max(half, symbolDiameter(p.area) / 2);
    }
    return half;
}

// t is the value's fraction of the range, then spread from `from` to `to`: range 0..10, v = 5,
// pixels 100..300 gives t = 0.5 and 200; on a log axis range 1..100, v = 10 gives t = 1/2 too.
double scaled(double v, Range range, bool log, double from, double to) {
    const double t = log ? (std::log10(v) - std::log10(range.lo)) / (std::log10(range.hi) - std::log10(range.lo))
                         : (v - range.lo) / (range.hi - range.lo);
    return from + t * (to - from);
}

}  // namespace

QBrush verticalBrush(const VerticalGradient& fill) {
    // ObjectMode makes 0..1 span each filled shape's own bounding box, so every bar or area runs
    // from top colour to bottom colour however tall it is.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, fill.top);
    gradient.setColorAt(1, fill.bottom);
    return gradient;
}

QPen strokePen(const QColor& colour, double width, const QVector<qreal>& dash, Qt::PenCapStyle cap) {
    QPen pen(colour, width, Qt::SolidLine, cap, cap == Qt::RoundCap ? Qt::RoundJoin : Qt::MiterJoin);
    // QPen measures dashes in stroke widths, so pixel lengths are divided by the width: a 6-pixel
    // dash at width 2 becomes 3. A zero width or empty dash leaves the pen solid.
    if (!dash.isEmpty() && width > 0) {
        QVector<qreal> pattern;
        for (qreal length : dash) pattern << length / width;
        pen.setDashPattern(pattern);
    }
    return pen;
}

QPointF Frame::pixelFor(QPointF value) const {
    return {scaled(value.x(), ranges.x, logX, plot.left(), plot.right()),
            scaled(value.y(), ranges.y, logY, plot.bottom(), plot.top())};
}

Frame frame(const ChartSpec& spec, const QRectF& bounds) {
    // Capping at half the bounds keeps the inset rectangle from turning inside out: bounds 10 by 6
    // with a reach of 4 inset by 3, leaving a plot of zero height.
    const double inset = std::min({reach(spec), bounds.width() / 2, bounds.height() / 2});
    return {chartRanges(spec), bounds.adjusted(inset, inset, -inset, -inset), spec.x.scale == AxisScale::Logarithmic,
            spec.y.scale == AxisScale::Logarithmic};
}

void paint(QPainter& painter, const QRectF& bounds, const ChartSpec& spec) {
    if (bounds.isEmpty()) return;
    const Frame f = frame(spec, bounds);
    // A log axis has no zero, so areas and bars stand on the bottom edge; otherwise on zero
    // clamped into the y range, so a range of 5..20 puts it at the bottom and -10..10 in the
    // middle.
    const double baseline =
        f.logY ? f.plot.bottom() : f.pixelFor({0, std::clamp(0.0, f.ranges.y.lo, f.ranges.y.hi)}).y();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Mark& mark : spec.marks) {
        if (const auto* line = std::get_if<LineMark>(&mark)) {
            painter.setPen(strokePen(line->colour, line->width, line->dash, Qt::RoundCap));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(polyline(f, shapedLine(line->xs, line->ys, line->interpolation)));
        } else if (const auto* area = std::get_if<AreaMark>(&mark)) {
            const std::vector<QPointF> values = shapedLine(area->xs, area->ys, area->interpolation);
            // An empty curve is skipped because front() and back() below need a value.
            if (values.empty()) continue;
            QPainterPath path = polyline(f, values);
            // Drops from the last value to the baseline and back to the first value's x, closing
            // the area under the curve.
            path.lineTo(f.pixelFor(values.back()).x(), baseline);
            path.lineTo(f.pixelFor(values.front()).x(), baseline);
            path.closeSubpath();
            painter.setPen(Qt::NoPen);
            painter.setBrush(verticalBrush(area->fill));
            painter.drawPath(path);
        } else if (const auto* points = std::get_if<PointMark>(&mark)) {
            painter.setPen(Qt::NoPen);
            for (const Point& p : points->points) {
                const double radius = symbolDiameter(p.area) / 2;
                // The negated comparison also rejects a NaN radius; points with non-finite
                // coordinates are skipped too.
                if (!(radius > 0) || !std::isfinite(p.x) || !std::isfinite(p.y)) continue;
                const QPointF at = f.pixelFor({p.x, p.y});
                painter.setBrush(Palette::faded(p.colour, std::clamp(p.opacity, 0.0, 1.0)));
                if (p.shape == PointShape::Circle) {
                    painter.drawEllipse(at, radius, radius);
                } else {
                    const QPointF diamond[] = {at + QPointF(0, -radius), at + QPointF(radius, 0),
                                               at + QPointF(0, radius), at + QPointF(-radius, 0)};
                    painter.drawPolygon(diamond, 4);
                }
            }
        } else if (const auto* bars = std::get_if<BarMark>(&mark)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(verticalBrush(bars->fill));
            // Bars pair xs and ys only as far as the shorter of the two lists.
            for (size_t i = 0; i < std::min(bars->xs.size(), bars->ys.size()); ++i) {
                const double x = bars->xs[i] + bars->offset;
                // A bar spans x ± width/2 from its value to the baseline; only b's x is used. With
                // x = 3, offset 0.2 and width 0.4 it covers 3.0 to 3.4. normalized() turns bars
                // below the baseline right side up.
                const QPointF a = f.pixelFor({x - bars->width / 2, bars->ys[i]});
                const QPointF b = f.pixelFor({x + bars->width / 2, 0});
                painter.drawPath(
                    Shapes::roundedRect(QRectF(a, QPointF(b.x(), baseline)).normalized(), bars->cornerRadius));
            }
        } else if (const auto* rule = std::get_if<RuleMark>(&mark)) {
            painter.setPen(strokePen(rule->colour, rule->width, rule->dash, Qt::FlatCap));
            // The one value is mapped on both axes; a horizontal rule uses its y, a vertical one
            // its x, and either crosses the full bounds, not just the inset plot.
            const QPointF at = f.pixelFor({rule->value, rule->value});
            if (rule->orientation == RuleOrientation::Horizontal)
                painter.drawLine(QPointF(bounds.left(), at.y()), QPointF(bounds.right(), at.y()));
            else
                painter.drawLine(QPointF(at.x(), bounds.top()), QPointF(at.x(), bounds.bottom()));
        }
    }
    painter.restore();
}

}  // namespace plovik::charts::MiniChart

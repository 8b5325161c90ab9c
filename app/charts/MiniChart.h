#pragma once

#include "app/charts/ChartMath.h"
#include "app/charts/ChartSpec.h"

#include <QBrush>
#include <QPen>
#include <QPointF>
#include <QRectF>

class QPainter;

// Charts without axes (a tile's trend line, a table row's growth graph) painted straight onto a QPainter from the
// same description and the same sampled curves as ChartWidget: a plot widget per tile or per table row would be far
// too heavy. Lines, areas, points, bars and rules are drawn; axes, ticks, titles, legends and annotations are not.
namespace plovik::charts::MiniChart {

// Where a chart painted in some bounds puts its values.
struct Frame {
    ChartRanges ranges;
    QRectF plot;  // the bounds inset by half the widest stroke or symbol, so no mark is cut at the edge
    bool logX = false;
    bool logY = false;

    QPointF pixelFor(QPointF value) const;
};

Frame frame(const ChartSpec& spec, const QRectF& bounds);

// The fill of a gradient over each shape's own height, and a stroke whose dash lengths are pixels (QPen counts them
// in stroke widths): shared with ChartWidget so both draw a mark alike.
QBrush verticalBrush(const VerticalGradient& fill);
QPen strokePen(const QColor& colour, double width, const QVector<qreal>& dash, Qt::PenCapStyle cap);

void paint(QPainter& painter, const QRectF& bounds, const ChartSpec& spec);

}  // namespace plovik::charts::MiniChart

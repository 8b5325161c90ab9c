#pragma once

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include <algorithm>

// The shapes of the glass look. Continuous ("smoothed") corners are drawn as ordinary circular ones.
namespace plovik::Shapes {

inline QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    path.addRoundedRect(rect, r, r);
    return path;
}

inline QPainterPath capsule(const QRectF& rect) {
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2);
}

// Strokes the outline of the rounded rectangle inside its edge: the shape inset by half the line width (its radius
// too), so the line stays within the shape and a wider line never makes the shape larger.
inline void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour, qreal width) {
    const qreal half = width / 2;
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(roundedRect(rect.adjusted(half, half, -half, -half), radius - half));
    painter.restore();
}

inline void strokeCapsuleInside(QPainter& painter, const QRectF& rect, const QColor& colour, qreal width) {
    strokeInside(painter, rect, std::min(rect.width(), rect.height()) / 2, colour, width);
}

}  // namespace plovik::Shapes

#include "app/widgets/Backdrop.h"

#include "app/look/Palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace plovik {
namespace {

// A glow from `centre` fading to nothing at `radius`. It fades to the same colour at no opacity rather than to
// transparent black, so the edge of the glow never darkens.
QRadialGradient glow(QPointF centre, qreal radius, const QColor& colour, qreal opacity) {
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, Palette::faded(colour, opacity));
    gradient.setColorAt(1, Palette::faded(colour, 0));
    return gradient;
}

}  // namespace

Backdrop::Backdrop(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Backdrop::paint(QPainter& painter, const QRectF& area) {
    QLinearGradient base(area.topLeft(), area.bottomLeft());
    base.setColorAt(0, QColor(20, 22, 24));
    base.setColorAt(0.5, QColor(16, 23, 26));
    base.setColorAt(1, QColor(14, 19, 22));
    painter.fillRect(area, base);
    painter.fillRect(area, glow(area.topLeft(), 700, Palette::accentGreen, 0.16));
    painter.fillRect(area, glow(area.bottomRight(), 800, Palette::accentTeal, 0.10));
}

void Backdrop::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

}  // namespace plovik

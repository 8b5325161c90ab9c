#include "app/widgets/GlassIconButton.h"

#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/TextLabels.h"

#include <QPainter>
#include <QPainterPath>

namespace plovik {
namespace {

constexpr int kSymbolSize = 15;

QRectF circleIn(const QWidget& widget) {
    const QRectF area(widget.rect());
    const qreal side = std::min(area.width(), area.height());
    return {area.center().x() - side / 2, area.center().y() - side / 2, side, side};
}

}  // namespace

GlassIconButton::GlassIconButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    TextLabels::setToolTip(*this, help);
    setAccessibleName(help);
    FocusRing::follow(*this, [this] {
        const QRectF circle = circleIn(*this);
        return FocusRing::Shape{circle, circle.width() / 2};
    });
}

void GlassIconButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

bool GlassIconButton::hitButton(const QPoint& pos) const {
    QPainterPath circle;
    circle.addEllipse(circleIn(*this));
    return circle.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void GlassIconButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleIn(*this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::faded(Palette::surfacePanel, 0.5));  // the material
    painter.drawEllipse(circle);
    // The ring is centred on the outline; its outer half-pixel falls outside the widget and is cut, which at a
    // 1-pixel line only shows as the four outermost points being a touch fainter.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::white(0.08), 1));
    painter.drawEllipse(circle);
    Symbols::draw(painter, circle, m_symbol, kSymbolSize, Palette::textSecondary);
}

}  // namespace plovik

#include "app/widgets/Badge.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/widgets/SoftShadow.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plovik {
namespace {

constexpr qreal kDot = 7;
constexpr qreal kGlowBlur = 4;
constexpr qreal kGap = 6;
constexpr qreal kPadX = 12;
constexpr qreal kPadY = 6;

QFont textFont() {
    return Fonts::ui(13, Fonts::Weight::semibold);
}

}  // namespace

Badge::Badge(const QString& text, const QColor& tint, QWidget* parent) : QWidget(parent), m_text(text), m_tint(tint) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Badge::setText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

void Badge::setTint(const QColor& tint) {
    m_tint = tint;
    update();
}

QSize Badge::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const qreal width = kDot + kGap + metrics.horizontalAdvance(m_text) + 2 * kPadX;
    const qreal height = std::max(kDot, metrics.height()) + 2 * kPadY;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void Badge::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF badge(rect());
    painter.fillPath(Shapes::capsule(badge), Palette::faded(m_tint, 0.14));

    // The dot glows in its own colour: a shadow without offset.
    const QRectF dot(kPadX, badge.center().y() - kDot / 2, kDot, kDot);
    SoftShadow::draw(painter, dot, kDot / 2, kGlowBlur, m_tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tint);
    painter.drawEllipse(dot);

    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(m_tint);
    painter.drawText(QPointF(dot.right() + kGap, badge.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                     m_text);
}

}  // namespace plovik

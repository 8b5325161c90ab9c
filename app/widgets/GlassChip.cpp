#include "app/widgets/GlassChip.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plovik {
namespace {

constexpr int kSymbolSize = 13;
constexpr qreal kGap = 7;
constexpr qreal kPadX = 15;
constexpr qreal kPadY = 9;

QFont textFont() {
    return Fonts::ui(14, Fonts::Weight::semibold);
}

}  // namespace

GlassChip::GlassChip(const QString& text, bool on, QWidget* parent) : QWidget(parent), m_text(text), m_on(on) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void GlassChip::setText(const QString& text) {
    m_text = text;
    updateGeometry();
    update();
}

void GlassChip::setOn(bool on) {
    m_on = on;
    update();
}

QSize GlassChip::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    const qreal width = kSymbolSize + kGap + metrics.horizontalAdvance(m_text) + 2 * kPadX;
    const qreal height = std::max<qreal>(kSymbolSize, metrics.height()) + 2 * kPadY;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void GlassChip::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip(rect());
    painter.fillPath(Shapes::capsule(chip), Palette::white(0.06));
    Shapes::strokeCapsuleInside(painter, chip, m_on ? Palette::faded(Palette::accentGreen, 0.55) : Palette::white(0.08),
                                1);

    const qreal middle = chip.center().y();
    Symbols::draw(painter, QRectF(kPadX, middle - kSymbolSize / 2.0, kSymbolSize, kSymbolSize),
                  m_on ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dashed"), kSymbolSize,
                  m_on ? Palette::accentGreen : Palette::textTertiary);
    const QFont font = textFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(m_on ? Palette::textPrimary : Palette::textSecondary);
    painter.drawText(QPointF(kPadX + kSymbolSize + kGap, middle + (metrics.ascent() - metrics.descent()) / 2), m_text);
}

}  // namespace plovik

#include "app/widgets/GlassCard.h"

#include "app/look/Palette.h"
#include "app/look/Shapes.h"

#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

GlassCard::GlassCard(QWidget* content, std::optional<QColor> tint, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), m_content(content), m_tint(tint), m_cornerRadius(cornerRadius) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(0);
    // The content gets the card's width and the height it asks for; the stretch takes the rest, below it.
    layout->addWidget(content, 0);
    layout->addStretch(1);
}

void GlassCard::setTint(std::optional<QColor> tint) {
    m_tint = tint;
    update();
}

void GlassCard::paint(QPainter& painter, const QRectF& area, const std::optional<QColor>& tint, qreal cornerRadius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(area, cornerRadius), Palette::white(0.035));
    if (tint)
        Shapes::strokeInside(painter, area, cornerRadius, Palette::faded(*tint, 0.7), 1.5);
    else
        Shapes::strokeInside(painter, area, cornerRadius, Palette::white(0.07), 1);
    painter.restore();
}

void GlassCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_tint, m_cornerRadius);
}

}  // namespace plovik

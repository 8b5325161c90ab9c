#include "app/widgets/PanelStyle.h"

#include "app/look/Palette.h"
#include "app/look/Shapes.h"

#include <QGridLayout>
#include <QPainter>

namespace plovik {

PanelStyle::PanelStyle(QWidget* content, const QColor& border, qreal width, QWidget* parent)
    : QWidget(parent), m_content(content), m_border(border), m_width(width) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, 0, Qt::AlignCenter);
}

void PanelStyle::paint(QPainter& painter, const QRectF& area, const QColor& border, qreal width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(area, kCornerRadius), Palette::surfacePanel);
    if (width > 0) Shapes::strokeInside(painter, area, kCornerRadius, border, width);
    painter.restore();
}

void PanelStyle::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_border, m_width);
}

}  // namespace plovik

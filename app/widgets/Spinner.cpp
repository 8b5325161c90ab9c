#include "app/widgets/Spinner.h"

#include "app/look/Palette.h"

#include <QPainter>

namespace plovik {

Spinner::Spinner(int side, QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
}

void Spinner::setAngle(qreal angle) {
    m_angle = angle;
    update();
}

void Spinner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = 2.5;
    const QRectF ring = QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    painter.setPen(QPen(Palette::white(0.12), pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Palette::textSecondary, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, anticlockwise: a quarter-turn arc moving clockwise.
    painter.drawArc(ring, static_cast<int>((90 - m_angle) * 16), -90 * 16);
}

}  // namespace plovik

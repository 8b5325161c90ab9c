/*
 * Paints a topic's tile either as its own widget or, through the static paint, straight into
 * another widget's painter. paintEvent hands its whole rectangle to paint, so both routes draw the
 * same tile.
 */
#include "app/screens/help/HelpIconTile.h"

#include "app/look/Shapes.h"
#include "app/look/Symbols.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace plovik {

HelpIconTile::HelpIconTile(const QString& icon, const QColor& colour, int size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_colour(colour) {
    setFixedSize(size, size);
    // Mouse events pass to the widget underneath, so a tile placed inside a row or button does not
    // take its clicks or hovers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HelpIconTile::paint(QPainter& painter, const QRectF& square, const QString& icon, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(square.topLeft(), square.bottomLeft());
    fill.setColorAt(0, colour.lighter(125));
    fill.setColorAt(1, colour);
    painter.fillPath(Shapes::roundedRect(square, square.width() * 0.26), fill);
    Symbols::draw(painter, square, icon, static_cast<int>(std::lround(square.width() * 0.5)), Qt::white);
    painter.restore();
}

void HelpIconTile::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_icon, m_colour);
}

}  // namespace plovik

#include "app/widgets/SymbolIcon.h"

#include "app/look/Palette.h"
#include "app/look/Symbols.h"

#include <QPainter>

namespace plovik {

SymbolIcon::SymbolIcon(const QString& symbol, int pixelSize, const QColor& colour, int side, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_pixelSize(pixelSize), m_colour(colour), m_side(side) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolIcon::setSymbol(const QString& symbol) {
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void SymbolIcon::setColour(const QColor& colour) {
    if (colour == m_colour) return;
    m_colour = colour;
    update();
}

void SymbolIcon::setOpacity(qreal opacity) {
    if (opacity == m_opacity) return;
    m_opacity = opacity;
    update();
}

void SymbolIcon::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, QRectF(rect()), m_symbol, m_pixelSize, Palette::faded(m_colour, m_opacity));
}

}  // namespace plovik

/*
 * Tracks whether the pointer is over a self-drawn button: enter and leave set m_hover and repaint,
 * and the focus ring follows the whole rectangle with m_focusRadius corners.
 */
#include "app/widgets/HoverButton.h"

#include "app/widgets/FocusRing.h"

#include <QEnterEvent>

namespace plovik {

HoverButton::HoverButton(QWidget* parent) : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    FocusRing::follow(*this, [this] { return FocusRing::Shape{QRectF(rect()), m_focusRadius}; });
}

void HoverButton::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace plovik

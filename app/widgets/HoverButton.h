#pragma once

#include <QAbstractButton>

namespace plovik {

// A button drawn by its subclass that knows whether the pointer is over it, and repaints when that changes. Focused
// from the keyboard it shows the focus ring round its rectangle, its corners rounded by focusRadius.
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverButton(QWidget* parent = nullptr);

    bool hovered() const { return m_hover; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    // The corner radius of the shape the focus ring runs round; a capsule when half the height or more.
    void setFocusRadius(qreal radius) { m_focusRadius = radius; }

private:
    bool m_hover = false;
    qreal m_focusRadius = 10;
};

}  // namespace plovik

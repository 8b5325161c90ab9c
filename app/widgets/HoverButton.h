#pragma once

#include <QAbstractButton>

namespace plovik {

// A button drawn by its subclass that knows whether the pointer is over it, and repaints when that changes.
class HoverButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit HoverButton(QWidget* parent = nullptr);

    bool hovered() const { return m_hover; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hover = false;
};

}  // namespace plovik

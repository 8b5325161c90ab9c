#pragma once

#include <QWidget>

class QVBoxLayout;

namespace plovik {

class GlassCard;

// Content that sits in a plain glass card (radius 22) while `on`, and stands on its own, unchanged, while off: for
// a view that is a panel in one place and part of a larger panel in another.
class PanelIf : public QWidget {
    Q_OBJECT

public:
    PanelIf(QWidget* content, bool on, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_card != nullptr; }
    QWidget* content() const { return m_content; }
    // Null while off.
    GlassCard* card() const { return m_card; }

    static constexpr qreal kCornerRadius = 22;

private:
    QWidget* m_content;
    GlassCard* m_card = nullptr;
    QVBoxLayout* m_layout;
};

}  // namespace plovik

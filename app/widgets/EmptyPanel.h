#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace plovik {

class GlassPillButton;
class PlainLabel;

// The card a screen shows while it has nothing to show yet: a mint symbol, a bold title and a short text (at most
// 460 pixels wide, wrapped and centred), and optionally a primary button, all centred in a plain glass card.
class EmptyPanel : public QWidget {
    Q_OBJECT

public:
    // `actionTitle` gives the button its title; without one the panel has no button.
    EmptyPanel(const QString& icon, const QString& title, const QString& text,
               std::optional<QString> actionTitle = std::nullopt, QWidget* parent = nullptr);

    PlainLabel* titleLabel() const { return m_title; }
    PlainLabel* textLabel() const { return m_text; }
    // Null without an action.
    GlassPillButton* actionButton() const { return m_button; }

    static constexpr int kTextWidth = 460;

signals:
    // The button was pressed.
    void actionTriggered();

private:
    PlainLabel* m_title;
    PlainLabel* m_text;
    GlassPillButton* m_button = nullptr;
};

}  // namespace plovik

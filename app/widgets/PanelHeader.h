#pragma once

#include <QString>
#include <QWidget>

namespace plovik {

class AppContext;
class HelpButton;
class SectionLabel;

// The title row of a panel: the panel's symbol in white on a 26-pixel rounded tile of the accent gradient, the
// title as a mint section label, then empty space up to the right edge, where a small help button for the panel's
// topic sits when it has one.
class PanelHeader : public QWidget {
    Q_OBJECT

public:
    // Without a help topic: the row ends in its empty space.
    PanelHeader(const QString& title, const QString& icon, QWidget* parent = nullptr);
    // With the help button for `helpTopic`, which writes the context's preferences and sends its help command.
    PanelHeader(const QString& title, const QString& icon, const QString& helpTopic, AppContext& context,
                QWidget* parent = nullptr);

    SectionLabel* titleLabel() const { return m_title; }
    // Null without a help topic.
    HelpButton* helpButton() const { return m_help; }

    static constexpr int kSpacing = 10;
    static constexpr int kTileSide = 26;

private:
    SectionLabel* m_title = nullptr;
    HelpButton* m_help = nullptr;
};

}  // namespace plovik

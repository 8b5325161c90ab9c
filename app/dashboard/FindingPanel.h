#pragma once

#include "app/models/Money.h"
#include "core/findings/Finding.h"

#include "app/widgets/HoverButton.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace plovik {

class AppContext;
class Clipboard;
class Clock;
class GlassCard;
class GlassPillButton;

// The proposed change: a light bulb and the text, on a rounded box of the tint at 0.1.
class SuggestionBox : public QWidget {
    Q_OBJECT

public:
    // `lines` caps the text's lines, the last one cut with an ellipsis; nothing lets it wrap to its full height.
    SuggestionBox(const QString& text, const QColor& tint, std::optional<int> lines = std::nullopt,
                  QWidget* parent = nullptr);

    QColor tint() const { return m_tint; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tint;
};

// A rule for CLAUDE.md with its copy button. A press puts the rule and one line feed on the clipboard and shows
// "Copied" for two seconds; every press starts its own two seconds, each of which ends in "Copy rule".
class RuleBox : public QWidget {
    Q_OBJECT

public:
    RuleBox(const QString& rule, Clock& clock, Clipboard& clipboard, QWidget* parent = nullptr);

    bool copied() const { return m_copied; }
    GlassPillButton* copyButton() const { return m_copy; }
    QLabel* ruleLabel() const { return m_rule; }

    static constexpr int kCopiedMs = 2000;

private:
    void copy();
    void setCopied(bool copied);

    Clock& m_clock;
    Clipboard& m_clipboard;
    QString m_text;
    GlassPillButton* m_copy;
    QLabel* m_rule;
    bool m_copied = false;
};

// The noisiest shell commands: name, token and run figures, and how to quieten each.
class CommandList : public QWidget {
    Q_OBJECT

public:
    explicit CommandList(const std::vector<CommandUse>& commands, QWidget* parent = nullptr);

    // "≈ 12K out · 31 runs", with " · 4 already trimmed" when any run was.
    static QString figures(const CommandUse& command);
    // The fix as rich text: its first character upper-cased, its inline Markdown rendered, the rest escaped.
    static QString fixText(const std::string& fix);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One chat (or project) behind a finding, as a row that opens the chat. A row without a chat is disabled: no
// chevron, no highlight under the pointer.
class EvidenceRow : public HoverButton {
    Q_OBJECT

public:
    EvidenceRow(const Evidence& evidence, std::function<void(const QString&)> open, QWidget* parent = nullptr);

    static constexpr int kTimeColumn = 120;
    static constexpr int kProjectColumn = 90;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One finding in full: its header (symbol, title, code, saving), the explanation, the proposed change, and what
// backs it: a rule to copy, the noisiest commands, and the chats behind it, five at a time unless all are asked for.
class FindingPanel : public QWidget {
    Q_OBJECT

public:
    // `open` receives an evidence row's chat. The rule box copies through the context's clipboard and times its
    // label with the context's clock.
    FindingPanel(AppContext& context, const Finding& finding, const Money& money,
                 std::function<void(const QString&)> open, QWidget* parent = nullptr);

    bool showAll() const { return m_showAll; }
    void setShowAll(bool showAll);
    // Null unless the finding has more rows than are listed at first.
    QAbstractButton* showButton() const { return m_showButton; }
    // Every evidence row, listed or not, in the finding's order.
    const std::vector<EvidenceRow*>& evidenceRows() const { return m_rows; }
    // The rows listed now.
    int listedRows() const;
    GlassCard* card() const { return m_card; }
    // Null when the finding has none.
    RuleBox* ruleBox() const { return m_ruleBox; }
    CommandList* commandList() const { return m_commands; }
    QLabel* savingLabel() const { return m_saving; }

    static constexpr int kFirstRows = 5;
    // How many of `count` rows are listed.
    static int listed(int count, bool showAll);
    // The show button's title, or nothing when all rows always fit.
    static std::optional<QString> showButtonTitle(int count, bool showAll);

private:
    void relist();

    bool m_showAll = false;
    GlassCard* m_card = nullptr;
    QAbstractButton* m_showButton = nullptr;
    std::vector<EvidenceRow*> m_rows;
    RuleBox* m_ruleBox = nullptr;
    CommandList* m_commands = nullptr;
    QLabel* m_saving = nullptr;
};

}  // namespace plovik

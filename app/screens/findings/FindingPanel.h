#pragma once

#include "app/models/Money.h"
#include "core/findings/Finding.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTextDocument>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QEnterEvent;
class QLabel;
class QMouseEvent;
class QVariantAnimation;
class QVBoxLayout;

namespace plovik {

class AppContext;
class Clipboard;
class Clock;
class ElidedLabel;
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
// "Copied" for two seconds; every press starts its own two seconds, each of which ends in "Copy rule". The label's
// text and symbol change at once; on screen the old label fades out as the new one fades in.
class RuleBox : public QWidget {
    Q_OBJECT

public:
    RuleBox(const QString& rule, Clock& clock, Clipboard& clipboard, QWidget* parent = nullptr);

    bool copied() const { return m_copied; }
    GlassPillButton* copyButton() const { return m_copy; }
    QLabel* ruleLabel() const { return m_rule; }
    // Running while the copy button's labels cross-fade; null otherwise.
    QVariantAnimation* labelFade() const { return m_fade; }

    static constexpr int kCopiedMs = 2000;
    static constexpr int kLabelFadeMs = 250;

private:
    void copy();
    void setCopied(bool copied);
    void showLabel();
    void crossFade(const QPixmap& before, const QRect& where);
    void endFade();

    Clock& m_clock;
    Clipboard& m_clipboard;
    QString m_text;
    GlassPillButton* m_copy;
    QLabel* m_rule;
    bool m_copied = false;
    QVariantAnimation* m_fade = nullptr;
    QPointer<QWidget> m_ghost;  // the previous label, fading out over the button
};

// One noisy command: its name, its figures and how to quieten it, in columns whose first lines share one baseline
// whatever their fonts. The name and figures are cut to one line; the fix wraps to its full height.
class CommandRow : public QWidget {
    Q_OBJECT

public:
    explicit CommandRow(const CommandUse& command, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The name's, the figures' and the fix's first baseline, from the row's top, at the current width.
    std::array<qreal, 3> baselines() const;
    // The left edge of the name, figures and fix columns.
    static std::array<int, 3> columnLefts();

    static constexpr int kNameColumn = 150;
    static constexpr int kFiguresColumn = 260;
    static constexpr int kSpacing = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Lines {
        qreal baseline;  // shared by the three columns
        qreal fixTop;    // where the fix's document starts
        int height;
    };
    Lines linesAt(int width) const;

    QString m_name;
    QString m_figures;
    mutable QTextDocument m_fix;  // laid out at whatever width was asked last
};

// The noisiest shell commands: name, token and run figures, and how to quieten each.
class CommandList : public QWidget {
    Q_OBJECT

public:
    explicit CommandList(const std::vector<CommandUse>& commands, QWidget* parent = nullptr);

    const std::vector<CommandRow*>& rows() const { return m_rows; }

    // "≈ 12K out · 31 runs", with " · 4 already trimmed" when any run was.
    static QString figures(const CommandUse& command);
    // The fix as rich text: its first character upper-cased, its inline Markdown rendered, the rest escaped.
    static QString fixText(const std::string& fix);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<CommandRow*> m_rows;
};

// The chats (or projects) behind a finding, one row each: name, project, time and detail in columns shared by every
// row, and a chevron on rows that open a chat. One widget draws and hit-tests every listed row, so listing thousands
// costs no more widgets than listing five, and a row's texts are formatted only once it is first drawn. A row without
// a chat is inert: no chevron, no highlight under the pointer, a press does nothing.
class EvidenceList : public QWidget {
    Q_OBJECT

public:
    enum class Column { name, project, time, detail, chevron };

    EvidenceList(std::vector<Evidence> evidence, std::function<void(const QString&)> open, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(m_rows.size()); }
    int listed() const { return m_listed; }
    // Lists the first `rows` rows. The detail column's room is measured again over the rows now listed.
    void setListed(int rows);

    // The row's chat, as a press on it opens; nothing when it has none.
    std::optional<QString> chat(int row) const;
    // Opens the row's chat as a press on it does; a row without a chat does nothing.
    void activate(int row);
    // The listed row under `point`, or -1.
    int rowAt(QPoint point) const;
    // The row the pointer is over, or -1.
    int hoveredRow() const { return m_hovered; }
    QRect rowRect(int row) const;
    // Where a column stands in a row at the current width; every row shares these columns.
    QRect columnRect(int row, Column column) const;
    // A column's whole text, on one line.
    QString text(int row, Column column) const;
    // A column's text as drawn at the current width: cut to one line with an ellipsis when longer than its column,
    // the detail's amount of money kept whole.
    QString shownText(int row, Column column) const;
    // The width the detail column keeps before the name narrows: the widest listed detail's, up to a cap.
    int detailRoom() const { return m_detailRoom; }
    // How many rows have had their texts formatted (rows are formatted when first drawn or asked for).
    int formattedRows() const;
    int rowHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kTimeColumn = 120;
    static constexpr int kProjectColumn = 90;
    static constexpr int kNameMinimum = 120;
    static constexpr int kNameMaximum = 360;
    static constexpr int kDetailRoomCap = 360;
    static constexpr int kPaddingX = 12;
    static constexpr int kPaddingY = 7;
    static constexpr int kSpacing = 12;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Texts {
        QString name;
        QString project;
        QString time;
        QString detail;
    };
    struct Columns {
        int name;
        int detail;
    };
    Columns columnsAt(int width) const;
    const Texts& texts(int row) const;
    void measureDetailRoom();
    void hover(int row);

    std::vector<Evidence> m_rows;
    std::function<void(const QString&)> m_open;
    mutable std::vector<std::optional<Texts>> m_texts;
    int m_listed = 0;
    std::vector<std::pair<int, int>> m_rooms;  // detail rooms measured so far, by the number of rows listed
    int m_detailRoom = 0;
    int m_hovered = -1;
    int m_pressed = -1;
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
    // The chats behind the finding; null when it has none.
    EvidenceList* evidenceList() const { return m_evidence; }
    // The rows listed now.
    int listedRows() const;
    GlassCard* card() const { return m_card; }
    // Null when the finding has none.
    RuleBox* ruleBox() const { return m_ruleBox; }
    CommandList* commandList() const { return m_commands; }
    QLabel* savingLabel() const { return m_saving; }
    // Why the finding's dollars read "—" (Money::noRateText); null when they show.
    QLabel* moneyNote() const { return m_moneyNote; }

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
    EvidenceList* m_evidence = nullptr;
    RuleBox* m_ruleBox = nullptr;
    CommandList* m_commands = nullptr;
    QLabel* m_saving = nullptr;
    QLabel* m_moneyNote = nullptr;
};

}  // namespace plovik

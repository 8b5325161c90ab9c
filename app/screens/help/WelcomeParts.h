#pragma once

#include "app/widgets/TextLabels.h"

#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace plovik {

class GlassPillButton;
class SymbolIcon;

// The small pieces the welcome sheet is built from. Each shows what it is given and holds no state of the
// models'; the sheet decides what they show and when. Only the texts of the benefit cards, the steps and the link
// cards render inline Markdown (the sheet's own bold runs); every other text is shown as typed.

// The caption over each section: upper case, bold, spaced out, in mint.
class WelcomeLabel final : public PlainLabel {
    Q_OBJECT

public:
    explicit WelcomeLabel(const QString& text, QWidget* parent = nullptr);
};

// A line of small print.
class Hint final : public PlainLabel {
    Q_OBJECT

public:
    explicit Hint(const QString& text = {}, QWidget* parent = nullptr);
};

// A promise under the sheet's title: a green symbol and a short text on a faint capsule.
class TrustChip final : public QWidget {
    Q_OBJECT

public:
    TrustChip(const QString& symbol, const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// What the three kinds of card share: a rounded, faintly filled frame with a thin edge, taking all the room it is
// given with its content at the top, so cards side by side in one row are as tall as the tallest.
class WelcomeCard : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kRadius = 18;

    static constexpr qreal kFill = 0.035;

    WelcomeCard(QColor edge, int inset, qreal fillOpacity = kFill, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // A fill over the base one, inside the card's shape; none by default.
    virtual void paintTint(QPainter& painter, const QRectF& shape) const;

private:
    QColor m_edge;
    qreal m_fill;
    QVBoxLayout* m_column;
};

// One card of "What you get": an icon tile and a title over a text.
class BenefitCard final : public WelcomeCard {
    Q_OBJECT

public:
    BenefitCard(const QString& symbol, QColor colour, const QString& title, const QString& text,
                QWidget* parent = nullptr);

protected:
    void paintTint(QPainter& painter, const QRectF& shape) const override;

private:
    QColor m_colour;
};

// How many quick-start steps are done: a ring filling clockwise from 12 o'clock and its text. The ring moves to a
// new count on a spring.
class ProgressPill final : public QWidget {
    Q_OBJECT

public:
    explicit ProgressPill(QWidget* parent = nullptr);
    void setProgress(int done, int of);
    // What the ring shows now (mid-move while it grows).
    qreal shownFraction() const { return m_shown; }
    QString text() const;
    QColor textColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PlainLabel* m_text;
    bool m_drawn = false;
    qreal m_target = 0;
    qreal m_shown = 0;
    QVariantAnimation m_move;  // the ring's fraction; named "move" for tests
};

// One quick-start step: its badge (a check on the accent disc when done, else its number in an outline), its title
// with an optional tag that shows only until the step is done, its text, and the step's own controls under it.
class StepRow final : public QWidget {
    Q_OBJECT

public:
    struct Tag {
        QString text;
        QColor colour;
    };
    StepRow(int n, std::optional<Tag> tag, const QString& title, const QString& text, QWidget* extra,
            QWidget* parent = nullptr);

    // Done or not; the badge changes on a spring when the row is shown, at once otherwise.
    void setDone(bool done);
    bool done() const { return m_done; }
    // How far the badge has gone to its done look: 0 undone, 1 done (a little past 1 on the way).
    qreal badgeShown() const;
    QLabel* titleLabel() const { return m_title; }
    QWidget* tagChip() const { return m_tag; }
    QLabel* textLabel() const { return m_text; }

    static constexpr int kInsetX = 18;
    static constexpr int kBadge = 30;
    static constexpr int kSpacing = 16;

private:
    class Badge;

    int m_n;
    bool m_done = false;
    Badge* m_badge;
    PlainLabel* m_title;
    QWidget* m_tag = nullptr;
    QLabel* m_text;
};

// The line between two steps, starting under their text column.
class StepDivider final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIndent = StepRow::kInsetX + StepRow::kBadge + StepRow::kSpacing;

    explicit StepDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A number of "Your first look" drawn at 30 pixels, shrinking down to 60 % when the tile is too narrow and only
// then cut with an ellipsis, never wrapped.
class FittedValue final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal kLeastScale = 0.6;

    explicit FittedValue(const QString& text, QWidget* parent = nullptr);
    // The scale the text is drawn at when it is `textWidth` wide at full size and `available` is there.
    static qreal scaleFor(qreal textWidth, qreal available);
    QString text() const { return m_text; }
    // The text as drawn at the current width, and its scale.
    QString shownText() const;
    qreal shownScale() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// One figure of "Your first look": its label in its colour, the value when there is one, and the note (standing
// in for the figure, larger and brighter, when there is no value). Coming in, it grows from 97 % of its size around
// its centre while it fades in.
class LookTile final : public WelcomeCard {
    Q_OBJECT

public:
    static constexpr qreal kFromScale = 0.97;

    LookTile(const QString& label, QColor colour, const std::optional<QString>& value, const QString& note,
             QWidget* parent = nullptr);
    FittedValue* value() const { return m_value; }
    PlainLabel* note() const { return m_note; }
    // Shows the tile at `progress` of its way in: 0 as it starts, 1 (and from then on) in.
    void appear(qreal progress);

protected:
    void paintTint(QPainter& painter, const QRectF& shape) const override;

private:
    QColor m_colour;
    FittedValue* m_value = nullptr;
    PlainLabel* m_note;
};

// One card of "Find everything else": a symbol, a title with its shortcut, a text, and a button at the bottom that
// runs `action`.
class LinkCard final : public WelcomeCard {
    Q_OBJECT

public:
    LinkCard(const QString& symbol, QColor colour, const QString& title, const QString& shortcut, const QString& text,
             const QString& button, std::function<void()> action, QWidget* parent = nullptr);
    GlassPillButton* button() const { return m_button; }

private:
    GlassPillButton* m_button;
};

// A label of the sheet's own text with inline Markdown rendered, wrapping to its width.
QLabel* markdownLabel(const QString& text, const QFont& font, QColor colour, QWidget* parent);

}  // namespace plovik

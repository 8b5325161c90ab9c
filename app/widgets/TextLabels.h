#pragma once

#include <QFont>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <vector>

class QFontMetricsF;
class QPoint;
class QRect;

// Text that may come from a chat log (titles, prompts, paths, project names, model and tool names, marker labels)
// reaches the screen only through these. A QLabel and a tooltip guess whether a text is HTML and render it if it
// looks so: a chat titled <img src="file:///..."> would load a local file. These show the characters as typed, less
// the bidirectional controls (TextLabels::shown): a right-to-left override in a title would reverse what follows it.
namespace plovik {

// A QLabel fixed to plain text. A wrapped one keeps the heights it has worked out: QLabel lays its text out again at
// every request, and a page of wrapped labels is asked for the same few widths many times over while it is laid out.
class PlainLabel : public QLabel {
    Q_OBJECT

public:
    explicit PlainLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Hides QLabel::setText, which is not virtual: the text as TextLabels::shown gives it.
    void setText(const QString& text);

    int heightForWidth(int width) const override;

private:
    // What the heights depend on besides the width; another one empties m_heights.
    struct HeightInputs {
        QString text;
        QFont font;
        QMargins margins;
        int frame = 0;
        int margin = 0;
        int indent = 0;
        Qt::Alignment alignment;
        bool operator==(const HeightInputs&) const = default;
    };
    HeightInputs heightInputs() const;

    mutable HeightInputs m_heightInputs;
    mutable QHash<int, int> m_heights;
};

// One line of text cut with an ellipsis where it does not fit: at the end, or in the middle (paths, where both ends
// matter). Line breaks in the text show as spaces. Draws in the widget's font and its palette's WindowText.
class ElidedLabel : public QWidget {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The line as drawn at the current width.
    QString shownText() const;
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_line;  // the text on one line
    Qt::TextElideMode m_mode;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// Text wrapped at word boundaries to the widget's width and clamped to a number of lines, the last one cut with an
// ellipsis when the text goes on. Its height follows its width. Draws in the widget's font and WindowText.
class ClampedLabel : public QWidget {
    Q_OBJECT

public:
    explicit ClampedLabel(const QString& text = {}, int maxLines = 2, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // The lines as drawn at `width`.
    QStringList linesAt(qreal width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    int m_maxLines;
    // The lines at the widths last asked for: a layout asks the same widths again and again, and each asking would
    // shape the whole text anew.
    mutable std::vector<std::pair<qreal, QStringList>> m_lines;
};

namespace TextLabels {

// The text without bidirectional embedding, override and isolate controls (LogText::shown).
QString shown(const QString& text);

// The rich text that a tooltip shows as exactly `plain`: escaped, with line breaks kept. Empty for empty.
QString toolTip(const QString& plain);
// Sets the widget's tooltip to show `plain` as typed.
void setToolTip(QWidget& widget, const QString& plain);
// Shows `plain` as typed in a tooltip (QToolTip::showText); an empty text hides the tooltip.
void showToolTip(const QPoint& globalPos, const QString& plain, QWidget* widget, const QRect& area);

// `line` cut with an ellipsis to fit `width` in `metrics`, never inside an amount of money ("$23.45", "$1,235 (12%)"):
// the text after the first amount gives way first, then the text before it. An amount wider than `width` stays
// whole, to be clipped where it is drawn.
QString elidedKeepingAmount(const QString& line, const QFontMetricsF& metrics, qreal width);

// The colour the widget's text is drawn in (its palette's window text).
void setTextColour(QWidget& widget, const QColor& colour);
// A plain label in `font`, in `colour` or, without one, the palette's text colour.
PlainLabel* plainLabel(const QString& text, const QFont& font, std::optional<QColor> colour, QWidget* parent);

// A row holding the widget across its width, up to `maxWidth`, in the middle. Wrapped text aligned alone would
// wrap at whatever width its size hint guessed; here it takes the width it may have. Only the widget's horizontal
// size policy changes, so a label that wraps keeps its height-for-width.
QHBoxLayout* centredRow(QWidget* widget, int maxWidth = QWIDGETSIZE_MAX);

}  // namespace TextLabels

}  // namespace plovik

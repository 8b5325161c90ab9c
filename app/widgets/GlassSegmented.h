#pragma once

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

class QKeyEvent;

namespace plovik {

class ShadowHalo;

// The capsule segmented control of the glass look: the top bar's screen switcher, the period controls, the plan
// and mode pickers. One segment per option, in order; the selected one sits on the accent gradient, and when the
// selection changes the highlight slides to its new segment on a spring.
//
// The selection belongs to the caller: clicking a segment makes its option the selection and emits `activated`
// (also when it already was selected); the caller writes its model and, when the model changes otherwise, calls
// setSelection. A selection that is not among the options highlights nothing.
//
// Segment texts are never cut: the control takes the width its texts need (its size is fixed at that).
//
// From the keyboard: Tab reaches the control on its selected segment, Left and Right move among the segments (the
// focus ring shows which) and Space or Return chooses one, as a click would (Return only while the ring shows). Disabled, the whole control is drawn
// faint at 45 % and its selected segment on a plain white capsule in place of the accent gradient; it takes neither
// clicks nor keys.
class GlassSegmented : public QWidget {
    Q_OBJECT

public:
    struct Option {
        QVariant value;  // identifies the option; compared with the selection
        QString label;
        QString symbol;  // a symbol name (Symbols), or empty for none
    };

    // What one segment shows, in the control's coordinates.
    struct Segment {
        QRectF rect;  // the padded segment; its capsule is what a click must hit
        bool showsSymbol = false;
        bool showsText = false;
        bool selected = false;  // on the highlight, in bold white; otherwise semibold textSecondary
        QString toolTip;        // plain text; empty for none
    };

    explicit GlassSegmented(QWidget* parent = nullptr);
    ~GlassSegmented() override;

    void setOptions(std::vector<Option> options);
    const std::vector<Option>& options() const { return m_options; }
    // The text size in pixels (13 in the top bar and the period controls); symbols are 2 smaller and the space
    // around them scales with it.
    void setTextSize(int size);
    // Off: a segment with a symbol shows the symbol alone, with its label as tooltip.
    void setShowLabels(bool show);

    void setSelection(const QVariant& value);
    QVariant selection() const { return m_selection; }

    const std::vector<Segment>& segments() const { return m_segments; }
    // Where the highlight is drawn now (mid-slide while it moves); null when nothing is selected.
    QRectF highlightRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // A segment was clicked and its option is now the selection.
    void activated(const QVariant& value);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayout();
    int segmentAt(QPointF point) const;
    int selectedIndex() const;
    void choose(int index);
    void moveKeyboard(int index);
    bool isOwnKey(const QKeyEvent& key) const;
    void paintControl(QPainter& painter) const;
    void paintShadow(QPainter& painter) const;
    QColor foreground(int index) const;
    void paintSegment(QPainter& painter, const Option& option, const Segment& segment, const QColor& colour) const;

    std::vector<Option> m_options;
    std::vector<Segment> m_segments;
    QVariant m_selection;
    int m_textSize = 13;
    bool m_showLabels = true;
    QSizeF m_track;
    int m_pressed = -1;
    int m_keyboard = -1;          // the segment the keyboard is on
    int m_slideFrom = -1;         // the segment the highlight is leaving
    QVariantAnimation m_slide;    // the highlight's rectangle while it moves; named "slide" for tests
    QPointer<ShadowHalo> m_halo;  // the highlight's shadow where it spills past the control
};

}  // namespace plovik

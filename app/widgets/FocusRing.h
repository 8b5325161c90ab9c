#pragma once

#include <QRectF>
#include <Qt>

#include <functional>
#include <optional>

class QKeyEvent;
class QPainter;
class QStyleOptionViewItem;
class QWidget;

// Where the keyboard is, drawn one way for every control of the glass look: a ring in the accent colour a little
// outside the control's shape. The ring shows only while the control holds focus that came from the keyboard (Tab,
// Backtab or a shortcut): focus given by a click or by the program shows none, and a click on the control takes a
// ring away. Leaving the window and coming back keeps what it was. A control that follows its focus with the ring
// shows no focus frame of the style's.
//
// A button that shows the ring also takes Return and Enter as Space: it is clicked, before any shortcut of its window
// on those keys. Without the ring (focus given by a click or by the program) Return is left to the window.
namespace plovik::FocusRing {

// A rounded rectangle in the control's coordinates; the ring runs around it.
struct Shape {
    QRectF rect;
    qreal radius = 0;
};
using ShapeOf = std::function<Shape()>;

// How far past its shape the ring reaches.
inline constexpr qreal kReach = 4;

// Makes `widget` draw the ring round `shape` (asked each time it is drawn) while it has keyboard focus. The ring is
// drawn over the widget and, where it falls outside it, over what lies around it (a ShadowHalo that the widget owns
// while the ring shows). Call once, from the widget's constructor.
void follow(QWidget& widget, ShapeOf shape);
// As follow, for a list or table whose delegate draws the ring round its current row (paintRow).
void followView(QWidget& view);
// As follow, for one of Qt's own controls (a combo box, a check box): the ring runs round its rectangle, its corners
// rounded by `radius`.
void followStandard(QWidget& control, qreal radius = 4);

// Whether `widget` holds focus that came from the keyboard.
bool shown(const QWidget& widget);
// Whether focus given for `reason` came from the keyboard: Tab, Backtab or a shortcut.
bool byKeyboard(Qt::FocusReason reason);
// Whether `widget`, a row of choices that the keyboard walks (a segmented control, a table's column titles, a chart's
// dots), takes `key` as its own: Left, Right, Home, End and Space, with no modifier but the keypad's; Return and Enter
// only while it shows the ring, as for a button.
bool isRowKey(const QKeyEvent& key, const QWidget& widget);
// For such a row of `count` choices with the keyboard on `current`: where Left, Right, Home or End take it (kept
// within the row by the caller), or nothing for another key.
std::optional<int> rowStep(const QKeyEvent& key, int current, int count);
// Draws the ring of a followed widget again: its shape has changed (a segment of a segmented control took the
// keyboard).
void reshape(QWidget& widget);

// Gives the keyboard to `to` when it lies in `leaving` (or is `leaving`), a part of the window about to be hidden or
// deleted: Qt would pass it on to the window's next control as if Tab had been pressed, showing that control's ring
// after a click, or on a control of a screen that is no longer there. `reason` is the focus reason `to` gets: one of
// the keyboard's (Tab, Backtab, shortcut) shows its ring, any other none.
void handOver(const QWidget& leaving, QWidget& to, Qt::FocusReason reason = Qt::OtherFocusReason);

// Draws the ring round `shape`.
void paint(QPainter& painter, const Shape& shape);
// For a delegate: draws the ring round `shape` when `option` is the current row of a view that holds keyboard focus.
void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const Shape& shape);

}  // namespace plovik::FocusRing

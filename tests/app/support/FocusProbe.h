#pragma once

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

// Looks at the focus ring of a control in a shown, active window.
namespace plovik::test {

// What the window shows around `control`: its rectangle and the ring's reach past it, the window drawn afresh.
QImage around(const QWidget& control);
// How many pixels of two pictures of one size differ by more than a faint anti-aliasing step.
int visiblyDifferent(const QImage& one, const QImage& other);
// How many pixels are (close to) the ring's colour.
int ringPixels(const QImage& image);

// What focus does to the look of `control`, in a shown, active window, scrolled into sight first; the keyboard is
// elsewhere before and after.
struct FocusLook {
    int ringAdded = 0;       // ring-coloured pixels that focus from Tab adds
    int changedByClick = 0;  // pixels that focus from a click changes
};
FocusLook focusLook(QWidget& control);

// Whether the widget shows that it holds the keyboard: the focus ring, or the caret of a field that takes text.
bool showsFocus(const QWidget& widget);
// A widget that Tab stopped on, and whether it showed so there.
struct TabStop {
    QWidget* widget = nullptr;
    bool showsFocus = false;
};
// Every stop of Tab in an active window, in order, going once round from where the keyboard is (at most `most`).
// `atStop`, when given, looks at each stop as Tab lands on it, before the next Tab.
std::vector<TabStop> tabStops(QWidget& window, int most = 400, const std::function<void(QWidget&)>& atStop = {});
bool reaches(const std::vector<TabStop>& stops, const QWidget* widget);
// The widget and what it lies in, for a failure's message.
QString describe(const QWidget* widget);

}  // namespace plovik::test

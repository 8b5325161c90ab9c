#pragma once

#include <QImage>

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
    int ringAdded = 0;          // ring-coloured pixels that focus from Tab adds
    int changedByClick = 0;     // pixels that focus from a click changes
};
FocusLook focusLook(QWidget& control);

}  // namespace plovik::test

#pragma once

#include "app/widgets/Backdrop.h"

namespace plovik::test {

// The focus ring on the kit's controls (plovik-shots "focus-ring"): each control as it looks unfocused, focused from
// the keyboard and focused by a click. Only one widget of a program holds focus at a time, so each control is
// focused in a window of its own and pictured there.
class FocusGallery : public Backdrop {
    Q_OBJECT

public:
    explicit FocusGallery(QWidget* parent = nullptr);
};

}  // namespace plovik::test

#pragma once

class QWidget;

// Keeps the control that the keyboard moves to in sight. Tab from a window's top bar (or the shortcut of a control)
// can give the keyboard to a control of a page that lies above or below the page's view, where its ring shows to no
// one; Qt scrolls a scroll area to its control only when Tab moves within the area. Here, whenever a control takes
// focus from the keyboard (Tab, Backtab or a shortcut), every scroll area it lies in is scrolled to show it. Focus
// given by a click or by the program moves nothing.
namespace plovik::FocusInView {

// The room kept around a control brought into view, past its focus ring.
inline constexpr int kMargin = 24;

// Starts following the keyboard in every window of the application. Once is enough; later calls do nothing.
void install();
// Scrolls each scroll area that `control` lies in, innermost first, to show it (as much of it as the area can).
void bringIntoView(QWidget& control);

}  // namespace plovik::FocusInView

#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

namespace plovik::shots {

// The controls that the keyboard reaches with the focus ring beyond the kit's (plovik-shots "keyboard-focus"): the
// top bar's brand and settings gear, the chats' column titles with the keyboard on the dollars, and the chat map of
// the fixture's last 90 days with the keyboard on its longest chat, the help window's page and the welcome sheet's
// "Show at launch". Each is focused from the keyboard in a window of its own and pictured there.
std::unique_ptr<QWidget> keyboardFocusShot(AppContext& context);
// The main window on Findings at 1480 pixels, its page scrolled to the end, after Tab from the top bar's last control:
// the page has scrolled back to show the control that took the keyboard, with its ring ("keyboard-focus-scrolled").
std::unique_ptr<QWidget> keyboardFocusScrolledShot(AppContext& context);

}  // namespace plovik::shots

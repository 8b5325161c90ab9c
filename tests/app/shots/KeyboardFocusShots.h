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

}  // namespace plovik::shots

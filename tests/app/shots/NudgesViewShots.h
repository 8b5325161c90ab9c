#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The Nudges screen over folders made beside the fixture home's own .claude folder for each state, as the main
// window would show it, on a backdrop. The folders and the screen's bookmarks go again with the shot.
namespace plovik::shots {

enum class NudgesShot {
    notInstalled,     // a .claude folder with another status line and no nudges; no projects folder
    active,           // the fixture's own .claude folder, everything current, and two project overrides
    updateAvailable,  // installed, with a script that differs from the app's
    planSheet,        // not installed, with the install plan's sheet over the screen
};

std::unique_ptr<QWidget> nudgesView(AppContext& context, NudgesShot shot);

}  // namespace plovik::shots

#pragma once

#include "app/models/Navigator.h"
#include "app/models/Screen.h"
#include "app/shell/SheetHost.h"

#include <QWidget>

#include <memory>

namespace plovik {

struct ScreenEnvironment;

// The one place where the root view gets its screens and sheets: each switch builds a fresh screen here and the
// root view deletes the one it replaces; each raised navigator flag builds its sheet here. A screen or sheet not
// built yet is a placeholder that says so.
std::unique_ptr<QWidget> makeScreen(Screen screen, ScreenEnvironment& environment);
SheetHost::Sheet makeSheet(Navigator::Sheet sheet, ScreenEnvironment& environment);

// The placeholders: the screen's symbol and title over "This part of Plovik isn't built yet."; a sheet adds a
// "Close" pill, and Escape closes it too (both lower its flag).
std::unique_ptr<QWidget> makePlaceholderScreen(Screen screen);
SheetHost::Sheet makePlaceholderSheet(Navigator::Sheet sheet, Navigator& navigator);

}  // namespace plovik

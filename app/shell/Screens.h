#pragma once

#include "app/models/Navigator.h"
#include "app/models/Screen.h"
#include "app/shell/SheetHost.h"

#include <QWidget>

#include <memory>

namespace plovik {

struct ScreenEnvironment;

// The one place where the root view gets its screens and sheets: each switch builds a fresh screen here and the
// root view deletes the one it replaces; each raised navigator flag builds its sheet here.
std::unique_ptr<QWidget> makeScreen(Screen screen, ScreenEnvironment& environment);
SheetHost::Sheet makeSheet(Navigator::Sheet sheet, ScreenEnvironment& environment);

}  // namespace plovik

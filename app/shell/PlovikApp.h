#pragma once

#include <QIcon>

namespace plovik {

// The program around its main window: one running copy per user (a second start brings the running window forward
// and exits with success), the application's names, fonts and palette, the context, the help window and the main
// window. Closing the main window ends the program, the help window with it.
namespace PlovikApp {

// Names the application, loads the fonts and applies the palette. After the application object exists, before any
// window is made.
void prepare();

// The application's icon: the brand mark of the top bar, which prepare() sets on every window.
QIcon icon();

// Runs the program in the application object made by main(); gives the exit status.
int run();

}  // namespace PlovikApp

}  // namespace plovik

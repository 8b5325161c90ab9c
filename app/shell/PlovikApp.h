#pragma once

#include <QIcon>

#include <functional>

class QWidget;

namespace plovik {

class AppContext;

// The program around its main window: one running copy per user (a second start brings the running window forward
// and exits with success), the application's names, fonts and palette, the context, the help window and the main
// window. Closing the main window ends the program, the help window with it.
namespace PlovikApp {

// Names the application, loads the fonts and applies the palette. After the application object exists, before any
// window is made.
void prepare();

// The application's icon: the brand mark of the top bar, which prepare() sets on every window.
QIcon icon();

// What a program built on this one adds to a start (the tests' probe, which holds work at chosen points): called with
// the context once it is made, then with the main window once it is made, before it shows.
struct StartHooks {
    std::function<void(AppContext&)> contextMade;
    std::function<void(QWidget&)> windowMade;
};

// Runs the program in the application object made by main(); gives the exit status.
int run(const StartHooks& hooks = {});

}  // namespace PlovikApp

}  // namespace plovik

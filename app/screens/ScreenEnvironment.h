#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace plovik {

class AppContext;
class InsightsModel;
class LibraryModel;
class Navigator;

// What every screen and sheet of one main window is built from: the program's context and the window's own
// navigator and models. The main window owns them and outlives every screen it builds.
struct ScreenEnvironment {
    // Shows a sheet of a screen's own over the window: false, and the sheet dropped, when another sheet is up.
    // `cancel` runs on Escape; none: Escape does nothing.
    using PresentSheet = std::function<bool(std::unique_ptr<QWidget> content, std::function<void()> cancel)>;

    AppContext& context;
    Navigator& navigator;
    LibraryModel& library;
    InsightsModel& insights;
    // Set by the window's root view while it lives; unset where no window holds the screen.
    PresentSheet presentSheet = {};
    // Takes the sheet shown down.
    std::function<void()> dismissSheet = {};
};

}  // namespace plovik

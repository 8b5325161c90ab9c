#pragma once

namespace plovik {

class AppContext;
class InsightsModel;
class LibraryModel;
class Navigator;

// What every screen and sheet of one main window is built from: the program's context and the window's own
// navigator and models. The main window owns them and outlives every screen it builds.
struct ScreenEnvironment {
    AppContext& context;
    Navigator& navigator;
    LibraryModel& library;
    InsightsModel& insights;
};

}  // namespace plovik

#pragma once

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/screens/ScreenEnvironment.h"

#include <memory>

namespace plovik {
class AppContext;
}

namespace plovik::shots {

// The main window's models for a screen's shot and the screens' environment over them. The fixture's store is
// scanned already, so the library opens it without the scan at opening (which would put "Updating…" in the shot);
// the user's preference is given back once the store is open, since the opening reads it when it ends. The stored
// markers are read by then too.
class ShotModels {
public:
    explicit ShotModels(AppContext& context);
    ShotModels(const ShotModels&) = delete;
    ShotModels& operator=(const ShotModels&) = delete;
    ~ShotModels();

    Navigator& navigator() { return *m_navigator; }
    LibraryModel& library() { return *m_library; }
    InsightsModel& insights() { return *m_insights; }
    ScreenEnvironment& environment() { return *m_environment; }

    // The numbers as the window's first rebuild makes them, waited for here so that the shot starts from them.
    void rebuild();

private:
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    std::unique_ptr<ScreenEnvironment> m_environment;
};

}  // namespace plovik::shots

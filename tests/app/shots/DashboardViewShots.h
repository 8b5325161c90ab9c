#pragma once

#include "app/models/Period.h"

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The whole Dashboard screen on a backdrop (the window's top bar is not part of it), over the fixture home or over
// homes of its own for the states before any numbers.
namespace plovik::shots {

// The fixture's numbers, rebuilt as the window would after opening it, for a period; with `failedRebuild` a second
// rebuild fails and leaves its banner over them.
std::unique_ptr<QWidget> dashboardScreen(AppContext& context, Period period, bool failedRebuild);

enum class DashboardSetup {
    noFolder,   // a home with nothing in it
    lockedOut,  // a home whose store keeps a main folder that is gone
    firstScan,  // the first scan of the fixture's logs, held half way
    realData,   // the real Claude Code logs beside the repository, scanned, on the API plan, all time
    storeUnreadable,  // a home whose store file is not a database
};
// The set-up states, each over a home of its own that lives as long as the widget.
std::unique_ptr<QWidget> dashboardSetup(DashboardSetup setup);

enum class DashboardTrouble {
    scanStopped,  // every log changed, and the rescan stopped by the file-size limit
    folderGone,   // the projects folder removed, then scanned
    noRate,       // four months on, on the Pro plan: no use in the last 90 days to value its month by; all time
};
// The fixture's numbers with something gone wrong since, over a home of its own that lives as long as the widget.
std::unique_ptr<QWidget> dashboardTrouble(DashboardTrouble trouble);

}  // namespace plovik::shots

#pragma once

#include "app/models/Period.h"
#include "core/analysis/Plan.h"

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The Dashboard's headline tiles and "Where it went" panel, built from the fixture home's store at the fixture's now.
namespace plovik::shots {

// The six tiles in one row. Without readings the plan-limit tile counts the stops, three of them added to the
// fixture's.
std::unique_ptr<QWidget> dashboardTiles(AppContext& context, Period period, Plan plan, bool withReadings);
// The panel 360 pixels wide, for the 90 days before now or for a period without use.
std::unique_ptr<QWidget> whereItWent(AppContext& context, bool empty);

}  // namespace plovik::shots

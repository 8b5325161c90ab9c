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
// The chat map of the 90 days before now, full width and 300 pixels high: as it opens, with the most expensive
// chat hovered, or without chats.
enum class ChatMapShot { plain, hover, empty };
std::unique_ptr<QWidget> chatMap(AppContext& context, ChatMapShot shot);
// The dollar trend of all weeks with the fixture's markers and its nudges' install, full width at a chart height of
// 300 or 560 pixels wide otherwise; or without weeks.
std::unique_ptr<QWidget> dollarTrend(AppContext& context, int chartHeight, bool empty);

}  // namespace plovik::shots

#pragma once

#include "app/models/Period.h"

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
class InsightsModel;
struct RebuiltNumbers;
}  // namespace plovik

// The Findings screen over the fixture home's numbers, as the main window would show it, on a backdrop.
namespace plovik::shots {

// The screen at `period`; `nothing` empties that period's findings, for the "Nothing to fix" card.
std::unique_ptr<QWidget> findingsView(AppContext& context, Period period, bool nothing);

// What a rebuild of the fixture's store gives the model, worked out at once rather than on the pool.
RebuiltNumbers fixtureNumbers(AppContext& context, const InsightsModel& insights);

}  // namespace plovik::shots

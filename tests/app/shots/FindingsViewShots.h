#pragma once

#include "app/models/Period.h"

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}  // namespace plovik

// The Findings screen over the fixture home's numbers, as the main window would show it, on a backdrop.
namespace plovik::shots {

// The screen at `period`; `nothing` empties that period's findings, for the "Nothing to fix" card.
std::unique_ptr<QWidget> findingsView(AppContext& context, Period period, bool nothing);

}  // namespace plovik::shots

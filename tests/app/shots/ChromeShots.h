#pragma once

#include <QWidget>

#include <memory>

namespace plovik::shots {

// The window chrome on its own: a window on the backdrop with a placeholder sheet up ("sheet-host"), and the
// traffic lights normal, hovered and inactive, at their size and enlarged ("traffic-lights").
std::unique_ptr<QWidget> sheetHostShot();
std::unique_ptr<QWidget> trafficLightsShot();

}  // namespace plovik::shots

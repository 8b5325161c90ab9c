#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

namespace plovik::shots {

// The main window over the fixture home ("main"), with the app menu open under the brand ("app-menu") and with the
// welcome sheet up over its scrim ("sheet-host"); the traffic lights normal, hovered and inactive, at their size and
// enlarged ("traffic-lights"); the main window once a change of the settings could not be saved, a file standing where
// their folder should be ("settings-unsaved").
std::unique_ptr<QWidget> mainWindowShot(AppContext& context);
std::unique_ptr<QWidget> settingsUnsavedShot(AppContext& context);
std::unique_ptr<QWidget> appMenuShot(AppContext& context);
std::unique_ptr<QWidget> sheetHostShot(AppContext& context);
std::unique_ptr<QWidget> trafficLightsShot();

}  // namespace plovik::shots

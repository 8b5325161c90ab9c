/*
 * Builds, on each request, a new widget for the screen or sheet the root view asks for, each made
 * on the one shared environment. makeScreen maps a Screen to its view; makeSheet gives a view
 * together with a cancel action that lowers the navigator flag that raised it, and the least size
 * the host keeps while the user drags the sheet's edges. The caller owns what comes back.
 */
#include "app/shell/Screens.h"

#include "app/screens/ScreenEnvironment.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/findings/FindingsView.h"
#include "app/screens/help/WelcomeView.h"
#include "app/screens/plans/ComparePlansView.h"
#include "app/screens/setup/NudgesView.h"
#include "app/screens/setup/SettingsView.h"
#include "app/screens/setup/SourcesView.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/screens/trend/TrendView.h"
#include "app/screens/whatif/WhatIfView.h"

namespace plovik {

std::unique_ptr<QWidget> makeScreen(Screen screen, ScreenEnvironment& environment) {
    switch (screen) {
        case Screen::dashboard:
            return std::make_unique<DashboardView>(environment);
        case Screen::findings:
            return std::make_unique<FindingsView>(environment);
        case Screen::startingWeight:
            return std::make_unique<StartingWeightView>(environment);
        case Screen::trend:
            return std::make_unique<TrendView>(environment);
        case Screen::whatIf:
            return std::make_unique<WhatIfView>(environment);
        case Screen::chats:
            return std::make_unique<ChatsView>(environment);
        case Screen::sources:
            return std::make_unique<SourcesView>(environment);
        case Screen::nudges:
            return std::make_unique<NudgesView>(environment);
    }
    return std::make_unique<DashboardView>(environment);  // a value outside the list: the first screen
}

// Every value other than plans and settings gives the welcome sheet. The cancel actions hold the
// navigator by reference, so it must outlive the sheet.
SheetHost::Sheet makeSheet(Navigator::Sheet sheet, ScreenEnvironment& environment) {
    Navigator& navigator = environment.navigator;
    if (sheet == Navigator::Sheet::plans) {
        // Escape runs this cancel: the plans flag drops, and the host's binding for that flag then
        // dismisses this sheet.
        return {std::make_unique<ComparePlansView>(environment), [&navigator] { navigator.setShowPlans(false); },
                QSize(ComparePlansView::kMinWidth, ComparePlansView::kMinHeight)};
    }
    if (sheet == Navigator::Sheet::settings) {
        return {std::make_unique<SettingsView>(environment), [&navigator] { navigator.setShowSettings(false); },
                QSize(SettingsView::kMinWidth, SettingsView::kMinHeight)};
    }
    return {std::make_unique<WelcomeView>(environment), [&navigator] { navigator.setShowWelcome(false); },
            QSize(Welcome::kMinWidth, Welcome::kMinHeight)};
}

}  // namespace plovik

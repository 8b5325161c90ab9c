/*
 * Lists the named screenshots the shot tool can build. Each entry gives a name, the QSize of the
 * window it is pictured in, and a builder that takes the shared AppContext and returns the widget.
 * Builders are either free functions with that signature or lambdas that pass the arguments for
 * one state. Some lambdas ignore the context and build from nothing it holds, such as the kit,
 * tile and chart galleries, dashboardSetup, dashboardTrouble, welcome and the app icon. Others
 * turn one builder into several shots by size alone, for example dashboard-1480 and
 * dashboard-1479, findings-1480 and findings-1299, or settings-findings and settings-findings-650.
 */
#include "tests/app/shots/Shots.h"

#include "tests/app/shots/ChatDetailShots.h"
#include "tests/app/shots/ChromeShots.h"
#include "tests/app/shots/ComparePlansShots.h"
#include "tests/app/shots/DashboardShots.h"
#include "tests/app/shots/DashboardViewShots.h"
#include "tests/app/shots/ExportShots.h"
#include "tests/app/shots/FindingShots.h"
#include "tests/app/shots/FindingsViewShots.h"
#include "tests/app/shots/HelpShots.h"
#include "tests/app/shots/NudgesViewShots.h"
#include "tests/app/shots/SettingsShots.h"
#include "tests/app/shots/SourcesShots.h"
#include "tests/app/shots/StartingWeightShots.h"
#include "tests/app/shots/TrendViewShots.h"
#include "tests/app/shots/WelcomeShots.h"
#include "tests/app/shots/WhatIfViewShots.h"
#include "tests/app/support/ChartGallery.h"
#include "tests/app/support/KitGallery.h"
#include "tests/app/support/PanelsGallery.h"

namespace plovik::shots {

// The vector is built once, on the first call, under C++'s rule for function-local statics, and
// its entries keep the order written here. Each QSize is width then height. Pairs such as
// chat-detail-1400 (1400 by 1500) and chat-detail-1200 (1200 by 1900), or sources-1180 (1180 by
// 2000) and sources-1400 (1400 by 1500), give one builder two sizes, with more height for the
// narrower one. Other pairs keep the builder and change one argument, as dollar-trend-180 and
// dollar-trend-empty do with their last flag (false, then true), both at 180.
const std::vector<Shot>& all() {
    static const std::vector<Shot> shots = {
        {QStringLiteral("main"), QSize(1180, 820), &mainWindowShot},
        {QStringLiteral("app-menu"), QSize(1180, 820), &appMenuShot},
        {QStringLiteral("kit-gallery"), QSize(1180, 820),
         [](AppContext&) { return std::make_unique<test::KitGallery>(); }},
        {QStringLiteral("kit-segmented-slide"), QSize(1180, 820),
         [](AppContext&) { return std::make_unique<test::KitGallery>(true); }},
        {QStringLiteral("sheet-host"), QSize(1180, 820), &sheetHostShot},
        {QStringLiteral("traffic-lights"), QSize(520, 300), [](AppContext&) { return trafficLightsShot(); }},
        {QStringLiteral("kit-tiles"), QSize(1280, 520),
         [](AppContext&) { return std::make_unique<test::TileGallery>(); }},
        {QStringLiteral("chart-gallery"), QSize(1500, 860),
         [](AppContext&) { return std::make_unique<test::ChartGallery>(); }},
        {QStringLiteral("tiles-7days"), QSize(1480, 400),
         [](AppContext& context) { return dashboardTiles(context, Period::week, Plan::max5, true); }},
        {QStringLiteral("tiles-alltime-api"), QSize(1480, 400),
         [](AppContext& context) { return dashboardTiles(context, Period::all, Plan::api, true); }},
        {QStringLiteral("tiles-limit-reached"), QSize(1480, 400),
         [](AppContext& context) { return dashboardTiles(context, Period::quarter, Plan::max5, false); }},
        {QStringLiteral("where-it-went"), QSize(420, 560),
         [](AppContext& context) { return whereItWent(context, false); }},
        {QStringLiteral("where-it-went-empty"), QSize(420, 300),
         [](AppContext& context) { return whereItWent(context, true); }},
        {QStringLiteral("chat-map-300"), QSize(900, 520),
         [](AppContext& context) { return chatMap(context, ChatMapShot::plain); }},
        {QStringLiteral("chat-map-hover"), QSize(900, 520),
         [](AppContext& context) { return chatMap(context, ChatMapShot::hover); }},
        {QStringLiteral("chat-map-empty"), QSize(900, 380),
         [](AppContext& context) { return chatMap(context, ChatMapShot::empty); }},
        {QStringLiteral("dollar-trend-300"), QSize(900, 480),
         [](AppContext& context) { return dollarTrend(context, 300, false); }},
        {QStringLiteral("dollar-trend-180"), QSize(620, 320),
         [](AppContext& context) { return dollarTrend(context, 180, false); }},
        {QStringLiteral("dollar-trend-empty"), QSize(620, 280),
         [](AppContext& context) { return dollarTrend(context, 180, true); }},
        {QStringLiteral("export-dialog"), QSize(1000, 660), &exportDialog},
        {QStringLiteral("export-failed"), QSize(640, 320), &exportFailed},
        {QStringLiteral("export-pdf-page1"), QSize(1000, 1380),
         [](AppContext& context) { return exportPdfPage(context, 1); }},
        {QStringLiteral("export-pdf-page2"), QSize(1000, 1380),
         [](AppContext& context) { return exportPdfPage(context, 2); }},
        {QStringLiteral("finding-panels"), QSize(2520, 1560), &findingPanels},
        {QStringLiteral("advice-cards-5"), QSize(1480, 340),
         [](AppContext& context) { return advicePanel(context, 5, false); }},
        {QStringLiteral("advice-cards-2"), QSize(900, 560),
         [](AppContext& context) { return advicePanel(context, 2, false); }},
        {QStringLiteral("advice-rows-2"), QSize(1300, 520),
         [](AppContext& context) { return advicePanel(context, 1, false); }},
        {QStringLiteral("advice-empty"), QSize(900, 260),
         [](AppContext& context) { return advicePanel(context, 5, true); }},
        {QStringLiteral("kit-panels"), QSize(1180, 900),
         [](AppContext& context) { return std::make_unique<test::PanelsGallery>(context); }},
        {QStringLiteral("dashboard-1480"), QSize(1480, 1180),
         [](AppContext& context) { return dashboardScreen(context, Period::week, false); }},
        {QStringLiteral("dashboard-1479"), QSize(1479, 1500),
         [](AppContext& context) { return dashboardScreen(context, Period::week, false); }},
        {QStringLiteral("dashboard-alltime"), QSize(1480, 1180),
         [](AppContext& context) { return dashboardScreen(context, Period::all, false); }},
        {QStringLiteral("dashboard-error"), QSize(1480, 1240),
         [](AppContext& context) { return dashboardScreen(context, Period::week, true); }},
        {QStringLiteral("dashboard-no-folder"), QSize(1180, 620),
         [](AppContext&) { return dashboardSetup(DashboardSetup::noFolder); }},
        {QStringLiteral("dashboard-locked-out"), QSize(1180, 620),
         [](AppContext&) { return dashboardSetup(DashboardSetup::lockedOut); }},
        {QStringLiteral("dashboard-first-scan"), QSize(1180, 620),
         [](AppContext&) { return dashboardSetup(DashboardSetup::firstScan); }},
        {QStringLiteral("realdata-dashboard"), QSize(1480, 1180),
         [](AppContext&) { return dashboardSetup(DashboardSetup::realData); }},
        {QStringLiteral("store-unreadable"), QSize(1180, 620),
         [](AppContext&) { return dashboardSetup(DashboardSetup::storeUnreadable); }},
        {QStringLiteral("scan-stopped"), QSize(1480, 1240),
         [](AppContext&) { return dashboardTrouble(DashboardTrouble::scanStopped); }},
        {QStringLiteral("folder-gone"), QSize(1480, 1500),
         [](AppContext&) { return dashboardTrouble(DashboardTrouble::folderGone); }},
        {QStringLiteral("chat-detail-1400"), QSize(1400, 1500),
         [](AppContext& context) { return chatDetail(context, ChatDetailShot::plain); }},
        {QStringLiteral("chat-detail-1200"), QSize(1200, 1900),
         [](AppContext& context) { return chatDetail(context, ChatDetailShot::plain); }},
        {QStringLiteral("chat-detail-hover"), QSize(1400, 900),
         [](AppContext& context) { return chatDetail(context, ChatDetailShot::hover); }},
        {QStringLiteral("chat-detail-not-found"), QSize(1180, 600),
         [](AppContext& context) { return chatDetail(context, ChatDetailShot::notFound); }},
        {QStringLiteral("chats-1400"), QSize(1400, 1000),
         [](AppContext& context) { return chatsTable(context, false); }},
        {QStringLiteral("chats-empty"), QSize(1180, 600),
         [](AppContext& context) { return chatsTable(context, true); }},
        {QStringLiteral("findings-1480"), QSize(1480, 1400),
         [](AppContext& context) { return findingsView(context, Period::week, false); }},
        {QStringLiteral("findings-1299"), QSize(1299, 1400),
         [](AppContext& context) { return findingsView(context, Period::week, false); }},
        {QStringLiteral("findings-nothing"), QSize(1180, 700),
         [](AppContext& context) { return findingsView(context, Period::week, true); }},
        {QStringLiteral("starting-weight-1400"), QSize(1400, 1500),
         [](AppContext& context) { return startingWeightView(context, true); }},
        {QStringLiteral("starting-weight-1200"), QSize(1200, 1900),
         [](AppContext& context) { return startingWeightView(context, true); }},
        {QStringLiteral("starting-weight-unknown"), QSize(1200, 1900),
         [](AppContext& context) { return startingWeightView(context, false); }},
        {QStringLiteral("compare-plans"), QSize(860, 760),
         [](AppContext& context) { return comparePlans(context, ComparePlansShot::shown); }},
        {QStringLiteral("compare-plans-loading"), QSize(860, 760),
         [](AppContext& context) { return comparePlans(context, ComparePlansShot::loading); }},
        {QStringLiteral("compare-plans-empty"), QSize(860, 760),
         [](AppContext& context) { return comparePlans(context, ComparePlansShot::empty); }},
        {QStringLiteral("settings"), QSize(940, 720),
         [](AppContext& context) { return settings(context, SettingsShot::top); }},
        {QStringLiteral("settings-650"), QSize(1180, 820),
         [](AppContext& context) { return settings(context, SettingsShot::narrow); }},
        {QStringLiteral("settings-claude-not-set-up"), QSize(940, 720),
         [](AppContext& context) { return settings(context, SettingsShot::notSetUp); }},
        {QStringLiteral("settings-commentary"), QSize(940, 720),
         [](AppContext& context) { return settings(context, SettingsShot::commentary); }},
        {QStringLiteral("settings-money"), QSize(940, 720),
         [](AppContext& context) { return settings(context, SettingsShot::money); }},
        {QStringLiteral("settings-findings"), QSize(940, 720),
         [](AppContext& context) { return settings(context, SettingsShot::findings); }},
        {QStringLiteral("settings-findings-650"), QSize(650, 720),
         [](AppContext& context) { return settings(context, SettingsShot::findings); }},
        {QStringLiteral("trend-1500"), QSize(1500, 1300),
         [](AppContext& context) { return trendView(context, Analysis::Grouping::week, Trend::Measure::perMessage); }},
        {QStringLiteral("trend-1200-day"), QSize(1200, 1500),
         [](AppContext& context) { return trendView(context, Analysis::Grouping::day, Trend::Measure::usd); }},
        {QStringLiteral("trend-month-redline"), QSize(1500, 1100),
         [](AppContext& context) { return trendView(context, Analysis::Grouping::month, Trend::Measure::redLine); }},
        {QStringLiteral("add-marker"), QSize(1200, 900),
         [](AppContext& context) {
             // This is the only trend entry with a fourth argument; the other trend entries stop
             // at the measure. Here the weekly per-message trend opens as TrendShot::addMarker, in
             // a 1200 by 900 window.
             return trendView(context, Analysis::Grouping::week, Trend::Measure::perMessage, TrendShot::addMarker);
         }},
        {QStringLiteral("what-if-fresh-start"), QSize(1480, 1400),
         [](AppContext& context) {
             // What-if entries pass a braced list whose values fill the fields of whatIfView's
             // parameter in declaration order; each {} leaves its field value-initialized. Here
             // freshAfterBreak gets 5 and 20 in the fourth and fifth places, over Period::all,
             // with the last flag true.
             return whatIfView(context, {WhatIf::HabitKind::freshAfterBreak, {}, {}, 5, 20, Period::all, true});
         }},
        {QStringLiteral("what-if-costlier"), QSize(1480, 1400),
         [](AppContext& context) {
             // Here the compact habit gets 50 in the third place with the other values left as {},
             // over Period::month, with the last flag true as in fresh-start.
             return whatIfView(context, {WhatIf::HabitKind::compact, {}, 50, {}, {}, Period::month, true});
         }},
        {QStringLiteral("what-if-reading"), QSize(1180, 620),
         [](AppContext& context) {
             // Every value of the handOff habit is left as {}, over Period::week, and this is the
             // only what-if entry with the last flag false. Its 1180 by 620 window is much smaller
             // than the other two what-if windows' 1480 by 1400.
             return whatIfView(context, {WhatIf::HabitKind::handOff, {}, {}, {}, {}, Period::week, false});
         }},
        {QStringLiteral("sources-not-set-up"), QSize(1180, 760),
         [](AppContext& context) { return sourcesView(context, SourcesShot::notSetUp); }},
        {QStringLiteral("sources-1180"), QSize(1180, 2000),
         [](AppContext& context) { return sourcesView(context, SourcesShot::folders); }},
        {QStringLiteral("sources-1400"), QSize(1400, 1500),
         [](AppContext& context) { return sourcesView(context, SourcesShot::folders); }},
        {QStringLiteral("sources-scanning"), QSize(1180, 900),
         [](AppContext& context) { return sourcesView(context, SourcesShot::scanning); }},
        {QStringLiteral("remove-folder-dialog"), QSize(900, 560), &removeFolderDialog},
        {QStringLiteral("nudges-not-installed-1000"), QSize(1000, 1250),
         [](AppContext& context) { return nudgesView(context, NudgesShot::notInstalled); }},
        {QStringLiteral("nudges-active-1400"), QSize(1400, 1000),
         [](AppContext& context) { return nudgesView(context, NudgesShot::active); }},
        {QStringLiteral("nudges-update-available"), QSize(1200, 1250),
         [](AppContext& context) { return nudgesView(context, NudgesShot::updateAvailable); }},
        {QStringLiteral("plan-sheet-install"), QSize(1100, 760),
         [](AppContext& context) { return nudgesView(context, NudgesShot::planSheet); }},
        {QStringLiteral("welcome-first-launch-940"), QSize(940, 940),
         [](AppContext&) { return welcome(WelcomeShot::firstLaunch); }},
        {QStringLiteral("welcome-reading"), QSize(940, 940), [](AppContext&) { return welcome(WelcomeShot::reading); }},
        {QStringLiteral("welcome-ready-1100"), QSize(1100, 1450),
         [](AppContext&) { return welcome(WelcomeShot::ready); }},
        {QStringLiteral("welcome-all-done"), QSize(940, 940),
         [](AppContext&) { return welcome(WelcomeShot::allDone); }},
        {QStringLiteral("help-dashboard"), QSize(1000, 760),
         [](AppContext& context) { return helpWindowShot(context, QStringLiteral("dashboard")); }},
        {QStringLiteral("help-welcome"), QSize(1000, 760),
         [](AppContext& context) { return helpWindowShot(context, QStringLiteral("welcome")); }},
        {QStringLiteral("help-settings"), QSize(1400, 900),
         [](AppContext& context) { return helpWindowShot(context, QStringLiteral("settings")); }},
        {QStringLiteral("help-search"), QSize(1000, 760),
         [](AppContext& context) { return helpWindowShot(context, QStringLiteral("chats"), QStringLiteral("chat")); }},
        {QStringLiteral("help-no-topics"), QSize(1000, 760),
         [](AppContext& context) {
             // This uses the same two-string form as help-search: the privacy page with the words
             // "no such words", for the shot named for finding no topics.
             return helpWindowShot(context, QStringLiteral("privacy"), QStringLiteral("no such words"));
         }},
        {QStringLiteral("app-icon"), QSize(440, 300), [](AppContext&) { return appIconShot(); }},
    };
    // Returns a reference to the one static list, so callers never copy it and every call sees the
    // same entries.
    return shots;
}

}  // namespace plovik::shots

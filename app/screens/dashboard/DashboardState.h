#pragma once

#include "app/models/Period.h"
#include "core/findings/Finding.h"
#include "core/store/ScanReport.h"

#include <QString>

#include <optional>

namespace plovik {

class Preferences;

// What the Dashboard decides before it draws anything: its layout at a page width, the badge beside its title, its
// subtitle and which body it shows. Plain functions of plain values, so every case is a row of a table.
namespace DashboardState {

// The page is wide from this width on (the width itself included).
inline constexpr int kWideWidth = 1480;
// The width the page is taken to have before it first reports one: narrow.
inline constexpr int kInitialWidth = 1000;
// At most this many advice items.
inline constexpr int64_t kAdviceItems = 5;

// How the numbers are laid out at one page width.
struct Layout {
    bool wide = false;
    int tileColumns = 3;    // six tiles in one row, or three over three
    int adviceColumns = 2;  // the advice's cards side by side
    int chatMapHeight = 260;
    bool trendBeside = false;  // the dollar trend beside the chat map, else under it at full width
    int trendHeight = 180;

    bool operator==(const Layout&) const = default;
};
Layout layoutFor(int pageWidth);

// "Reading 37%…" while a scan has read less than all it measures against (bytes, else files), else "Updating…"
// while a scan or a rebuild runs, else nothing. Percentages in the user's locale.
std::optional<QString> badge(bool scanning, const std::optional<ScanProgress>& progress, bool building);

// What stands under the title: the numbers, or one of the set-up cards.
enum class Body { numbers, lockedOut, noFolder, progress };

struct BodyInputs {
    bool hasAnalysis = false;  // the numbers have been built at least once
    bool hasChats = false;     // they count at least one chat
    bool scanning = false;
    bool building = false;
    bool hasMainRow = false;
    bool mainReachable = true;  // read only with a main row
    bool extraEnabled = false;  // some extra folder is switched on
};
Body body(const BodyInputs& in);

// The comparison's title, or "Your habits at a glance." before there is one.
QString subtitle(const std::optional<QString>& comparisonTitle);

// The locked-out card's text: the library's own error when it has one, else why the main folder cannot be read,
// naming it ("the folder" without one).
QString lockedOutText(const std::optional<QString>& libraryError, const std::optional<QString>& mainFolder);

// The period shown, from "dashboardPeriod": a stored value that names no period reads as 7 days.
Period storedPeriod(const Preferences& preferences);
void storePeriod(Preferences& preferences, Period period);

// What the navigator's focusFinding holds for a finding: "F1" to "F6".
QString focusCode(Finding::Kind kind);

}  // namespace DashboardState

}  // namespace plovik

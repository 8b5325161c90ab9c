#pragma once

#include "app/models/InsightsModel.h"
#include "app/models/Money.h"
#include "app/widgets/MetricTile.h"
#include "core/analysis/Analysis.h"
#include "core/analysis/PeriodSummary.h"
#include "core/analysis/Plan.h"
#include "core/common/Instant.h"
#include "core/common/TimeWindow.h"
#include "core/logs/PlanLimits.h"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace plovik {

class Navigator;

// Everything the Dashboard's six headline tiles read, as plain values, so the tiles are built and tested without
// a model. The spans must outlive the call only.
struct DashboardTileInputs {
    PeriodSummary current;
    std::optional<PeriodSummary> previous;    // none for all time
    TimeWindow range;                         // both ends open for all time
    std::span<const Analysis::Bucket> weeks;  // week buckets, oldest first; only the last 12 are read
    Plan plan = Plan::api;
    std::optional<PlanMoney> planMoney;
    NudgeThresholds thresholds;
    std::span<const LimitSample> readings;  // every reading of the status line, by time
    std::span<const LimitHit> stops;        // every plan-limit stop, by time
    FixedOffset offset;                     // the analysis's time zone, for the daily peaks
    Money money;                            // how the period's dollars are shown
};

// The tiles: pure functions of their inputs, cheap enough for the GUI thread (at most 12 buckets and the readings).
namespace DashboardTiles {

inline constexpr size_t kTrendWeeks = 12;
inline constexpr size_t kPeakDays = 14;

// Red-line replies, big comebacks, hand-off rate.
std::array<MetricTileSpec, 3> habitTiles(const DashboardTileInputs& in);
// Cost, dollars per typed message, then "Plan limit used" or "Plan limit reached". The cost tile runs
// `comparePlans` when clicked.
std::array<MetricTileSpec, 3> moneyTiles(const DashboardTileInputs& in, std::function<void()> comparePlans);
// The habit tiles followed by the money tiles.
std::array<MetricTileSpec, 6> allTiles(const DashboardTileInputs& in, std::function<void()> comparePlans);

// The cost tile's action: opens the compare-plans sheet unless it is open already.
std::function<void()> comparePlansAction(Navigator& navigator);

}  // namespace DashboardTiles

}  // namespace plovik

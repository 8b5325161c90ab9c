#pragma once

#include "app/charts/ChartSpec.h"
#include "app/models/Marker.h"
#include "app/models/Money.h"
#include "core/analysis/Analysis.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The weekly dollars per typed message as plain values: which weeks give a point, which markers are drawn and the
// chart of both; the panel only draws them.
namespace plovik::DollarTrend {

inline constexpr int kEmptyHeight = 120;

struct TrendPoint {
    Instant start;      // the week's first midnight, in the analysis' offset
    std::string label;  // the week's own "yyyy-mm-dd", the day it starts on in that offset
    double value = 0;   // dollars per typed message in the week's money
};

// One point per week with a typed message, in the weeks' order: the week's five cost amounts (background use left
// out) over its typed messages, in the plan's dollars at the rate `money` gives for the week. A plan without a rate
// gives no point for the week.
std::vector<TrendPoint> points(const std::vector<Analysis::Bucket>& weeks,
                               const std::function<Money(const Analysis::Bucket&)>& money);
// The markers from the first point to a year past the last (kMarkerReachSeconds), in the order given; none without
// points.
std::vector<Marker> drawnMarkers(const std::vector<Marker>& markers, const std::vector<TrendPoint>& points);
// The day and abbreviated month a week starts on, read from its label rather than its instant, so that the day is
// the one the analysis counted, whatever the local zone's offset that day.
QString weekLabel(const TrendPoint& point);
// The chart, drawn from two points on: a green area and line through the points, and dashed yellow rules for the
// drawn markers (markerRules: one per marker while there are few, a dozen groups beyond that), by date. The automatic
// marker, when given, has a rule of its own beside them, so that the user's list is read where it is. x is seconds
// since 1970.
charts::ChartSpec spec(const std::vector<TrendPoint>& points, const std::vector<Marker>& markers,
                       const std::optional<Marker>& automatic = std::nullopt);
// Why there is no chart: a week with typed messages left out for a plan without a rate says so (Money::noRateText),
// else too few weeks with typed messages.
QString emptyText(const std::vector<Analysis::Bucket>& weeks,
                  const std::function<Money(const Analysis::Bucket&)>& money);

}  // namespace plovik::DollarTrend

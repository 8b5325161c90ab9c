#pragma once

#include "app/charts/ChartSpec.h"

#include <QPointF>
#include <QTimeZone>

#include <optional>
#include <span>
#include <vector>

// The arithmetic every chart shares: ranges, ticks, symbol sizes and curve shapes. No widgets, so each piece is
// tested as a table.
namespace plovik::charts {

struct Range {
    double lo = 0;
    double hi = 1;
};

// The range of `values` made drawable: always finite with hi > lo (a zero-width range is a division by zero in the
// painter's scale). Non-finite values are ignored; no value gives [0, 1]; all values equal are widened around them.
Range paddedLinearDomain(std::span<const double> values);
// The same for a log axis: only positive values count; none gives [1, 10]; one value spans a decade around it.
Range paddedLogDomain(std::span<const double> values);

// "Nice" ticks for a linear axis: steps of 1, 2 or 5 times a power of ten, at most about `maxTicks` of them,
// every tick inside [lo, hi].
std::vector<double> niceTicks(Range range, int maxTicks = 5);

// The range widened to the nearest outer ticks of niceTicks(range, maxTicks), so the first and last grid lines frame
// the data: [3, 137] becomes [0, 150].
Range niceDomain(Range range, int maxTicks = 5);

// Powers of ten inside the range of a log axis.
std::vector<double> logTicks(Range range);

enum class DateUnit { Day, Week, Month, Year };
// Local midnights in `zone` that start a day, a week (Monday), a month or a year, inside [from, to] (seconds since
// 1970 UTC), so a tick stays on midnight across a daylight-saving change.
std::vector<double> dateTicks(double fromSeconds, double toSeconds, DateUnit unit, const QTimeZone& zone);

// The automatic ticks of a time axis: the finest of every day, every other day, every week or other week, every
// month, quarter or half year, and every n-th year that gives at most `maxTicks` ticks over the range, counted from
// the first tick inside it.
struct DateTicks {
    DateUnit unit = DateUnit::Day;
    std::vector<double> values;
};
DateTicks autoDateTicks(Range range, const QTimeZone& zone, int maxTicks = 6);

// The ranges a chart's two axes show: what its marks cover (bars with their widths and offsets, rules, and 0 on a
// linear y axis, so areas and bars stand on it), replaced by an axis's own bounds where it has them, and always
// finite and non-empty (positive on a log axis). A y axis that is shown, linear and automatic widens to its outer
// nice ticks, so the grid frames the values; the x axis ends where the marks do (a chat of 102 replies ends at reply
// 101, not at the next nice step of 150).
struct ChartRanges {
    Range x;
    Range y;
};
ChartRanges chartRanges(const ChartSpec& spec);

// The ticks an axis shows over its range: its own fixed ones, or automatic ones (niceTicks, logTicks or
// autoDateTicks in `zone`) labelled by the axis's label function or, without one, by the number in the user's locale
// with the step's decimals, or the day and month on a time axis.
std::vector<Tick> axisTicks(const Axis& axis, Range range, const QTimeZone& zone);

// One tick label along its axis, in pixels: where its centre falls and how far it reaches along the axis (its width
// on a horizontal axis, its height on a vertical one).
struct AxisLabel {
    double centre = 0;
    double size = 0;
};

// The labels an axis draws so that no two overlap, at any count, width or spacing of ticks: from the axis's start,
// each label is kept when its centre is at least one pitch (the widest label and `gap` pixels) past the last kept
// one's and it lies wholly within `room` (a label the room would cut is never drawn), so the labels shown stand at
// an even pace where the ticks do. Labels of no size take no room and are always kept. So ticks bunched together
// get one label for the bunch, spread ticks each get theirs, and a label left out always stands within a pitch of
// one that is kept. Gives the kept labels' indexes in order along the axis.
std::vector<size_t> spacedLabels(std::span<const AxisLabel> labels, double gap, Range room);

// A series of x-ordered points thinned to what `columns` pixel columns across [lo, hi] can show: of the points in
// each column, the first, the lowest, the highest and the last, in their order. A line through them draws the same
// pixels as one through every point, so peaks and dips are never lost. Points outside [lo, hi] and pairs with a
// value that is not finite are left out; a series that fits is given back whole.
struct Series {
    std::vector<double> xs;
    std::vector<double> ys;
};
Series decimated(std::span<const double> xs, std::span<const double> ys, Range x, int columns);
// The same series for an area down to y = 0, which fills each pixel column up to its value farthest from zero: that
// point alone of each column, in order, so the area's outline has one point a column rather than the line's four.
Series peaks(std::span<const double> xs, std::span<const double> ys, Range x, int columns);

// A point's symbol area (square pixels) as the diameter it is drawn at: 30 gives about 5.5, 70 about 8.4.
double symbolDiameter(double area);

// A line that holds each value until the next x, then steps: n points become 2n - 1.
std::vector<QPointF> stepEnd(std::span<const QPointF> points);

// The monotone cubic (Fritsch-Carlson) through `points` (x increasing), sampled into a polyline with `perSegment`
// pieces between two points. Between two points the curve stays within their two values, so it never overshoots:
// a line of dollars never dips below zero. Two points with the same x are joined by a straight jump.
std::vector<QPointF> monotoneSample(std::span<const QPointF> points, int perSegment = 12);

// A line's values as drawn under an interpolation: straight, stepped at the end, or the sampled monotone curve.
// Pairs with a value that is not finite are left out.
std::vector<QPointF> shapedLine(std::span<const double> xs, std::span<const double> ys, Interpolation how);

// The index of the position nearest `at` within `radius` (a position exactly `radius` away counts only when
// `inclusive`); of two at the same distance, the first.
std::optional<size_t> nearestWithin(std::span<const QPointF> positions, QPointF at, double radius,
                                    bool inclusive = true);

// The index of the x nearest `x`, or nothing when `x` lies outside [xs.front(), xs.back()] (xs increasing).
std::optional<size_t> indexForX(std::span<const double> xs, double x);

}  // namespace plovik::charts

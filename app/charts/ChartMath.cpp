/*
 * Turns chart values into what a chart draws: drawable axis ranges, tick positions and their
 * labels, which labels fit along an axis, thinned series and shaped curves. chartRanges collects
 * every mark's coordinates per axis and passes them through axisRange, which pads degenerate
 * ranges (paddedLinearDomain, paddedLogDomain), widens a framed y axis with niceDomain and applies
 * the axis's own bounds. axisTicks then picks niceTicks, logTicks or autoDateTicks for such a
 * range and labels each tick. decimated and peaks share one column walk, byColumn, and shapedLine
 * picks stepEnd or monotoneSample. The functions keep no state between calls.
 */
#include "app/charts/ChartMath.h"

#include "app/look/Formatters.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>

namespace plovik::charts {

namespace {

// Bound on the absolute seconds a time axis may reach; 1e12 seconds is about 31,700 years either
// side of 1970.
constexpr double kCalendarSeconds = 1e12;

// Widens a one-value range around `v`: by a tenth of its size, or by one around zero.
Range around(double v) {
    // 50 gives [45, 55], -20 gives [-22, -18] and 0 gives [-1, 1], so the result always has hi >
    // lo.
    const double pad = v == 0 ? 1 : std::abs(v) * 0.1;
    return {v - pad, v + pad};
}

}  // namespace

Range paddedLinearDomain(std::span<const double> values) {
    // Starting at +infinity and -infinity means no finite value leaves lo > hi, which the first
    // check below catches.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (double v : values) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (lo > hi) return {0, 1};
    // Two cases: every value equal (span 0) is padded by around(); a span that overflows, as from
    // -1e308 to 1e308, halves both ends so hi - lo becomes finite.
    if (!(hi - lo > 0) || !std::isfinite(hi - lo)) return std::isfinite(hi - lo) ? around(lo) : Range{lo / 2, hi / 2};
    return {lo, hi};
}

Range paddedLogDomain(std::span<const double> values) {
    double lo = std::numeric_limits<double>::infinity();
    // Starting hi at 0 lets hi == 0 below mean that no finite positive value was seen.
    double hi = 0;
    for (double v : values) {
        if (std::isfinite(v) && v > 0) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    if (hi == 0) return {1, 10};
    // All values equal: divided and multiplied by the square root of ten, so 100 becomes about
    // [31.6, 316], one decade.
    if (!(hi > lo)) return {lo / std::sqrt(10.0), hi * std::sqrt(10.0)};
    return {lo, hi};
}

namespace {

// The step of the nice ticks of a range: 1, 2 or 5 times a power of ten; 0 when the range has none.
double niceStep(Range range, int maxTicks) {
    const double span = range.hi - range.lo;
    if (!(span > 0) || !std::isfinite(span) || maxTicks < 1) return 0;
    // Example: [3, 137] with 5 ticks gives raw 26.8 and magnitude 10; 10 and 20 fall short, so the
    // step is 50.
    const double raw = span / maxTicks;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * magnitude >= raw) return m * magnitude;
    // Reached when raw lies above five times its magnitude: raw 7 gives magnitude 1 and a step of
    // 10.
    return 10 * magnitude;
}

}  // namespace

std::vector<double> niceTicks(Range range, int maxTicks) {
    std::vector<double> ticks;
    const double step = niceStep(range, maxTicks);
    if (!(step > 0) || !std::isfinite(step)) return ticks;
    // Tick i is first + i * step rather than a running sum, so no rounding error builds up along the axis.
    const double first = std::ceil(range.lo / step - 1e-9);
    // [0, 150] at step 50 gives 0, 50, 100, 150; a product of exactly zero is written as 0.0 so a
    // -0.0 never reaches a label.
    for (double i = first; i * step <= range.hi + step * 1e-9; ++i) ticks.push_back(i * step == 0 ? 0.0 : i * step);
    return ticks;
}

Range niceDomain(Range range, int maxTicks) {
    const double step = niceStep(range, maxTicks);
    if (!(step > 0) || !std::isfinite(step)) return range;
    // The tolerances keep a bound already on a tick from moving out a whole step; [3, 137] at step
    // 50 becomes [0, 150].
    const Range wide{std::floor(range.lo / step + 1e-9) * step, std::ceil(range.hi / step - 1e-9) * step};
    return std::isfinite(wide.lo) && std::isfinite(wide.hi) ? wide : range;
}

std::vector<double> logTicks(Range range) {
    std::vector<double> ticks;
    if (!(range.lo > 0) || !(range.hi >= range.lo) || !std::isfinite(range.hi)) return ticks;
    // [3, 5000] gives exponents 1 to 3, so ticks 10, 100 and 1000.
    const int first = static_cast<int>(std::ceil(std::log10(range.lo) - 1e-9));
    const int last = static_cast<int>(std::floor(std::log10(range.hi) + 1e-9));
    for (int k = first; k <= last; ++k) ticks.push_back(std::pow(10.0, k));
    return ticks;
}

std::vector<double> dateTicks(double fromSeconds, double toSeconds, DateUnit unit, const QTimeZone& zone) {
    std::vector<double> ticks;
    // Beyond about 30,000 years from 1970 there is no calendar to speak of, and the seconds would overflow the cast.
    if (!(toSeconds >= fromSeconds) || !(std::abs(fromSeconds) < kCalendarSeconds) ||
        !(std::abs(toSeconds) < kCalendarSeconds))
        return ticks;
    // The local date of the range's first second; the switch moves it back to the start of its
    // week, month or year.
    QDate day = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(fromSeconds)), zone).date();
    switch (unit) {
        case DateUnit::Day:
            break;
        case DateUnit::Week:
            // dayOfWeek is 1 for Monday, so a Thursday (4) goes back three days.
            day = day.addDays(1 - day.dayOfWeek());
            break;
        case DateUnit::Month:
            day = QDate(day.year(), day.month(), 1);
            break;
        case DateUnit::Year:
            day = QDate(day.year(), 1, 1);
            break;
    }
    for (;;) {
        // startOfDay in the zone keeps each tick on local midnight across daylight-saving changes.
        const double at = static_cast<double>(day.startOfDay(zone).toSecsSinceEpoch());
        if (at > toSeconds) break;
        // The aligned start can fall before the range; such midnights advance the walk but are not
        // kept.
        if (at >= fromSeconds) ticks.push_back(at);
        switch (unit) {
            case DateUnit::Day:
                day = day.addDays(1);
                break;
            case DateUnit::Week:
                day = day.addDays(7);
                break;
            case DateUnit::Month:
                day = day.addMonths(1);
                break;
            case DateUnit::Year:
                day = day.addYears(1);
                break;
        }
    }
    return ticks;
}

DateTicks autoDateTicks(Range range, const QTimeZone& zone, int maxTicks) {
    constexpr double kDay = 86'400;
    // At least one tick, so maxTicks - 1 below is never negative.
    maxTicks = std::max(maxTicks, 1);
    const double span = range.hi - range.lo;
    // A reversed range or one past the calendar bound gives an empty DateTicks.
    if (!(span >= 0) || !(std::abs(range.lo) < kCalendarSeconds) || !(std::abs(range.hi) < kCalendarSeconds)) return {};
    // Every n-th tick of a unit, from the first in the range.
    const auto thinned = [](std::vector<double> ticks, size_t stride) {
        size_t kept = 0;
        // Compacts in place, keeping indexes 0, stride, 2 stride and so on, so the first tick in
        // the range always stays.
        for (size_t i = 0; i < ticks.size(); i += stride) ticks[kept++] = ticks[i];
        ticks.resize(kept);
        return ticks;
    };
    // Estimated counts pick the unit and stride without listing the finer units first.
    struct Choice {
        DateUnit unit;
        double length;
        size_t stride;
    };
    // Month length is the average month; estimates only choose the unit, the ticks themselves come
    // from dateTicks.
    const Choice choices[] = {{DateUnit::Day, kDay, 1},           {DateUnit::Day, kDay, 2},
                              {DateUnit::Week, 7 * kDay, 1},      {DateUnit::Week, 7 * kDay, 2},
                              {DateUnit::Month, 30.44 * kDay, 1}, {DateUnit::Month, 30.44 * kDay, 3},
                              {DateUnit::Month, 30.44 * kDay, 6}};
    // A span covering n intervals holds up to n + 1 ticks, hence maxTicks - 1. A 60-day span with
    // 6 ticks: 60, 30 and 8.6 are too many, two-week steps give 4.3, so weeks with stride 2.
    for (const Choice& c : choices)
        if (span / c.length / static_cast<double>(c.stride) <= maxTicks - 1)
            return {c.unit, thinned(dateTicks(range.lo, range.hi, c.unit, zone), c.stride)};
    std::vector<double> years = dateTicks(range.lo, range.hi, DateUnit::Year, zone);
    // Rounded up: 40 years and 6 ticks give stride 7, keeping years 0, 7, ... 35, six ticks. No
    // years gives 0, which the max below lifts to 1, since thinned would never advance with a
    // stride of 0.
    const size_t stride = (years.size() + static_cast<size_t>(maxTicks) - 1) / static_cast<size_t>(maxTicks);
    return {DateUnit::Year, thinned(std::move(years), std::max<size_t>(stride, 1))};
}

namespace {

// An axis's range from the values its marks cover, following the rules of chartRanges; `framed` widens a shown,
// automatic linear axis to its outer ticks.
Range axisRange(const Axis& axis, std::span<const double> values, bool framed) {
    const bool log = axis.scale == AxisScale::Logarithmic;
    Range r = log ? paddedLogDomain(values) : paddedLinearDomain(values);
    // Only when nothing else fixes the ticks or the ends: hidden axes, fixed ticks and caller
    // bounds keep the data's range.
    if (framed && axis.scale == AxisScale::Linear && !axis.hidden && !axis.ticks && !axis.min && !axis.max)
        r = niceDomain(r);
    // A caller's min or max replaces that end alone; the other stays from the data.
    r = {axis.min.value_or(r.lo), axis.max.value_or(r.hi)};
    // A caller's bounds can be degenerate too: reversed, equal, or not positive on a log axis.
    if (!(std::isfinite(r.lo) && std::isfinite(r.hi) && r.hi > r.lo && (!log || r.lo > 0))) {
        const double bounds[] = {r.lo, r.hi};
        // Re-padding the two ends mends them: min = max = 5 gives [4.5, 5.5], reversed 10 and 2
        // give [2, 10], and on a log axis [0, 100] keeps only 100 and becomes about [31.6, 316].
        r = log ? paddedLogDomain(bounds) : paddedLinearDomain(bounds);
    }
    return r;
}

}  // namespace

ChartRanges chartRanges(const ChartSpec& spec) {
    std::vector<double> xs;
    std::vector<double> ys;
    // Zero is counted on a linear y axis so bars and areas always stand on a baseline inside the
    // range.
    if (spec.y.scale == AxisScale::Linear) ys.push_back(0);
    for (const Mark& mark : spec.marks) {
        if (const auto* line = std::get_if<LineMark>(&mark)) {
            xs.insert(xs.end(), line->xs.begin(), line->xs.end());
            ys.insert(ys.end(), line->ys.begin(), line->ys.end());
        } else if (const auto* area = std::get_if<AreaMark>(&mark)) {
            xs.insert(xs.end(), area->xs.begin(), area->xs.end());
            ys.insert(ys.end(), area->ys.begin(), area->ys.end());
        } else if (const auto* points = std::get_if<PointMark>(&mark)) {
            for (const Point& p : points->points) {
                xs.push_back(p.x);
                ys.push_back(p.y);
            }
        } else if (const auto* bars = std::get_if<BarMark>(&mark)) {
            for (double x : bars->xs) {
                // Both bar edges count: centre 3, offset 0.2 and width 0.8 add 2.8 and 3.6.
                xs.push_back(x + bars->offset - bars->width / 2);
                xs.push_back(x + bars->offset + bars->width / 2);
            }
            ys.insert(ys.end(), bars->ys.begin(), bars->ys.end());
        } else if (const auto* rule = std::get_if<RuleMark>(&mark)) {
            (rule->orientation == RuleOrientation::Horizontal ? ys : xs).push_back(rule->value);
        }
    }
    // Only the y axis is framed to its outer nice ticks; the x axis ends at the marks.
    return {axisRange(spec.x, xs, false), axisRange(spec.y, ys, true)};
}

std::vector<Tick> axisTicks(const Axis& axis, Range range, const QTimeZone& zone) {
    // Fixed ticks come back as given, labels included; the label function applies only to
    // automatic ticks.
    if (axis.ticks) return *axis.ticks;
    std::vector<double> values;
    switch (axis.scale) {
        case AxisScale::Linear:
            values = niceTicks(range);
            break;
        case AxisScale::Logarithmic:
            values = logTicks(range);
            break;
        case AxisScale::Time:
            values = autoDateTicks(range, zone).values;
            break;
    }
    // The decimals that tell neighbouring ticks apart (none for steps of 1 or more, one for 0.5, two for 0.05), less
    // the trailing zeros of each value: 0, 0.5, 1, 1.5.
    const auto decimalsFor = [](double step) {
        // Step 0.05 gives ceil(1.30) = 2 decimals, 0.5 gives 1, steps of 1 or more none.
        return step > 0 && step < 1 ? static_cast<int>(std::ceil(-std::log10(step) - 1e-9)) : 0;
    };
    const auto trimmed = [](double v, int decimals) {
        for (; decimals > 0; --decimals) {
            // Drops a decimal while the value stays whole at one decimal fewer: 1.5 from 2 keeps
            // 1, 1 from 1 drops to 0.
            const double shifted = v * std::pow(10.0, decimals - 1);
            if (std::abs(shifted - std::round(shifted)) > 1e-6) break;
        }
        return decimals;
    };
    // A linear axis takes its decimals from the step between its first two ticks; a log axis uses
    // each value's own, so 0.01 gets 2.
    const int linearDecimals = values.size() > 1 ? decimalsFor(values[1] - values[0]) : 0;
    std::vector<Tick> ticks;
    ticks.reserve(values.size());
    for (double v : values) {
        QString label;
        if (axis.label)
            label = axis.label(v);
        else if (axis.scale == AxisScale::Time)
            label = formatDay(static_cast<int64_t>(std::llround(v * 1e6)));
        else
            label = localeNumber(v, trimmed(v, axis.scale == AxisScale::Linear ? linearDecimals : decimalsFor(v)));
        ticks.push_back({v, label});
    }
    return ticks;
}

std::vector<size_t> spacedLabels(std::span<const AxisLabel> labels, double gap, Range room) {
    std::vector<size_t> order(labels.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stable, so labels at the same centre keep their given order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return labels[a].centre < labels[b].centre; });
    double pitch = 0;
    for (const AxisLabel& label : labels)
        if (std::isfinite(label.size)) pitch = std::max(pitch, label.size);
    // Pitch is the widest finite label plus the gap, a negative gap counting as none: widths 30
    // and 40 with gap 8 give 48.
    pitch += std::max(gap, 0.0);
    std::vector<size_t> kept;
    double last = -std::numeric_limits<double>::infinity();  // the last kept label's centre
    for (size_t i : order) {
        const AxisLabel& label = labels[i];
        if (!std::isfinite(label.centre)) continue;
        // Size zero or NaN: kept without moving last, so it never pushes a later label away.
        if (!(label.size > 0)) {
            kept.push_back(i);
            continue;
        }
        // With room [0, 300], pitch 48 and width 40, centres 20, 50 and 90 keep 20 and 90; 50 lies
        // within a pitch of 20.
        if (label.centre - label.size / 2 < room.lo || label.centre + label.size / 2 > room.hi ||
            label.centre < last + pitch)
            continue;
        kept.push_back(i);
        last = label.centre;
    }
    return kept;
}

namespace {

// Walks the points of a series column by column over `columns` pixel columns across `x`, handing `column` the
// indexes of each column's points (first and last, lowest, highest and farthest from zero) in order; a series that
// fits in the columns, or a range or count that gives none, hands every usable point on as a column of its own.
template <typename Column>
void byColumn(std::span<const double> xs, std::span<const double> ys, Range x, size_t fits, int columns,
              Column column) {
    struct Picks {
        size_t first = 0, low = 0, high = 0, far = 0, last = 0;
    };
    // Pairs run to the shorter of the two spans.
    const size_t n = std::min(xs.size(), ys.size());
    const double span = x.hi - x.lo;
    const auto usable = [&](size_t i) {
        return std::isfinite(xs[i]) && std::isfinite(ys[i]) && xs[i] >= x.lo && xs[i] <= x.hi;
    };
    // When no thinning can help, or no column mapping exists, each usable point is its own column.
    if (columns < 1 || !(span > 0) || !std::isfinite(span) || n <= fits) {
        for (size_t i = 0; i < n; ++i)
            if (usable(i)) column(Picks{i, i, i, i, i});
        return;
    }
    const auto columnOf = [&](double v) {
        // Clamped because x.hi maps to columns itself: [0, 100] over 50 columns puts 37 in column
        // 18 and 100 in 49, not 50.
        return std::min(static_cast<int64_t>((v - x.lo) / span * columns), static_cast<int64_t>(columns) - 1);
    };
    int64_t current = -1;
    Picks picks;
    for (size_t i = 0; i < n; ++i) {
        if (!usable(i)) continue;
        const int64_t here = columnOf(xs[i]);
        if (here != current) {
            // A point in another column closes the previous one and starts fresh picks; unusable
            // points are skipped without closing anything.
            if (current >= 0) column(picks);
            current = here;
            picks = {i, i, i, i, i};
            continue;
        }
        if (ys[i] < ys[picks.low]) picks.low = i;
        if (ys[i] > ys[picks.high]) picks.high = i;
        if (std::abs(ys[i]) > std::abs(ys[picks.far])) picks.far = i;
        picks.last = i;
    }
    // The final column has no later point to close it.
    if (current >= 0) column(picks);
}

}  // namespace

Series decimated(std::span<const double> xs, std::span<const double> ys, Range x, int columns) {
    Series out;
    // Each column gives at most four points, so a series of at most 4 columns points is passed on
    // whole.
    byColumn(xs, ys, x, 4 * static_cast<size_t>(std::max(columns, 0)), columns, [&](const auto& picks) {
        size_t picked[] = {picks.first, picks.low, picks.high, picks.last};
        // Sorting the indexes keeps x order and puts equal picks side by side: first 10, low 12,
        // high 10, last 15 give 10, 12, 15.
        std::sort(std::begin(picked), std::end(picked));
        for (size_t k = 0; k < 4; ++k) {
            if (k > 0 && picked[k] == picked[k - 1]) continue;
            out.xs.push_back(xs[picked[k]]);
            out.ys.push_back(ys[picked[k]]);
        }
    });
    return out;
}

Series peaks(std::span<const double> xs, std::span<const double> ys, Range x, int columns) {
    Series out;
    // One point per column, so only a series longer than the column count is thinned.
    byColumn(xs, ys, x, static_cast<size_t>(std::max(columns, 0)), columns, [&](const auto& picks) {
        out.xs.push_back(xs[picks.far]);
        out.ys.push_back(ys[picks.far]);
    });
    return out;
}

double symbolDiameter(double area) {
    // A non-positive, infinite or NaN area gives 0.
    return area > 0 && std::isfinite(area) ? std::sqrt(area) : 0;
}

std::vector<QPointF> stepEnd(std::span<const QPointF> points) {
    std::vector<QPointF> out;
    for (size_t i = 0; i < points.size(); ++i) {
        // Before each later point, a corner at its x and the previous y: (0, 1), (2, 3) become (0,
        // 1), (2, 1), (2, 3).
        if (i > 0) out.emplace_back(points[i].x(), points[i - 1].y());
        out.push_back(points[i]);
    }
    return out;
}

std::vector<QPointF> monotoneSample(std::span<const QPointF> points, int perSegment) {
    const size_t n = points.size();
    // One or two points need no curve and come back unchanged.
    if (n < 3) return {points.begin(), points.end()};
    perSegment = std::max(perSegment, 1);

    // Secant slopes; a segment of no width has none and is drawn as a jump.
    std::vector<double> secant(n - 1, 0);
    for (size_t k = 0; k + 1 < n; ++k) {
        const double h = points[k + 1].x() - points[k].x();
        secant[k] = h > 0 ? (points[k + 1].y() - points[k].y()) / h : 0;
    }
    std::vector<double> tangent(n, 0);
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    // Where neighbouring secants differ in sign or one is flat, the point is an extremum and gets
    // a flat tangent so the curve cannot pass it.
    for (size_t k = 1; k + 1 < n; ++k) tangent[k] = secant[k - 1] * secant[k] > 0 ? (secant[k - 1] + secant[k]) / 2 : 0;
    for (size_t k = 0; k + 1 < n; ++k) {
        if (secant[k] == 0) {
            // A flat or zero-width segment flattens both its end tangents, keeping the curve level
            // there.
            tangent[k] = tangent[k + 1] = 0;
            continue;
        }
        const double a = tangent[k] / secant[k];
        const double b = tangent[k + 1] / secant[k];
        const double r = a * a + b * b;
        // Scales the tangent pair back onto the circle of radius 3, which keeps the piece
        // monotone: a = 4, b = 0 gives tau 0.75 and a = 3.
        if (r > 9) {
            const double tau = 3 / std::sqrt(r);
            tangent[k] = tau * a * secant[k];
            tangent[k + 1] = tau * b * secant[k];
        }
    }

    std::vector<QPointF> out{points[0]};
    for (size_t k = 0; k + 1 < n; ++k) {
        const QPointF p0 = points[k];
        const QPointF p1 = points[k + 1];
        const double h = p1.x() - p0.x();
        // Equal or decreasing x: a straight jump to the next point rather than a cubic over no
        // width.
        if (!(h > 0)) {
            out.push_back(p1);
            continue;
        }
        const double lo = std::min(p0.y(), p1.y());
        const double hi = std::max(p0.y(), p1.y());
        for (int i = 1; i <= perSegment; ++i) {
            const double t = static_cast<double>(i) / perSegment;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const double y = (2 * t3 - 3 * t2 + 1) * p0.y() + (t3 - 2 * t2 + t) * h * tangent[k] +
                             (-2 * t3 + 3 * t2) * p1.y() + (t3 - t2) * h * tangent[k + 1];
            // The Hermite form is monotone here in exact arithmetic; the clamp keeps rounding from poking out.
            out.emplace_back(i == perSegment ? p1.x() : p0.x() + t * h,
                             i == perSegment ? p1.y() : std::clamp(y, lo, hi));
        }
    }
    return out;
}

std::vector<QPointF> shapedLine(std::span<const double> xs, std::span<const double> ys, Interpolation how) {
    std::vector<QPointF> points;
    // Non-finite pairs are dropped first, so the shapes work on finite points only.
    for (size_t i = 0; i < std::min(xs.size(), ys.size()); ++i)
        if (std::isfinite(xs[i]) && std::isfinite(ys[i])) points.emplace_back(xs[i], ys[i]);
    switch (how) {
        case Interpolation::StepEnd:
            return stepEnd(points);
        case Interpolation::Monotone:
            return monotoneSample(points);
        case Interpolation::Straight:
            break;
    }
    return points;
}

std::optional<size_t> nearestWithin(std::span<const QPointF> positions, QPointF at, double radius, bool inclusive) {
    std::optional<size_t> best;
    // Squared distances throughout, so no square root; starting at radius squared admits only
    // points inside the radius.
    double bestDistance = radius * radius;
    for (size_t i = 0; i < positions.size(); ++i) {
        const QPointF d = positions[i] - at;
        const double distance = QPointF::dotProduct(d, d);
        // Strict less keeps the first of equal distances; a point exactly on the radius is taken
        // only while none is found and inclusive is set.
        if (distance < bestDistance || (!best && inclusive && distance == bestDistance)) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<size_t> indexForX(std::span<const double> xs, double x) {
    // The negated comparisons also reject a NaN x.
    if (xs.empty() || !(x >= xs.front()) || !(x <= xs.back())) return std::nullopt;
    const auto after = std::lower_bound(xs.begin(), xs.end(), x);
    // lower_bound gives the first x not below the target; at the front there is no earlier
    // neighbour.
    if (after == xs.begin()) return 0;
    const auto before = after - 1;
    // The nearer neighbour wins, ties going to the earlier one: xs 0, 10, 20 and x 15 give index
    // 1.
    return static_cast<size_t>((*after - x < x - *before ? after : before) - xs.begin());
}

}  // namespace plovik::charts

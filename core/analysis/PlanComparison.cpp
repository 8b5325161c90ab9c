/*
 * Compares the Pro, Max 5× and Max 20× plans, and paying per use, against the user's own spending
 * over the last `days` days. make scales the window's priced dollars and typed messages to a
 * month. It estimates the current plan's weekly and five-hour allowances from the stops the user
 * hit; when no weekly stop helps, it uses weekly-limit readings instead. Those allowances are
 * rescaled to each plan by the ratio of limit multipliers. Each plan column then gets its month
 * and busiest-week shares, its stops, whether it fits, and its fee per message. The api column is
 * appended last, then explain runs on the finished result.
 */
#include "core/analysis/PlanComparison.h"

#include "core/analysis/Analysis.h"
#include "core/common/Saturating.h"

#include <algorithm>
#include <array>

namespace plovik {

namespace {

// All times are in microseconds.
constexpr int64_t kDay = 86'400'000'000;
constexpr int64_t kWeek = 604'800'000'000;
constexpr int64_t kFiveHours = 18'000'000'000;
constexpr double kDayMicros = 86'400'000'000.0;
constexpr double kDaysPerMonth = 30.4375;
constexpr double kWeeksPerMonth = 4.348214285714286;  // 30.4375 / 7
constexpr int kWeeksSought = 12;
// Four or more stops in the window mark a plan as not fitting.
constexpr int64_t kStopsThatDoNotFit = 4;

constexpr std::array<Plan, 3> kPlanColumns = {Plan::pro, Plan::max5, Plan::max20};

struct Busiest {
    double usd = 0;
    std::optional<Instant> start;
};

// The costliest of the last 12 weeks (t in (start, end]); among equal weeks the most recent.
Busiest busiestWeek(const std::vector<PricedPoint>& series, Instant now) {
    Busiest best;
    for (int k = 0; k < kWeeksSought; ++k) {
        // Week k ends k weeks before now, so the twelve weeks are back to back.
        const Instant end{satSub(now.micros, satMul(k, kWeek))};
        const Instant start{satSub(end.micros, kWeek)};
        const double usd = PlanMoney::dollarsBetween(series, start, end);
        // The strict comparison keeps the smaller k, which is the more recent week. A week with no
        // dollars never sets a start.
        if (usd > best.usd) best = {usd, start};
    }
    return best;
}

// The typed messages of [from, to) as the period summary counts them (with a time and at least one character),
// counted here because a whole summary of the window would cost as much as the rest of the comparison.
int64_t typedMessages(const Analysis& analysis, Instant from, Instant to) {
    int64_t count = 0;
    // Scans every typed message of every chat once.
    for (const ChatLog& chat : analysis.chats())
        for (const TypedMessage& typed : chat.typed)
            if (typed.t && typed.chars > 0 && *typed.t >= from && *typed.t < to) count += 1;
    return count;
}

// One estimate of the current plan's allowance for each stop of the kind that the priced series covers: what
// was spent in the limit's window before the stop, scaled from the plan in force then to the current one.
std::vector<double> estimates(const std::vector<PricedPoint>& series, const std::vector<LimitHit>& hits,
                              LimitHit::Kind kind, int64_t window, const PlanHistory& history,
                              double currentMultiplier) {
    std::vector<double> found;
    // Without points there is no front() to test stops against.
    if (series.empty()) return found;
    for (const LimitHit& hit : hits) {
        if (hit.kind != kind || !hit.resetsAt) continue;
        const Instant start{satSub(hit.resetsAt->micros, window)};
        // A stop whose window began before the first priced point is skipped, since part of its
        // spending predates the data.
        if (start < series.front().t) continue;
        // Uses the plan in force at the moment of the stop. An api plan has no multiplier and
        // gives no estimate.
        const std::optional<double> multiplier = limitMultiplier(history.plan(hit.t));
        if (!multiplier) continue;
        const double dollars = PlanMoney::dollarsBetween(series, start, hit.t);
        // Example: 30 dollars spent on Pro before a weekly stop, with Max 5× now current, gives
        // 30·5/1 = 150 dollars. A window with no dollars gives no estimate.
        if (dollars > 0) found.push_back(dollars * currentMultiplier / *multiplier);
    }
    return found;
}

// Stops replayed in windows of one kind: with an allowance, over the window points; without one, none only
// when this plan's limits are at least those of every plan the window saw and no stop of the kind was seen.
std::optional<int64_t> replayedPart(std::span<const PricedPoint> points, int64_t window,
                                    std::optional<double> allowance, bool atLeastWindowPlans, int64_t seen) {
    if (allowance) return PlanComparison::replayStops(points, window, *allowance);
    if (atLeastWindowPlans && seen == 0) return 0;
    // An unknown count leaves the column's stops empty.
    return std::nullopt;
}

}  // namespace

std::optional<PlanComparison> PlanComparison::make(const Analysis& analysis, Plan plan,
                                                   const std::optional<PlanHistory>& history,
                                                   const std::vector<LimitSample>& samples,
                                                   const std::vector<LimitHit>& hits,
                                                   std::optional<double> adviceSavingUSD, Instant now, int64_t days) {
    const std::optional<double> multiplier = limitMultiplier(plan);
    // api has no multiplier, so it gets no comparison.
    if (!multiplier) return std::nullopt;
    const double c = *multiplier;
    // Without a history, the given plan is taken to have been in force throughout.
    const PlanHistory planHistory = history.value_or(PlanHistory{plan, std::nullopt, std::nullopt});

    const std::vector<PricedPoint> series = PlanMoney::pricedSeries(analysis);
    const Instant windowStart{satSub(now.micros, satMul(days, kDay))};
    const auto first = std::partition_point(series.begin(), series.end(),
                                            [windowStart](const PricedPoint& p) { return p.t < windowStart; });
    const auto last = std::partition_point(first, series.end(), [now](const PricedPoint& p) { return p.t <= now; });
    // No priced points in the window means no comparison.
    if (first == last) return std::nullopt;
    const std::span<const PricedPoint> window(&*first, static_cast<size_t>(last - first));

    double sum = 0;
    for (const PricedPoint& point : window) sum += point.usd;
    if (!(sum > 0)) return std::nullopt;
    const double span = static_cast<double>(satSub(now.micros, window.front().t.micros)) / kDayMicros;
    // Example: 60 dollars with the first point 15 days back gives a factor of 30.4375/15 ≈ 2.03,
    // so about 121.75 dollars a month. A span of a day or less is treated as one day's spending.
    const double factor = span <= 1 ? kDaysPerMonth : kDaysPerMonth / span;

    PlanComparison result;
    result.current = plan;
    result.days = days;
    result.monthlyAPIUSD = sum * factor;
    result.typedPerMonth = static_cast<double>(typedMessages(analysis, windowStart, now)) * factor;
    const Busiest busiest = busiestWeek(series, now);
    result.busiestWeekUSD = busiest.usd;
    result.busiestWeekStart = busiest.start;

    // stopsSeen counts every stop in the window, whatever its kind. The two per-kind counters
    // count only their own kind.
    int64_t stopsSeen = 0;
    for (const LimitHit& hit : hits) {
        if (hit.t < windowStart || hit.t > now) continue;
        stopsSeen += 1;
        if (hit.kind == LimitHit::Kind::fiveHour) result.seenFiveHour += 1;
        if (hit.kind == LimitHit::Kind::weekly) result.seenWeekly += 1;
    }

    Allowance& allowance = result.allowance;
    const std::vector<double> weekly = estimates(series, hits, LimitHit::Kind::weekly, kWeek, planHistory, c);
    const std::vector<double> fiveHour = estimates(series, hits, LimitHit::Kind::fiveHour, kFiveHours, planHistory, c);
    // The weekly allowance comes from the median of the stop estimates, else from the readings'
    // month divided by weeks per month. The five-hour allowance comes only from stops; with none,
    // median gives nothing.
    if (!weekly.empty()) {
        allowance.weeklyUSD = median(weekly);
        allowance.weeklyBasis = WeeklyBasis::fromHits(static_cast<int64_t>(weekly.size()));
    } else if (const auto month = PlanMoney::limitsMonth(series, samples, now)) {
        allowance.weeklyUSD = month->monthlyAPIUSD / kWeeksPerMonth;
        allowance.weeklyBasis = WeeklyBasis::fromReadings(month->points);
    }
    allowance.fiveHourUSD = median(fiveHour);
    allowance.fiveHourHits = static_cast<int64_t>(fiveHour.size());

    const std::vector<Plan> windowPlans = planHistory.plans(windowStart, now);
    const bool onlyCurrent = windowPlans == std::vector<Plan>{plan};
    // The largest multiplier among the plans in force during the window. It falls back to the
    // current plan's when none has one. m >= w then means the column's limits are at least those
    // of every plan the window saw.
    std::optional<double> largest;
    for (const Plan p : windowPlans)
        if (const auto m = limitMultiplier(p)) largest = std::max(largest.value_or(*m), *m);
    const double w = largest.value_or(c);

    for (const Plan columnPlan : kPlanColumns) {
        const double m = *limitMultiplier(columnPlan);
        const double fee = *monthlyFee(columnPlan);
        // Example: a 150-dollar weekly allowance on Max 5× becomes 0.2·150 = 30 dollars in the Pro
        // column.
        const double r = m / c;
        Column column;
        column.plan = columnPlan;
        std::optional<double> weeklyAllowance;
        std::optional<double> fiveHourAllowance;
        if (allowance.weeklyUSD) weeklyAllowance = r * *allowance.weeklyUSD;
        if (allowance.fiveHourUSD) fiveHourAllowance = r * *allowance.fiveHourUSD;
        if (weeklyAllowance) {
            column.monthShare = result.monthlyAPIUSD / (kWeeksPerMonth * *weeklyAllowance);
            column.busiestWeekShare = result.busiestWeekUSD / *weeklyAllowance;
        }
        // The current plan, if it alone was in force, reports the stops actually seen instead of a
        // replay.
        if (columnPlan == plan && onlyCurrent) {
            column.stops = stopsSeen;
            column.stopsSeen = true;
            column.fits = stopsSeen < kStopsThatDoNotFit;
        } else {
            const auto fivePart = replayedPart(window, kFiveHours, fiveHourAllowance, m >= w, result.seenFiveHour);
            const auto weeklyPart = replayedPart(window, kWeek, weeklyAllowance, m >= w, result.seenWeekly);
            // Both kinds must be known. Otherwise stops and fits stay unset.
            if (fivePart && weeklyPart) {
                column.stops = satAdd(*fivePart, *weeklyPart);
                column.fits = *column.stops < kStopsThatDoNotFit;
            }
        }
        // A busiest week above the weekly allowance marks the plan as not fitting, whatever its
        // stops.
        if (column.busiestWeekShare && *column.busiestWeekShare > 1) column.fits = false;
        column.monthlyCost = fee;
        if (result.typedPerMonth > 0) column.costPerMessage = fee / result.typedPerMonth;
        // API-equivalent dollars per plan dollar.
        column.value = result.monthlyAPIUSD / fee;
        result.columns.push_back(column);
    }

    // Paying per use costs the month's API dollars, never stops, and has a value of exactly 1.
    Column api;
    api.plan = Plan::api;
    api.monthlyCost = result.monthlyAPIUSD;
    api.stops = 0;
    if (result.typedPerMonth > 0) api.costPerMessage = result.monthlyAPIUSD / result.typedPerMonth;
    api.value = 1.0;
    api.fits = true;
    result.columns.push_back(api);

    result.explain(planHistory, adviceSavingUSD, stopsSeen);
    return result;
}

// Takes a copy, so sorting leaves the caller's values alone. An even count averages the middle
// two: {10, 20, 40, 50} gives 30.
std::optional<double> PlanComparison::median(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return (values[middle - 1] + values[middle]) * 0.5;
}

int64_t PlanComparison::replayStops(std::span<const PricedPoint> points, int64_t window, double allowance) {
    int64_t stops = 0;
    size_t i = 0;
    while (i < points.size()) {
        // Each window starts at the first point not yet covered. Going over the allowance once or
        // several times counts as one stop. Example: with an allowance of 10 and a five-hour
        // window, points of 6 and 5 dollars one hour apart make one stop, and a point at 6 hours
        // starts a new window.
        const int64_t end = satAdd(points[i].t.micros, window);
        double running = 0;
        bool stopped = false;
        // The window's first point always belongs to it, so that every pass moves on, even for an empty window
        // or one whose end is clamped at the last instant.
        do {
            running += points[i].usd;
            if (running > allowance) stopped = true;
            ++i;
        } while (i < points.size() && points[i].t.micros < end);
        if (stopped) stops += 1;
    }
    return stops;
}

// Falls back to the last column when the plan is not found. make always appends four columns, so
// back() exists for the results it builds.
const PlanComparison::Column& PlanComparison::columnOf(Plan plan) const {
    for (const Column& column : columns)
        if (column.plan == plan) return column;
    return columns.back();
}

}  // namespace plovik

/*
 * Turns plans to and from their titles, fees, limit multipliers and JSON forms, records when the
 * user switched plans, and estimates what a month of a plan is worth in API-equivalent dollars.
 * PlanMoney::make builds a time-sorted series of priced replies from the analysis. It first tries
 * a month measured from weekly-limit readings, as dollars spent per point of the seven-day
 * percentage. If that gives nothing, it falls back to the average of the last 90 days. Every
 * lookup into the series goes through partition_point, so pricedSeries sorts it before anything
 * else reads it.
 */
#include "core/analysis/Plan.h"

#include "core/analysis/Analysis.h"
#include "core/common/Plural.h"
#include "core/common/Prefault.h"
#include "core/common/Saturating.h"
#include "core/common/StrictJson.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>
#include <utility>

namespace plovik {

namespace {

// The fixed facts of one plan. The fee and the multiplier are empty only for api.
struct PlanFacts {
    Plan plan;
    std::string_view title;
    std::string_view titleWithFee;
    std::optional<double> fee;
    std::optional<double> multiplier;
};

constexpr std::array<PlanFacts, 4> kPlanFacts = {{
    {Plan::pro, "Pro", "Pro ($20)", 20.0, 1.0},
    {Plan::max5, "Max 5\u00D7", "Max 5\u00D7 ($100)", 100.0, 5.0},
    {Plan::max20, "Max 20\u00D7", "Max 20\u00D7 ($200)", 200.0, 20.0},
    {Plan::api, "API", "API equivalent", std::nullopt, std::nullopt},
}};

// Linear search over the four rows. A value not found falls back to the last row, the api facts.
const PlanFacts& factsOf(Plan plan) {
    for (const PlanFacts& facts : kPlanFacts)
        if (facts.plan == plan) return facts;
    return kPlanFacts.back();
}

// Times are in microseconds. kDay is 86,400 seconds times a million, and kLongestPair is half of
// that.
constexpr int64_t kDay = 86'400'000'000;
constexpr int64_t kRecentReadings = 28 * kDay;
constexpr int64_t kLongestPair = 43'200'000'000;  // 12 hours
constexpr int64_t kAverageSpan = 90 * kDay;
// At least five points of weekly percentage must be summed before a month is measured, so a rise
// of a point or two cannot inflate the dollars per point.
constexpr double kLeastPoints = 5;
// The weekly reading runs 0 to 100, so 100 points is one whole week's allowance.
constexpr double kWholeLimit = 100;
constexpr double kWeeksPerMonth = 4.348214285714286;  // 30.4375 / 7
constexpr double kDayMicros = 86'400'000'000.0;

constexpr std::string_view kHistoryWhat = "plan history";

// Reads a string under key. If the text is no plan's raw value, StrictJson::fail ends the
// decoding.
Plan planIn(JsonRef value, std::string_view key) {
    const auto plan = planFromRaw(StrictJson::string(value, key, kHistoryWhat));
    if (!plan) StrictJson::fail(kHistoryWhat, fmt::format("\"{}\" is not a plan", key));
    return *plan;
}

// Running totals over the usable pairs: the rise in weekly points, the dollars spent between the
// two readings, and how many pairs counted.
struct PairSums {
    double points = 0;
    double dollars = 0;
    int64_t pairs = 0;
};

// The neighbouring readings of the list that lie within 12 hours and see no weekly reset between them.
PairSums sumPairs(const std::vector<PricedPoint>& series, const std::vector<const LimitSample*>& readings) {
    PairSums sums;
    for (size_t i = 0; i + 1 < readings.size(); ++i) {
        const LimitSample& earlier = *readings[i];
        const LimitSample& later = *readings[i + 1];
        // A falling seven-day reading means the week reset between the two readings, so the pair
        // is skipped. An unchanged reading still counts, adding zero points but its dollars.
        // Callers pass only samples whose sevenDay is set.
        if (*later.sevenDay < *earlier.sevenDay) continue;
        // Example: readings of 40 and 46 taken two hours apart, with 3 dollars spent between them,
        // add 6 points, 3 dollars and one pair.
        if (satSub(later.t.micros, earlier.t.micros) > kLongestPair) continue;
        sums.points += *later.sevenDay - *earlier.sevenDay;
        // The interval is open at the earlier reading and closed at the later one, so pairs that
        // share a reading never count a reply twice.
        sums.dollars += PlanMoney::dollarsBetween(series, earlier.t, later.t);
        sums.pairs += 1;
    }
    return sums;
}

// A month of zero or beyond the doubles (readings far outside 0-100) would make every plan dollar infinite.
// Stable sort by time. The chats come in path order, so the series is far from sorted, and comparing a million
// points costs more than pricing them: a least-significant-digit radix sort on the time since the earliest point
// (stable by construction) takes a few passes over the data instead.
void sortByTime(std::vector<PricedPoint>& series) {
    const auto byTime = [](const PricedPoint& a, const PricedPoint& b) { return a.t < b.t; };
    // Input that is already sorted costs only this one pass.
    if (std::is_sorted(series.begin(), series.end(), byTime)) return;
    constexpr size_t kSmall = 4096;
    if (series.size() < kSmall) {
        std::stable_sort(series.begin(), series.end(), byTime);
        return;
    }
    // Digits are taken from the offset past the earliest time, so only bit_width(range) bits need
    // sorting. A 90-day range is about 7.8e12 microseconds, which is 43 bits, so four passes of 11
    // bits.
    const auto [earliest, latest] = std::minmax_element(series.begin(), series.end(), byTime);
    const auto base = static_cast<uint64_t>(earliest->t.micros);
    const uint64_t range = static_cast<uint64_t>(latest->t.micros) - base;
    constexpr int kDigitBits = 11;
    constexpr size_t kDigits = size_t{1} << kDigitBits;
    // Each pass scatters series into buffer and then swaps the two, so after the last pass series
    // holds the sorted data.
    std::vector<PricedPoint> buffer;
    buffer.reserve(series.size());
    prefault(buffer.data(), series.size() * sizeof(PricedPoint));
    buffer.resize(series.size());
    std::vector<size_t> starts(kDigits);
    // A range of zero gives a width of zero and no passes. Unsorted input always has a nonzero
    // range.
    const int width = static_cast<int>(std::bit_width(range));
    for (int shift = 0; shift < width; shift += kDigitBits) {
        const auto digit = [base, shift](const PricedPoint& p) {
            return static_cast<size_t>(((static_cast<uint64_t>(p.t.micros) - base) >> shift) & (kDigits - 1));
        };
        std::fill(starts.begin(), starts.end(), 0);
        // Counts how many points have each digit value.
        for (const PricedPoint& p : series) ++starts[digit(p)];
        size_t start = 0;
        // Turns the counts into exclusive prefix sums: counts 3, 0, 2 become starts 0, 3, 3.
        for (size_t& count : starts) start += std::exchange(count, start);
        // Scattering in input order keeps points with the same digit in their earlier order. That
        // stability is what makes the later, more significant passes correct.
        for (const PricedPoint& p : series) buffer[starts[digit(p)]++] = p;
        series.swap(buffer);
    }
}

// Dollars per point times 100 points gives one week's limit, and times weeks per month gives a
// month. Example: 4 pairs adding 12 points for 6 dollars give 6/12·100·4.348 ≈ 217.41 dollars,
// from 5 readings.
std::optional<PlanMoney::LimitsMonth> monthOf(const PairSums& sums) {
    // The negated test also rejects NaN sums.
    if (!(sums.points >= kLeastPoints && sums.dollars > 0)) return std::nullopt;
    const double month = sums.dollars / sums.points * kWholeLimit * kWeeksPerMonth;
    if (!(month > 0) || !std::isfinite(month)) return std::nullopt;
    return PlanMoney::LimitsMonth{month, sums.points, sums.pairs + 1};
}

}  // namespace

std::string_view title(Plan plan) {
    return factsOf(plan).title;
}
std::string_view titleWithFee(Plan plan) {
    return factsOf(plan).titleWithFee;
}
std::optional<double> monthlyFee(Plan plan) {
    return factsOf(plan).fee;
}
std::optional<double> limitMultiplier(Plan plan) {
    return factsOf(plan).multiplier;
}

// The raw value written as an escaped JSON string.
std::string encodePlan(Plan plan) {
    return JSONValue::escaped(toRaw(plan));
}

Plan decodePlan(std::string_view json) {
    constexpr std::string_view kWhat = "plan";
    JsonDecoder decoder;
    const JsonRef value = StrictJson::decode(decoder, json, kWhat);
    // Empty when the decoded value is not a JSON string.
    const auto text = value.asText();
    if (!text) StrictJson::fail(kWhat, "it is not a text");
    const auto plan = planFromRaw(*text);
    if (!plan) StrictJson::fail(kWhat, "it is none of \"pro\", \"max5\", \"max20\" and \"api\"");
    return *plan;
}

// Before the change time the previous plan is in force. At or after it, or when either the
// previous plan or the change time is missing, the current plan is in force.
Plan PlanHistory::plan(Instant t) const {
    if (previous && changedMicros && t.micros < *changedMicros) return *previous;
    return current;
}

std::vector<Plan> PlanHistory::plans(Instant from, Instant to) const {
    // Example: with a change at T, the range [T−1 day, T+1 day] gives {previous, current}; a range
    // ending before T gives only {previous}.
    if (!previous || !changedMicros || *previous == current || from.micros >= *changedMicros) return {current};
    if (to.micros >= *changedMicros) return {*previous, current};
    return {*previous};
}

JSONValue toJSONValue(const PlanHistory& history) {
    JSONValue object = JSONValue::object();
    object.add("current", JSONValue::string(std::string(toRaw(history.current))));
    if (history.previous) object.add("previous", JSONValue::string(std::string(toRaw(*history.previous))));
    if (history.changedMicros) object.add("changedMicros", JSONValue::integer(*history.changedMicros));
    return object;
}

std::string encodePlanHistory(const PlanHistory& history) {
    return toJSONValue(history).compact();
}

PlanHistory decodePlanHistory(std::string_view json) {
    JsonDecoder decoder;
    return decodePlanHistory(StrictJson::decode(decoder, json, kHistoryWhat));
}

PlanHistory decodePlanHistory(JsonRef value) {
    const JsonRef object = StrictJson::object(value, kHistoryWhat);
    PlanHistory history;
    history.current = planIn(object, "current");
    // A null "previous" is treated as absent. planIn reads the key again from the object.
    if (const JsonRef previous = object.get("previous"); previous.exists() && !previous.is(JsonKind::Null))
        history.previous = planIn(object, "previous");
    history.changedMicros = StrictJson::optionalInteger(object, "changedMicros", kHistoryWhat);
    return history;
}

// An api plan returns early, because it has no fee. The readings are tried before the 90-day
// average.
std::optional<PlanMoney> PlanMoney::make(const Analysis& analysis, Plan plan, const std::vector<LimitSample>& samples,
                                         Instant now) {
    const std::optional<double> fee = monthlyFee(plan);
    if (!fee) return std::nullopt;
    const std::vector<PricedPoint> series = pricedSeries(analysis);
    if (const auto month = limitsMonth(series, samples, now))
        return PlanMoney{plan, *fee, month->monthlyAPIUSD, Basis::limits(month->points, month->readings)};
    if (const auto month = averageMonth(series, now))
        return PlanMoney{plan, *fee, month->monthlyAPIUSD, Basis::average(month->days)};
    return std::nullopt;
}

std::string PlanMoney::basisText() const {
    if (basis.kind == Basis::Kind::limits)
        return "measured from " + Plural::counted(basis.readings, "weekly-limit reading", "weekly-limit readings");
    // Example: lastDaysText(90) yields "your average month (last 90 days) until …".
    return fmt::format("your average month ({}) until enough weekly-limit readings arrive", lastDaysText(basis.days));
}

std::string lastDaysText(int64_t days) {
    return days == 1 ? std::string("last day") : fmt::format("last {} days", days);
}

// The replies are priced once when the analysis is built: the series reads their prices and times from its
// side-by-side arrays instead of pricing a million replies again, which made the plan money (and the findings
// that wait for its wording) the longest step after the analysis.
std::vector<PricedPoint> PlanMoney::pricedSeries(const Analysis& analysis) {
    const size_t chats = analysis.chats().size();
    size_t total = 0;
    // The total counts every reply, priced or not, so the reservation can exceed the final size.
    for (size_t c = 0; c < chats; ++c) total += analysis.times(c).size();
    std::vector<PricedPoint> series;
    series.reserve(total);
    prefault(series.data(), total * sizeof(PricedPoint));
    for (size_t c = 0; c < chats; ++c) {
        const std::span<const Instant> times = analysis.times(c);
        for (size_t r = 0; r < times.size(); ++r) {
            // Replies without a price entry are left out entirely, so they add no dollars and no
            // points.
            if (analysis.priceEntry(c, r) != nullptr) series.push_back({times[r], analysis.replyUSD(c, r)});
        }
    }
    sortByTime(series);
    return series;
}

std::optional<PlanMoney::LimitsMonth> PlanMoney::limitsMonth(const std::vector<PricedPoint>& series,
                                                             const std::vector<LimitSample>& samples, Instant now) {
    // readings holds every sample with a seven-day value taken no later than now. recent holds
    // those from the last 28 days.
    std::vector<const LimitSample*> readings;
    std::vector<const LimitSample*> recent;
    const int64_t recentFrom = satSub(now.micros, kRecentReadings);
    for (const LimitSample& sample : samples) {
        if (!sample.sevenDay || sample.t > now) continue;
        readings.push_back(&sample);
        if (sample.t.micros >= recentFrom) recent.push_back(&sample);
    }
    // The recent readings come first. Only when they give no month (under five points, or no
    // dollars) are all readings used.
    if (const auto month = monthOf(sumPairs(series, recent))) return month;
    return monthOf(sumPairs(series, readings));
}

std::optional<PlanMoney::AverageMonth> PlanMoney::averageMonth(const std::vector<PricedPoint>& series, Instant now) {
    const Instant from{satSub(now.micros, kAverageSpan)};
    // Both searches need the series sorted by time. The window is [now − 90 days, now].
    const auto first =
        std::partition_point(series.begin(), series.end(), [from](const PricedPoint& p) { return p.t < from; });
    const auto last = std::partition_point(first, series.end(), [now](const PricedPoint& p) { return p.t <= now; });
    if (first == last) return std::nullopt;
    double sum = 0;
    for (auto p = first; p != last; ++p) sum += p->usd;
    if (!(sum > 0)) return std::nullopt;
    // The span starts at the first point in the window, not at the window's start. A user whose
    // first reply is 10 days old with 30 dollars spent gets 30/10·365.25/12 ≈ 91.31 dollars over
    // 10 days. Spans under a day count as one day.
    const double span = static_cast<double>(now.micros - first->t.micros) / kDayMicros;
    const double spanDays = std::max(1.0, span);
    return AverageMonth{sum / spanDays * 365.25 / 12, static_cast<int64_t>(std::ceil(spanDays))};
}

double PlanMoney::dollarsBetween(const std::vector<PricedPoint>& series, Instant after, Instant upTo) {
    // Finds the first point strictly after `after` by binary search, then sums linearly until the
    // points pass upTo.
    auto p = std::partition_point(series.begin(), series.end(), [after](const PricedPoint& q) { return q.t <= after; });
    double sum = 0;
    for (; p != series.end() && p->t <= upTo; ++p) sum += p->usd;
    return sum;
}

}  // namespace plovik

#include "core/analysis/PlanComparison.h"
#include "tests/core/analysis/PlanFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace plovik {
namespace {

using namespace testing;

constexpr int64_t kWeek = 7 * kDay;
constexpr double kWeeksPerMonth = 4.348214285714286;

std::optional<PlanComparison> compare(const Analysis& analysis, Plan plan, const std::vector<LimitHit>& hits = {},
                                      const std::optional<PlanHistory>& history = std::nullopt,
                                      const std::vector<LimitSample>& samples = {}) {
    return PlanComparison::make(analysis, plan, history, samples, hits, std::nullopt, kNow, 90);
}

LimitHit hit(Instant t, LimitHit::Kind kind, std::optional<Instant> resetsAt = std::nullopt) {
    return {t, kind, resetsAt};
}

const PlanComparison::Column& column(const PlanComparison& comparison, Plan plan) {
    for (const auto& c : comparison.columns)
        if (c.plan == plan) return c;
    throw std::logic_error("no such column");
}

// A weekly stop at t whose week began 6 days before it, with `usd` spent one day before it.
struct WeeklyStop {
    Instant t;
    int64_t usd;
};
std::vector<Reply> weekOfUse(const std::vector<WeeklyStop>& stops) {
    std::vector<Reply> replies = {dollars(daysAgo(300), 0)};  // the priced data reach back far enough
    for (const WeeklyStop& stop : stops) replies.push_back(dollars(before(stop.t, kDay), stop.usd));
    replies.push_back(dollars(daysAgo(1), 1));
    return replies;
}
std::vector<LimitHit> weeklyHits(const std::vector<WeeklyStop>& stops) {
    std::vector<LimitHit> hits;
    for (const WeeklyStop& stop : stops)
        hits.push_back(hit(stop.t, LimitHit::Kind::weekly, Instant{stop.t.micros + kDay}));
    return hits;
}

TEST(PlanComparison, NothingToCompare) {
    const Analysis priced = analysisOf({dollars(daysAgo(3), 5)});
    EXPECT_FALSE(compare(priced, Plan::api));
    EXPECT_TRUE(compare(priced, Plan::pro));

    const Analysis unpriced = analysisOf({R(daysAgo(3), "other-model").input(5)});
    EXPECT_FALSE(compare(unpriced, Plan::pro));
    const Analysis free = analysisOf({dollars(daysAgo(3), 0)});
    EXPECT_FALSE(compare(free, Plan::pro));
    const Analysis old = analysisOf({dollars(daysAgo(91), 5)});
    EXPECT_FALSE(compare(old, Plan::pro));
}

TEST(PlanComparison, MonthOfTheWindowAndTypedMessages) {
    // Only the last 12 hours: a span of at most a day counts as a day.
    const Analysis recent = analysisOf({dollars(before(kNow, 12 * kHour), 3), dollars(kNow, 2)},
                                       {before(kNow, kHour), before(kNow, 2 * kHour)});
    const auto brief = compare(recent, Plan::pro);
    ASSERT_TRUE(brief);
    EXPECT_EQ(brief->monthlyAPIUSD, 5 * 30.4375);
    EXPECT_EQ(brief->typedPerMonth, 2 * 30.4375);
    EXPECT_EQ(brief->days, 90);
    EXPECT_EQ(brief->current, Plan::pro);

    // The first window reply exactly 45 days before now; replies outside the window and a typed message at now
    // (the summary's window ends before now) do not count.
    const Analysis spread = analysisOf({dollars(daysAgo(100), 50), dollars(daysAgo(45), 30), dollars(daysAgo(2), 15),
                                        dollars(Instant{kNow.micros + 1}, 9)},
                                       {daysAgo(30), daysAgo(10), kNow});
    const auto wide = compare(spread, Plan::pro);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->monthlyAPIUSD, 45 * (30.4375 / 45));
    EXPECT_EQ(wide->typedPerMonth, 2 * (30.4375 / 45));

    // Without typed messages no column has a cost per message.
    for (const auto& c : wide->columns) EXPECT_TRUE(c.costPerMessage) << toRaw(c.plan);
    const auto untyped = compare(analysisOf({dollars(daysAgo(3), 5)}), Plan::max5);
    ASSERT_TRUE(untyped);
    EXPECT_EQ(untyped->typedPerMonth, 0);
    for (const auto& c : untyped->columns) EXPECT_FALSE(c.costPerMessage) << toRaw(c.plan);
}

TEST(PlanComparison, BusiestOfTheLast12Weeks) {
    // Weeks are (now − (k + 1) weeks, now − k weeks]: a reply exactly k weeks old ends week k. The weeks ending 1
    // and 3 weeks ago tie at $10 (the later one wins), the last week holds $4, and the reply exactly 12 weeks old
    // ends a 13th week, which is not sought.
    const Analysis analysis = analysisOf({dollars(before(kNow, 12 * kWeek), 50), dollars(before(kNow, 3 * kWeek), 10),
                                          dollars(before(kNow, kWeek + 1), 4), dollars(before(kNow, kWeek), 6),
                                          dollars(before(kNow, kWeek - 1), 4)});
    const auto comparison = compare(analysis, Plan::pro);
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->busiestWeekUSD, 10);
    EXPECT_EQ(comparison->busiestWeekStart, before(kNow, 2 * kWeek));

    // No cost in the last 12 weeks: no busiest week.
    const auto quiet = compare(analysisOf({dollars(daysAgo(89), 5), dollars(daysAgo(1), 0)}), Plan::pro);
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->busiestWeekUSD, 0);
    EXPECT_EQ(quiet->busiestWeekStart, std::nullopt);
}

TEST(PlanComparison, WeeklyAllowanceIsTheMedianOfTheStops) {
    using Kind = PlanComparison::WeeklyBasis::Kind;
    const std::vector<WeeklyStop> three = {{daysAgo(10), 70}, {daysAgo(20), 40}, {daysAgo(140), 50}};
    const auto odd = compare(analysisOf(weekOfUse(three)), Plan::pro, weeklyHits(three));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->allowance.weeklyUSD, 50);  // the stop before the window counts as well
    EXPECT_EQ(odd->allowance.weeklyBasis, PlanComparison::WeeklyBasis::fromHits(3));
    EXPECT_EQ(odd->seenWeekly, 2);

    const std::vector<WeeklyStop> four = {{daysAgo(10), 70}, {daysAgo(20), 40}, {daysAgo(30), 60}, {daysAgo(40), 50}};
    const auto even = compare(analysisOf(weekOfUse(four)), Plan::pro, weeklyHits(four));
    ASSERT_TRUE(even);
    EXPECT_EQ(even->allowance.weeklyUSD, 55);

    // A stop whose reset lies 3 days after the first priced reply (its week reaches before the data), one without
    // a reset time and one whose week holds no cost give no weekly estimate; the 5-hour stop gives a 5-hour one.
    const Analysis late = analysisOf({dollars(daysAgo(12), 30), dollars(daysAgo(9), 20), dollars(daysAgo(1), 1)});
    const Instant fiveHourStop{daysAgo(9).micros + kHour};
    const std::vector<LimitHit> hits = {
        hit(daysAgo(9.5), LimitHit::Kind::weekly, daysAgo(9)),
        hit(daysAgo(8), LimitHit::Kind::weekly),
        hit(daysAgo(2), LimitHit::Kind::weekly, daysAgo(-4)),  // its week, (now − 3 days, 2 days ago], is empty
        hit(fiveHourStop, LimitHit::Kind::fiveHour, Instant{fiveHourStop.micros + 3 * kHour}),
    };
    const auto none = compare(late, Plan::pro, hits);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->allowance,
              (PlanComparison::Allowance{std::nullopt, PlanComparison::WeeklyBasis::unknown(), 20.0, 1}));
    EXPECT_EQ(none->allowance.weeklyBasis.kind, Kind::none);
    EXPECT_EQ(none->seenWeekly, 3);
    EXPECT_EQ(none->seenFiveHour, 1);
}

TEST(PlanComparison, EstimatesAreScaledToTheCurrentPlan) {
    // $60 spent up to a weekly stop while on Pro; the user is on Max 5× since: an estimate of $300.
    const std::vector<WeeklyStop> stop = {{daysAgo(10), 60}};
    const Analysis analysis = analysisOf(weekOfUse(stop));
    const PlanHistory upgraded{Plan::max5, Plan::pro, daysAgo(5).micros};
    const auto scaled = compare(analysis, Plan::max5, weeklyHits(stop), upgraded);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->allowance.weeklyUSD, 300);

    // A stop while paying per use says nothing of a plan's limits.
    const PlanHistory fromAPI{Plan::pro, Plan::api, daysAgo(5).micros};
    const auto skipped = compare(analysis, Plan::pro, weeklyHits(stop), fromAPI);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->allowance.weeklyUSD, std::nullopt);
}

TEST(PlanComparison, WeeklyAllowanceFromReadingsWithoutStops) {
    // $14 over a 7-point rise: $200 for the whole weekly limit, $869.64 a month.
    const Instant first = daysAgo(2);
    const Analysis analysis = analysisOf({dollars(first, 5), dollars(Instant{first.micros + kHour}, 14)});
    const std::vector<LimitSample> samples = {reading(first, 20), reading(Instant{first.micros + 11 * kHour}, 27)};
    const auto comparison = compare(analysis, Plan::pro, {}, std::nullopt, samples);
    ASSERT_TRUE(comparison);
    ASSERT_TRUE(comparison->allowance.weeklyUSD);
    EXPECT_EQ(*comparison->allowance.weeklyUSD, 14.0 / 7 * 100 * kWeeksPerMonth / kWeeksPerMonth);
    EXPECT_NEAR(*comparison->allowance.weeklyUSD, 200, 1e-9);
    EXPECT_EQ(comparison->allowance.weeklyBasis, PlanComparison::WeeklyBasis::fromReadings(7));
}

TEST(PlanComparison, CurrentPlanShowsTheStopsSeen) {
    for (const int64_t seen : {3, 4}) {
        std::vector<LimitHit> hits;
        for (int64_t i = 0; i < seen; ++i)
            hits.push_back(hit(daysAgo(10 + static_cast<double>(i)), LimitHit::Kind::other));
        hits.push_back(hit(daysAgo(91), LimitHit::Kind::other));  // before the window
        const auto comparison = compare(analysisOf({dollars(daysAgo(20), 50)}), Plan::max5, hits);
        ASSERT_TRUE(comparison);
        const auto& current = column(*comparison, Plan::max5);
        EXPECT_EQ(current.stops, seen);
        EXPECT_TRUE(current.stopsSeen);
        EXPECT_EQ(current.fits, seen < 4);
        EXPECT_EQ(comparison->seenWeekly + comparison->seenFiveHour, 0);
    }
}

// Without estimates a plan's stops are known only when its limits are at least those of every plan in the window.
TEST(PlanComparison, ColumnsWithoutEstimates) {
    const Analysis analysis = analysisOf({dollars(daysAgo(20), 50), dollars(daysAgo(2), 30)});

    const auto onPro = compare(analysis, Plan::pro);
    ASSERT_TRUE(onPro);
    for (const Plan plan : {Plan::pro, Plan::max5, Plan::max20}) {
        const auto& c = column(*onPro, plan);
        EXPECT_EQ(c.stops, 0) << toRaw(plan);
        EXPECT_EQ(c.fits, true) << toRaw(plan);
        EXPECT_EQ(c.stopsSeen, plan == Plan::pro) << toRaw(plan);
        EXPECT_FALSE(c.monthShare || c.busiestWeekShare) << toRaw(plan);
    }

    for (const int64_t seen : {0, 2}) {
        std::vector<LimitHit> hits;
        for (int64_t i = 0; i < seen; ++i)
            hits.push_back(hit(daysAgo(5 + static_cast<double>(i)), LimitHit::Kind::fiveHour));
        const auto onMax20 = compare(analysis, Plan::max20, hits);
        ASSERT_TRUE(onMax20);
        for (const Plan plan : {Plan::pro, Plan::max5}) {
            EXPECT_EQ(column(*onMax20, plan).stops, std::nullopt) << toRaw(plan);
            EXPECT_EQ(column(*onMax20, plan).fits, std::nullopt) << toRaw(plan);
        }
        EXPECT_EQ(column(*onMax20, Plan::max20).stops, seen);
        EXPECT_EQ(column(*onMax20, Plan::max20).fits, true);
    }

    // Moved from Max 5× to Pro inside the window: Pro is below the window's largest plan.
    const PlanHistory moved{Plan::pro, Plan::max5, daysAgo(10).micros};
    const auto downgraded = compare(analysis, Plan::pro, {}, moved);
    ASSERT_TRUE(downgraded);
    EXPECT_EQ(column(*downgraded, Plan::pro).stops, std::nullopt);
    EXPECT_FALSE(column(*downgraded, Plan::pro).stopsSeen);
    EXPECT_EQ(column(*downgraded, Plan::max5).stops, 0);
    EXPECT_EQ(column(*downgraded, Plan::max20).stops, 0);
}

// On Max 5× with a $50 weekly and a $50 5-hour estimate (stops long before the window): Pro allows $10 a week
// and $10 in 5 hours, Max 20× $200 each.
TEST(PlanComparison, ColumnsReplayStopsOnTheirOwnLimits) {
    const Instant weeklyStop = daysAgo(120);
    const Instant fiveHourStop = daysAgo(110);
    const Instant twoHoursBurst = daysAgo(5);
    const Analysis analysis = analysisOf({
        dollars(daysAgo(300), 0),  // the priced data reach back before both stops' windows
        dollars(Instant{weeklyStop.micros - kDay}, 50), dollars(Instant{fiveHourStop.micros - kHour}, 50),
        dollars(daysAgo(23), 0),  // the first window reply: a Pro week starts here
        dollars(daysAgo(20), 6),
        dollars(daysAgo(15), 6),  // in the next Pro week, but in the same calendar week as the one before
        dollars(twoHoursBurst, 6),
        dollars(Instant{twoHoursBurst.micros + kHour}, 6),  // $12 inside 5 hours and inside a week
    });
    const std::vector<LimitHit> hits = {
        hit(weeklyStop, LimitHit::Kind::weekly, Instant{weeklyStop.micros + kDay}),
        hit(fiveHourStop, LimitHit::Kind::fiveHour, Instant{fiveHourStop.micros + kHour}),
    };
    const auto comparison = compare(analysis, Plan::max5, hits);
    ASSERT_TRUE(comparison);
    EXPECT_EQ(comparison->allowance,
              (PlanComparison::Allowance{50.0, PlanComparison::WeeklyBasis::fromHits(1), 50.0, 1}));
    const double month = 24 * (30.4375 / 23);
    EXPECT_EQ(comparison->monthlyAPIUSD, month);
    EXPECT_EQ(comparison->busiestWeekUSD, 12);
    EXPECT_EQ(comparison->busiestWeekStart, before(kNow, kWeek));  // the later of two $12 weeks

    const auto& pro = column(*comparison, Plan::pro);
    EXPECT_EQ(pro.busiestWeekShare, 1.2);
    EXPECT_EQ(pro.monthShare, month / (kWeeksPerMonth * 10));
    EXPECT_EQ(pro.stops, 2);  // one 5-hour window and one week above $10
    EXPECT_FALSE(pro.stopsSeen);
    EXPECT_EQ(pro.fits, false);
    EXPECT_EQ(pro.monthlyCost, 20);
    EXPECT_EQ(pro.value, month / 20);

    const auto& max5 = column(*comparison, Plan::max5);
    EXPECT_EQ(max5.stops, 0);
    EXPECT_TRUE(max5.stopsSeen);
    EXPECT_EQ(max5.busiestWeekShare, 12.0 / 50);

    const auto& max20 = column(*comparison, Plan::max20);
    EXPECT_EQ(max20.stops, 0);
    EXPECT_EQ(max20.fits, true);
    EXPECT_EQ(max20.busiestWeekShare, 12.0 / 200);

    // The API column is fixed.
    const auto& api = comparison->columns.back();
    EXPECT_EQ(api.plan, Plan::api);
    EXPECT_EQ(api.monthlyCost, month);
    EXPECT_EQ(api.value, 1.0);
    EXPECT_EQ(api.fits, true);
    EXPECT_EQ(api.stops, 0);
    EXPECT_FALSE(api.stopsSeen || api.monthShare || api.busiestWeekShare);
    ASSERT_EQ(comparison->columns.size(), 4u);
}

// The same without the burst: Pro replays no stop, but its busiest week is 1.2 of its weekly limit.
TEST(PlanComparison, BusiestWeekAboveTheLimitDoesNotFit) {
    const Instant weeklyStop = daysAgo(120);
    const Instant fiveHourStop = daysAgo(110);
    const Analysis analysis = analysisOf({
        dollars(daysAgo(300), 0),
        dollars(Instant{weeklyStop.micros - kDay}, 50),
        dollars(Instant{fiveHourStop.micros - kHour}, 50),
        dollars(daysAgo(23), 0),
        dollars(daysAgo(20), 6),
        dollars(daysAgo(15), 6),
    });
    const std::vector<LimitHit> hits = {
        hit(weeklyStop, LimitHit::Kind::weekly, Instant{weeklyStop.micros + kDay}),
        hit(fiveHourStop, LimitHit::Kind::fiveHour, Instant{fiveHourStop.micros + kHour}),
    };
    const auto comparison = compare(analysis, Plan::max5, hits);
    ASSERT_TRUE(comparison);
    const auto& pro = column(*comparison, Plan::pro);
    EXPECT_EQ(pro.stops, 0);
    EXPECT_EQ(pro.busiestWeekShare, 1.2);
    EXPECT_EQ(pro.fits, false);
    EXPECT_EQ(column(*comparison, Plan::max20).fits, true);
}

TEST(PlanComparison, ReplayStops) {
    struct Case {
        const char* name;
        std::vector<PricedPoint> points;
        int64_t window;
        int64_t expected;
    };
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {"no points", {}, 5, 0},
        {"exactly the allowance", {{Instant{0}, 5}}, 5, 0},
        {"above it", {{Instant{0}, 5}, {Instant{4}, 0.5}}, 5, 1},
        {"the window's end starts the next window", {{Instant{0}, 5}, {Instant{5}, 5}}, 5, 0},
        {"windows sit on the replies", {{Instant{0}, 3}, {Instant{1}, 3}, {Instant{5}, 6}, {Instant{100}, 1}}, 5, 2},
        {"above at any point of the window", {{Instant{0}, 6}, {Instant{1}, -2}}, 5, 1},
        {"an empty window takes one point", {{Instant{0}, 6}, {Instant{0}, 6}}, 0, 2},
        {"a window clamped at the last instant", {{Instant{kMax}, 6}, {Instant{kMax}, 1}}, 5, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(PlanComparison::replayStops(c.points, c.window, 5), c.expected) << c.name;
}

TEST(PlanComparison, Median) {
    using V = std::vector<double>;
    EXPECT_EQ(PlanComparison::median(V{}), std::nullopt);
    EXPECT_EQ(PlanComparison::median(V{3}), 3);
    EXPECT_EQ(PlanComparison::median(V{70, 40, 50}), 50);
    EXPECT_EQ(PlanComparison::median(V{70, 40, 60, 50}), 55);
    EXPECT_EQ(PlanComparison::median(V{1, 2}), 1.5);
}

}  // namespace
}  // namespace plovik

/*
 * Checks the plan table and the money side of plan comparison: each plan's names, fee and limit
 * multiplier, the strict JSON forms of a plan and a plan history, and how PlanMoney turns priced
 * replies into a monthly API cost. The Analysis is built with the dollar fixtures, so a reply's
 * input tokens are its dollars. dollarsBetween sums the time-sorted priced series over a half-open
 * interval. limitsMonth prices the points between paired weekly-limit readings. averageMonth
 * spreads the last 90 days over a month. make uses a limits month when the readings give one and
 * the average month otherwise.
 */
#include "core/analysis/Plan.h"
#include "core/common/Errors.h"
#include "tests/core/analysis/PlanFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace plovik {
namespace {

using namespace testing;

TEST(Plan, NamesFeesAndMultipliers) {
    // One row per plan. An absent fee or multiplier marks the API column, which has neither.
    struct Case {
        Plan plan;
        const char* raw;
        const char* title;
        const char* titleWithFee;
        std::optional<double> fee;
        std::optional<double> multiplier;
    };
    const Case cases[] = {
        {Plan::pro, "pro", "Pro", "Pro ($20)", 20, 1},
        {Plan::max5, "max5", "Max 5\u00D7", "Max 5\u00D7 ($100)", 100, 5},
        {Plan::max20, "max20", "Max 20\u00D7", "Max 20\u00D7 ($200)", 200, 20},
        {Plan::api, "api", "API", "API equivalent", std::nullopt, std::nullopt},
    };
    // The rows must cover kAllPlans exactly and in the same order, since row i is checked against
    // kAllPlans[i].
    ASSERT_EQ(std::size(cases), kAllPlans.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(kAllPlans[i], c.plan);
        EXPECT_EQ(toRaw(c.plan), c.raw);
        EXPECT_EQ(planFromRaw(c.raw), c.plan);
        EXPECT_EQ(title(c.plan), c.title);
        EXPECT_EQ(titleWithFee(c.plan), c.titleWithFee);
        EXPECT_EQ(monthlyFee(c.plan), c.fee);
        EXPECT_EQ(limitMultiplier(c.plan), c.multiplier);
        // A plan is encoded as a JSON string, so every plan must survive the trip through
        // encodePlan and back.
        EXPECT_EQ(decodePlan(encodePlan(c.plan)), c.plan);
    }
    EXPECT_EQ(encodePlan(Plan::max5), "\"max5\"");
    // Decoding is strict: wrong case, an inner space, a number, JSON null and a raw name without
    // quotes all throw DecodeError.
    for (const char* bad : {"\"Pro\"", "\"max 5\"", "5", "null", "pro"})
        EXPECT_THROW(decodePlan(bad), DecodeError) << bad;
}

// The previous plan is in force before changedMicros and the current one from that instant on.
// With no change time, the current plan holds at every instant.
TEST(PlanHistory, PlanInForceAndPlansOfAWindow) {
    const PlanHistory changed{Plan::max5, Plan::pro, 1000};
    EXPECT_EQ(changed.plan(Instant{999}), Plan::pro);
    EXPECT_EQ(changed.plan(Instant{1000}), Plan::max5);
    EXPECT_EQ((PlanHistory{Plan::max5, Plan::pro, std::nullopt}.plan(Instant{0})), Plan::max5);

    using Plans = std::vector<Plan>;
    // The window 0–999 ends before the change, so only the previous plan shows.
    EXPECT_EQ(changed.plans(Instant{0}, Instant{999}), (Plans{Plan::pro}));
    // The window ends exactly at the change instant, so both plans show, previous first.
    EXPECT_EQ(changed.plans(Instant{0}, Instant{1000}), (Plans{Plan::pro, Plan::max5}));
    EXPECT_EQ(changed.plans(Instant{1000}, Instant{5000}), (Plans{Plan::max5}));
    // A change between two equal plans yields that plan once.
    EXPECT_EQ((PlanHistory{Plan::max5, Plan::max5, 1000}.plans(Instant{0}, Instant{5000})), (Plans{Plan::max5}));
    EXPECT_EQ((PlanHistory{Plan::max5, Plan::pro, std::nullopt}.plans(Instant{0}, Instant{5000})), (Plans{Plan::max5}));
}

// Encoding leaves out absent fields. Decoding takes the keys in any order, ignores unknown keys,
// reads an explicit null as absent and accepts a negative change time.
TEST(PlanHistory, JsonFormIsReadStrictly) {
    const PlanHistory full{Plan::max20, Plan::pro, 1'780'000'000'000'000};
    EXPECT_EQ(encodePlanHistory(full), R"({"current":"max20","previous":"pro","changedMicros":1780000000000000})");
    EXPECT_EQ(decodePlanHistory(encodePlanHistory(full)), full);
    EXPECT_EQ(encodePlanHistory(PlanHistory{Plan::api, std::nullopt, std::nullopt}), R"({"current":"api"})");

    EXPECT_EQ(decodePlanHistory(R"({"current":"pro","previous":null,"changedMicros":null})"),
              (PlanHistory{Plan::pro, std::nullopt, std::nullopt}));
    EXPECT_EQ(decodePlanHistory(R"({"changedMicros":-5,"current":"max5","other":1})"),
              (PlanHistory{Plan::max5, std::nullopt, -5}));

    // Each rejected text breaks one rule: not an object, no current plan, a null or unknown
    // current plan, a bad previous plan, or a change time that is not an integer within int64
    // (9223372036854775808 is one past its maximum).
    for (const char* bad : {
             "",
             "[]",
             R"({"previous":"pro"})",
             R"({"current":null})",
             R"({"current":"Max5"})",
             R"({"current":5})",
             R"({"current":"pro","previous":"plus"})",
             R"({"current":"pro","previous":1})",
             R"({"current":"pro","changedMicros":"12"})",
             R"({"current":"pro","changedMicros":1.5})",
             R"({"current":"pro","changedMicros":9223372036854775808})",
         })
        EXPECT_THROW(decodePlanHistory(bad), DecodeError) << bad;
}

// Points count when from < t ≤ to. For (10, 20] both points at 20 count (2 + 4 = 6) and the one at
// 10 does not. A reversed or empty range gives 0.
TEST(PlanMoney, DollarsBetweenCountAfterTheFirstBoundUpToTheSecond) {
    const std::vector<PricedPoint> series = {{Instant{10}, 1}, {Instant{20}, 2}, {Instant{20}, 4}, {Instant{30}, 8}};
    EXPECT_EQ(PlanMoney::dollarsBetween(series, Instant{10}, Instant{20}), 6);
    EXPECT_EQ(PlanMoney::dollarsBetween(series, Instant{9}, Instant{30}), 15);
    EXPECT_EQ(PlanMoney::dollarsBetween(series, Instant{20}, Instant{29}), 0);
    EXPECT_EQ(PlanMoney::dollarsBetween(series, Instant{30}, Instant{10}), 0);
    EXPECT_EQ(PlanMoney::dollarsBetween({}, Instant{0}, Instant{100}), 0);
}

// Readings of the weekly-limit percentage and the dollars spent between them.
TEST(PlanMoney, MonthFromWeeklyLimitReadings) {
    const Instant first = daysAgo(2);
    const Instant second{first.micros + 11 * kHour};
    // $14 strictly after the first reading and up to and including the second; the dollars at the first reading's
    // instant belong to no pair.
    const std::vector<PricedPoint> series = {{first, 100}, {Instant{first.micros + 1}, 10}, {second, 4}};

    struct Case {
        const char* name;
        std::vector<LimitSample> samples;
        std::optional<PlanMoney::LimitsMonth> expected;
    };
    // Dollars per point × 100 gives the dollars of a whole week's limit, and 4.348214285714286
    // (30.4375 / 7) weeks make a month. For example, $14 over 7 points is $2 a point, so $200 a
    // week and about $869.64 a month.
    const auto month = [](double dollars, double points, int64_t readings) {
        return PlanMoney::LimitsMonth{dollars / points * 100 * 4.348214285714286, points, readings};
    };
    // From the cases: a pair may be at most 12 hours apart and must not fall. The pairs together
    // must rise at least 5 points. Readings with no weekly figure or later than now drop out, and
    // pairs that hold no dollars give no month.
    const Case cases[] = {
        {"11 hours apart", {reading(first, 20), reading(second, 27)}, month(14, 7, 2)},
        {"13 hours apart", {reading(first, 20), reading(Instant{first.micros + 13 * kHour}, 27)}, std::nullopt},
        {"12 hours apart, the longest pair",
         {reading(first, 20), reading(Instant{first.micros + 12 * kHour}, 27)},
         month(14, 7, 2)},
        {"weekly reset between", {reading(first, 27), reading(second, 3)}, std::nullopt},
        {"no rise of 5 points", {reading(first, 20), reading(second, 24.5)}, std::nullopt},
        {"unchanged percentage counts as a pair",
         {reading(first, 20), reading(first, 20), reading(second, 25)},
         month(14, 5, 3)},
        {"readings without a weekly figure are skipped",
         {reading(first, 20), reading(first, std::nullopt), reading(second, 27)},
         month(14, 7, 2)},
        {"a reading after now is ignored", {reading(first, 20), reading(Instant{kNow.micros + 1}, 27)}, std::nullopt},
        {"no dollars in the pairs",
         {reading(Instant{first.micros + 1}, 20), reading(Instant{first.micros + 2}, 30)},
         std::nullopt},
        {"readings far outside 0-100 measure no month", {reading(first, -1e308), reading(second, 1e308)}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = PlanMoney::limitsMonth(series, c.samples, kNow);
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_NEAR(month(14, 7, 2).monthlyAPIUSD, 869.64, 0.005);
}

// Readings from the last 28 days are used alone when they rise at least 5 points. Otherwise every
// reading is used.
TEST(PlanMoney, RecentReadingsFirstThenAll) {
    const Instant old = daysAgo(40);
    const Instant recent = daysAgo(3);
    const std::vector<PricedPoint> series = {{Instant{old.micros + kHour}, 30}, {Instant{recent.micros + kHour}, 9}};
    const std::vector<LimitSample> recentOnly = {reading(recent, 10), reading(Instant{recent.micros + 2 * kHour}, 16)};

    // 6 recent points serve alone.
    EXPECT_EQ(PlanMoney::limitsMonth(series, recentOnly, kNow),
              (PlanMoney::LimitsMonth{9.0 / 6 * 100 * 4.348214285714286, 6, 2}));

    // 4.5 recent points do not; all readings give 6.5 points and $39.
    const std::vector<LimitSample> both = {reading(old, 50), reading(Instant{old.micros + 2 * kHour}, 52),
                                           reading(recent, 10), reading(Instant{recent.micros + 2 * kHour}, 14.5)};
    // The recent pair rises 4.5 points for $9, short of 5. Adding the old pair (2 points, $30)
    // gives 6.5 points and $39.
    EXPECT_EQ(PlanMoney::limitsMonth(series, both, kNow),
              (PlanMoney::LimitsMonth{39.0 / 6.5 * 100 * 4.348214285714286, 6.5, 3}));

    // The earliest recent reading is exactly 28 days old.
    const Instant edge = daysAgo(28);
    const std::vector<PricedPoint> edgeSeries = {{Instant{edge.micros + kHour}, 5}};
    const std::vector<LimitSample> edgeReadings = {reading(Instant{edge.micros - 1}, 0), reading(edge, 90),
                                                   reading(Instant{edge.micros + 2 * kHour}, 95)};
    // The reading exactly 28 days old counts as recent. Its pair 90→95 reaches 5 points, so the
    // older reading at edge − 1 is not needed.
    EXPECT_EQ(PlanMoney::limitsMonth(edgeSeries, edgeReadings, kNow),
              (PlanMoney::LimitsMonth{5.0 / 5 * 100 * 4.348214285714286, 5, 2}));
}

// The span runs from the earliest point of the last 90 days to now, and the month is the sum /
// span days × 30.4375 (365.25 / 12).
TEST(PlanMoney, AverageMonthOfTheLast90Days) {
    EXPECT_EQ(PlanMoney::averageMonth({}, kNow), std::nullopt);

    // Only 6 hours old: spread over one whole day.
    const std::vector<PricedPoint> fresh = {{before(kNow, 6 * kHour), 3}, {kNow, 2}};
    // A span under one day counts as one day: $5 over 1 day.
    EXPECT_EQ(PlanMoney::averageMonth(fresh, kNow), (PlanMoney::AverageMonth{5.0 / 1 * 365.25 / 12, 1}));

    // 10.2 days: the month is sum / 10.2 × 365.25 / 12 and the days are rounded up.
    const std::vector<PricedPoint> tenDays = {{daysAgo(120), 1000},
                                              {before(kNow, 881'280'000'000), 7},  // 10.2 days
                                              {daysAgo(1), 3},
                                              {Instant{kNow.micros + 1}, 1000}};
    // The point 120 days old and the one after now are dropped. That leaves $10 over 10.2 days,
    // and the reported day count is rounded up to 11.
    EXPECT_EQ(PlanMoney::averageMonth(tenDays, kNow), (PlanMoney::AverageMonth{10.0 / 10.2 * 365.25 / 12, 11}));

    // The point exactly 90 days old is kept.
    const std::vector<PricedPoint> edge = {{daysAgo(90), 4}};
    EXPECT_EQ(PlanMoney::averageMonth(edge, kNow), (PlanMoney::AverageMonth{4.0 / 90 * 365.25 / 12, 90}));

    const std::vector<PricedPoint> free = {{daysAgo(3), 0}};
    // A window whose points sum to $0 gives no month.
    EXPECT_EQ(PlanMoney::averageMonth(free, kNow), std::nullopt);
}

TEST(PlanMoney, BasisTexts) {
    // The fields are plan, fee, monthly API dollars and basis. rate is fee / monthly (20 / 100 =
    // 0.2), and feeShare(5) is 5 / 20 = 0.25.
    const PlanMoney average{Plan::pro, 20, 100, PlanMoney::Basis::average(37)};
    EXPECT_EQ(average.basisText(), "your average month (last 37 days) until enough weekly-limit readings arrive");
    const PlanMoney oneDay{Plan::pro, 20, 100, PlanMoney::Basis::average(1)};
    EXPECT_EQ(oneDay.basisText(), "your average month (last day) until enough weekly-limit readings arrive");
    const PlanMoney limits{Plan::pro, 20, 100, PlanMoney::Basis::limits(12.5, 9)};
    EXPECT_EQ(limits.basisText(), "measured from 9 weekly-limit readings");
    EXPECT_EQ(limits.rate(), 0.2);
    EXPECT_EQ(limits.feeShare(5), 0.25);
}

TEST(PlanMoney, MadeFromTheAnalysis) {
    // Two chats out of time order, an unpriced reply and a reply without a model.
    std::vector<ChatLog> chats;
    // The reply of another model has no price in the dollar table. It drops out of the series
    // along with the reply without a model.
    chats.push_back(chatAt("-home-u-p/b.jsonl", {dollars(daysAgo(2), 5), R(daysAgo(2), "other-model").input(50)}));
    chats.push_back(chatAt("-home-u-p/a.jsonl",
                           {dollars(daysAgo(4), 1), R(daysAgo(1), std::nullopt).input(70), dollars(daysAgo(2), 3)}));
    const Analysis analysis(std::move(chats), dollarSettings());

    // Equal times keep the chats' order.
    EXPECT_EQ(PlanMoney::pricedSeries(analysis),
              (std::vector<PricedPoint>{{daysAgo(4), 1}, {daysAgo(2), 5}, {daysAgo(2), 3}}));

    EXPECT_EQ(PlanMoney::make(analysis, Plan::api, {}, kNow), std::nullopt);
    // With no readings the average month applies: $1 + $5 + $3 over the 4 days since the earliest
    // reply.
    EXPECT_EQ(PlanMoney::make(analysis, Plan::max5, {}, kNow),
              (PlanMoney{Plan::max5, 100, 9.0 / 4 * 365.25 / 12, PlanMoney::Basis::average(4)}));

    const std::vector<LimitSample> samples = {reading(daysAgo(2.1), 10), reading(daysAgo(1.9), 16)};
    // The pair 2.1 → 1.9 days ago rises 6 points and holds the $5 and $3 replies from two days
    // ago, so it gives $8 over 6 points.
    EXPECT_EQ(PlanMoney::make(analysis, Plan::max20, samples, kNow),
              (PlanMoney{Plan::max20, 200, 8.0 / 6 * 100 * 4.348214285714286, PlanMoney::Basis::limits(6, 2)}));

    // Nothing priced in the last 90 days, no readings: no month.
    EXPECT_EQ(PlanMoney::make(analysis, Plan::pro, {}, Instant{kNow.micros + 200 * kDay}), std::nullopt);
}

// A long series is sorted by digits of its times rather than by comparison; it must come out as a stable sort of
// the chats' points would, over any range of times (before 1970 too).
TEST(PlanMoney, LongSeriesSortStably) {
    // Three chats of 4000 replies each. Each reply's dollar value is its unique index, so the
    // expected order can be compared point by point.
    std::vector<ChatLog> chats;
    uint64_t state = 12345;
    // A fixed-seed 64-bit linear congruential generator, so every run sees the same times.
    const auto next = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return state >> 33;
    };
    std::vector<PricedPoint> expected;
    for (int c = 0; c < 3; ++c) {
        std::vector<Reply> replies;
        for (int r = 0; r < 4000; ++r) {
            // Few distinct times, so that many points tie; a spread of about 300 years around 1970.
            const Instant t{(static_cast<int64_t>(next() % 500) - 250) * 19'000'000'000'000'000 / 1000};
            replies.push_back(dollars(t, static_cast<int64_t>(c * 4000 + r)));
            expected.push_back({t, static_cast<double>(c * 4000 + r)});
        }
        chats.push_back(chatAt("-home-u-p/c" + std::to_string(c) + ".jsonl", std::move(replies)));
    }
    const Analysis analysis(std::move(chats), dollarSettings());
    // The reference is a stable sort of the points in chat order, which is how PlanMoney must
    // break ties.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.t < b.t; });
    EXPECT_EQ(PlanMoney::pricedSeries(analysis), expected);
}

}  // namespace
}  // namespace plovik

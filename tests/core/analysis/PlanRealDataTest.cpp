#include "core/analysis/Analysis.h"
#include "core/analysis/Plan.h"
#include "core/analysis/PlanComparison.h"
#include "core/logs/PlanLimits.h"
#include "tests/core/analysis/RealDataSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace plovik {
namespace {

// 2026-07-24T00:00:00Z, a day after the last real reply.
constexpr Instant kNow{1'784'851'200'000'000};

bool readable(const std::string& text) {
    return !text.empty() && text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

// The expected figures were worked out without the program by tests/core/analysis/realdata_totals.py (python3, the
// json module), which reads the real logs as the scanner and the accurate rules do (see RealDataTest.cpp), prices
// every reply with the test table, sorts the priced replies by time and, for now = 2026-07-24T00:00Z, sums the
// replies of the 90 days up to and including now in time order and scales the sum by 30.4375 / span (the span from
// the first window reply to now, in days); it reads tests/data/plans/limits.jsonl and adds up the pairs of weekly
// readings (no fall, at most 12 hours apart) of the last 28 days. Its output:
//   plan window replies 993 usd 76.71683700000013 first 1780225664817000 monthly 43.61656110282803
//   plan limits points 28.5 readings 8 usd 31.114714 month 474.71383828320796
TEST(PlanRealData, EveryPlanGivesACompleteResult) {
    std::vector<ChatLog> chats = testing::realChats();
    const std::vector<LimitHit> hits = PlanLimits::distinctHits(chats);
    const Analysis analysis(std::move(chats), testing::realSettings());
    const std::vector<LimitSample> samples =
        PlanLimits::readSamples(std::filesystem::path(PLOVIK_TEST_DATA) / "plans" / "limits.jsonl");
    ASSERT_EQ(samples.size(), 12u);

    EXPECT_EQ(PlanMoney::make(analysis, Plan::api, samples, kNow), std::nullopt);
    EXPECT_EQ(PlanComparison::make(analysis, Plan::api, std::nullopt, samples, hits, 5.0, kNow, 90), std::nullopt);

    for (const Plan plan : {Plan::pro, Plan::max5, Plan::max20}) {
        SCOPED_TRACE(std::string(toRaw(plan)));
        const auto money = PlanMoney::make(analysis, plan, samples, kNow);
        ASSERT_TRUE(money);
        EXPECT_EQ(money->basis.kind, PlanMoney::Basis::Kind::limits);
        EXPECT_EQ(money->basis.readings, 8);
        EXPECT_EQ(money->basis.points, 28.5);
        EXPECT_NEAR(money->monthlyAPIUSD, 474.71383828320796, 1e-9);
        EXPECT_EQ(money->basisText(), "measured from 8 weekly-limit readings");
        EXPECT_TRUE(std::isfinite(money->rate()) && money->rate() > 0);

        const auto comparison = PlanComparison::make(analysis, plan, std::nullopt, samples, hits, 5.0, kNow, 90);
        ASSERT_TRUE(comparison);
        EXPECT_NEAR(comparison->monthlyAPIUSD, 43.61656110282803, 1e-9);
        EXPECT_NEAR(comparison->monthlyAPIUSD,
                    76.71683700000013 * (30.4375 / ((1784851200000000.0 - 1780225664817000.0) / 86400000000.0)), 1e-9);
        // The comparison counts the typed messages of the window itself, as the period summary does.
        const double factor = comparison->monthlyAPIUSD / 76.71683700000013;
        EXPECT_NEAR(
            comparison->typedPerMonth,
            static_cast<double>(analysis.summary({Instant{kNow.micros - 90 * 86'400'000'000}, kNow}).typedMessages) *
                factor,
            1e-9);
        EXPECT_GT(comparison->typedPerMonth, 0);
        ASSERT_EQ(comparison->columns.size(), 4u);
        for (const auto& column : comparison->columns) {
            EXPECT_TRUE(std::isfinite(column.monthlyCost)) << toRaw(column.plan);
            EXPECT_TRUE(column.value && std::isfinite(*column.value)) << toRaw(column.plan);
        }
        EXPECT_TRUE(readable(comparison->headline)) << comparison->headline;
        EXPECT_TRUE(readable(comparison->confidence)) << comparison->confidence;
        EXPECT_TRUE(readable(comparison->basisNote)) << comparison->basisNote;
        EXPECT_GE(comparison->reasons.size(), 2u);
        for (const auto& reason : comparison->reasons) EXPECT_TRUE(readable(reason)) << reason;
        ASSERT_EQ(comparison->assumptions.size(), 6u);
        for (const auto& assumption : comparison->assumptions) EXPECT_TRUE(readable(assumption)) << assumption;
    }
}

}  // namespace
}  // namespace plovik

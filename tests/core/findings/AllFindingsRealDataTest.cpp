/*
 * Runs the findings and what-if code against one Analysis built from real chat logs, checking the
 * shape of results rather than exact values. A suite-level fixture builds that Analysis once, and
 * every test reads it through analysis(). The first test asks for findings over 7, 30 and 90 day
 * windows, each paired with the equal-length range just before it, plus an all-time case with no
 * previous range. It then checks texts, costs, evidence sums and order. The second test replays
 * hand-off habits and compares simulated costs with actual costs.
 */
#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "core/findings/WhatIf.h"
#include "tests/core/analysis/RealDataSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace plovik {
namespace {

// One day in microseconds, the unit of Instant::micros: 86,400 seconds times 1,000,000.
constexpr int64_t kDay = 86'400'000'000;

// Rejects empty text and any text where a non-finite number printed as "nan" or "inf".
bool clean(const std::string& text) {
    return !text.empty() && text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

struct Period {
    int64_t days;  // 0 for all time
    TimeWindow window;
    std::optional<PreviousRange> previous;
};

// For 7 days the window is now minus 7 days up to now, and the previous range is now minus 14 days
// up to that start, so the two ranges touch and have equal length; the last entry has a default
// window and no previous range, standing for all time.
std::vector<Period> fourPeriods(Instant now) {
    std::vector<Period> periods;
    for (const int64_t days : {int64_t{7}, int64_t{30}, int64_t{90}}) {
        const Instant start{now.micros - days * kDay};
        periods.push_back({days, {start, now}, PreviousRange{Instant{start.micros - days * kDay}, start}});
    }
    periods.push_back({0, {}, std::nullopt});
    return periods;
}

class AllFindingsRealData : public ::testing::Test {
protected:
    // Built once for the whole suite and freed in TearDownTestSuite, so analysis() is valid only
    // between those two calls.
    static void SetUpTestSuite() { s_analysis = new Analysis(testing::realChats(), testing::realSettings()); }
    static void TearDownTestSuite() {
        delete s_analysis;
        s_analysis = nullptr;
    }
    static const Analysis& analysis() { return *s_analysis; }
    // A fixed clock keeps the windows the same on every run against the same logs.
    static inline const Instant kNow = *Instant::parse("2026-07-24T00:00:00Z");

private:
    static inline Analysis* s_analysis = nullptr;
};

TEST_F(AllFindingsRealData, FourPeriodsGiveCompleteTexts) {
    int found = 0;
    for (const Period& p : fourPeriods(kNow)) {
        const std::vector<Finding> findings =
            allFindings(analysis(), p.window, p.previous, FindingSettings{}, FindingStyle::plain());
        found += static_cast<int>(findings.size());
        for (size_t i = 0; i < findings.size(); ++i) {
            const Finding& f = findings[i];
            SCOPED_TRACE(std::string(toRaw(f.kind)) + " over " + std::to_string(p.days) + " days");
            EXPECT_TRUE(clean(f.title) && clean(f.detail) && clean(f.suggestion)) << f.detail << f.suggestion;
            EXPECT_TRUE(std::isfinite(f.costUSD));
            // Kinds that compare against a previous range must not appear when there is none.
            if (!p.previous) {
                EXPECT_TRUE(f.kind != Finding::Kind::heavyStart && f.kind != Finding::Kind::trend);
            }
            if (f.kind == Finding::Kind::heavyStart || f.kind == Finding::Kind::noisyContext) {
                EXPECT_FALSE(f.evidence.empty());
                EXPECT_FALSE(f.action.empty());
                for (const Evidence& row : f.evidence) EXPECT_TRUE(clean(row.detail) && clean(row.name)) << row.detail;
                double rows = 0;
                for (const Evidence& row : f.evidence) rows += row.usd.value_or(0);
                // Rows with no usd count as zero; the tolerance is 1e-9 relative to the cost, and
                // never below 1e-9 absolute.
                EXPECT_NEAR(rows, f.costUSD, 1e-9 * std::max(1.0, f.costUSD));
            }
            if (f.kind == Finding::Kind::noisyContext) {
                // A row's cost is the chat's own cost over the period, as the chat list gives it.
                for (const Evidence& row : f.evidence) {
                    // Evidence names its chat by file, so the row is matched to the chat with that
                    // file.
                    const auto chat = std::find_if(analysis().chats().begin(), analysis().chats().end(),
                                                   [&](const ChatLog& c) { return c.file == row.chat; });
                    ASSERT_NE(chat, analysis().chats().end());
                    const auto summary = analysis().chatSummary(*chat, p.window);
                    ASSERT_TRUE(summary);
                    EXPECT_NEAR(row.usd.value_or(0), summary->usd.value_or(0), 1e-9 * std::max(1.0, *row.usd));
                }
                ASSERT_TRUE(f.rule);
                EXPECT_TRUE(f.rule->starts_with("## ")) << *f.rule;
                EXPECT_FALSE(f.rule->ends_with("\n"));
            }
            if (i > 0) {
                // Findings must come in non-increasing rankKey order.
                EXPECT_GE(findings[i - 1].rankKey(), f.rankKey());
            }
        }
        const Advice advice = buildAdvice(findings, 5, FindingStyle::plain());
        // A headline is only required when there was at least one finding.
        EXPECT_TRUE(findings.empty() || clean(advice.headline)) << advice.headline;
    }
    // Summed over all four periods, so one finding anywhere is enough.
    EXPECT_GT(found, 0);
}

TEST_F(AllFindingsRealData, AHabitThatNeverActsCostsWhatThePeriodCost) {
    // No reply reaches largest + 1 tokens of context, so handing off there can never trigger.
    int64_t largest = 0;
    for (const ChatLog& chat : analysis().chats())
        for (const Reply& reply : chat.replies) largest = std::max(largest, reply.context);
    for (const Period& p : fourPeriods(kNow)) {
        SCOPED_TRACE(std::to_string(p.days) + " days");
        const WhatIfResult result =
            WhatIfResult::replay(analysis(), Habit::handOff(largest + 1), p.window, FindingSettings{});
        EXPECT_EQ(result.resets, 0);
        EXPECT_TRUE(result.chats.empty());
        // Nothing was replayed differently, so exact equality is expected, not a near match.
        EXPECT_EQ(result.simulatedUSD, result.actualUSD);
        EXPECT_EQ(result.simulatedUnits, result.actualUnits);
        double mainUSD = 0;
        // Helper chats are left out, so actualUSD must equal the cost of main chats only.
        for (const ChatSummary& summary : analysis().chatSummaries(p.window))
            if (!summary.isHelper) mainUSD += summary.usd.value_or(0);
        EXPECT_NEAR(result.actualUSD, mainUSD, 1e-9 * std::max(1.0, mainUSD));
        // Over all time the real logs must cost something, or the checks above would pass
        // trivially.
        if (p.days == 0) {
            EXPECT_GT(result.actualUSD, 0);
        }
    }

    // Handing off at 150K acts somewhere in these logs, and every chat it names was really changed.
    const WhatIfResult handOff = WhatIfResult::replay(analysis(), Habit::handOff(150000), {}, FindingSettings{});
    EXPECT_GT(handOff.resets, 0);
    int64_t resets = 0;
    // The per-chat reset counts must add up to the total.
    for (const WhatIfResult::ChatEffect& chat : handOff.chats) resets += chat.resets;
    EXPECT_EQ(resets, handOff.resets);
    EXPECT_LE(handOff.restartRange.lower, handOff.restartRange.upper);
}

}  // namespace
}  // namespace plovik

/*
 * Runs several finding rules over the real chat data for periods of 7, 30 and 90 days and for the
 * whole timeline, then ranks and checks each record. Every title, detail and suggestion must be
 * non-empty and free of printed non-finite numbers. Evidence rows must be sorted by dollars from
 * high to low and add up to the cost or saving their kind reports, and every non-trend finding
 * must carry a non-negative saving. A second test checks that messageCost matches the analysis
 * summary in open, closed and half-open windows.
 */
#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "tests/core/analysis/RealDataSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plovik {
namespace {

// Microseconds in a day: 86,400 seconds times one million.
constexpr int64_t kDay = 86'400'000'000;

// Matches the substrings anywhere, so any text holding "nan" or "inf" fails, not only a printed
// number.
bool clean(const std::string& text) {
    return text.find("nan") == std::string::npos && text.find("inf") == std::string::npos;
}

// A row without dollars counts as 0. The tolerance is relative to the total, with a floor of 1e-9.
void expectSumOfRows(const Finding& finding, double total) {
    double sum = 0;
    for (const Evidence& row : finding.evidence) sum += row.usd.value_or(0);
    EXPECT_NEAR(sum, total, 1e-9 * std::max(1.0, std::fabs(total))) << finding.title;
}

TEST(FindingsRealData, FourPeriodsGiveSoundFindings) {
    const Analysis analysis(testing::realChats(), testing::realSettings());
    const Instant now = *Instant::parse("2026-07-24T00:00:00Z");
    const FindingSettings settings;
    const FindingStyle& style = FindingStyle::plain();
    const auto chats = mainChats(analysis);
    ASSERT_FALSE(chats.empty());

    int kindsSeen = 0;
    // A count of 0 stands for the empty window, which covers the whole timeline.
    for (const int64_t days : {int64_t{7}, int64_t{30}, int64_t{90}, int64_t{0}}) {
        const TimeWindow period = days == 0 ? TimeWindow{} : TimeWindow{Instant{now.micros - days * kDay}, now};
        const RestartModel restart = restartModel(analysis, settings.defaultRestart);
        std::vector<Finding> built;
        for (auto found : {findingBigComeback(chats, restart, settings, style, analysis, period),
                           findingRedLineOverrun(chats, restart, settings, style, analysis, period),
                           findingRunaway(chats, restart, settings, style, analysis, period)})
            if (found) built.push_back(std::move(*found));
        // A trend needs a bounded period: the range before it has the same length and ends where
        // the period begins.
        if (days != 0) {
            const PreviousRange previous{Instant{now.micros - 2 * days * kDay}, Instant{now.micros - days * kDay}};
            if (auto trend = findingTrend(analysis, period, previous, settings, style)) built.push_back(*trend);
        }
        const std::vector<Finding> ranked = rankFindings(std::move(built));
        kindsSeen += static_cast<int>(ranked.size());
        for (const Finding& f : ranked) {
            SCOPED_TRACE(std::string(toRaw(f.kind)) + " over " + std::to_string(days) + " days");
            EXPECT_FALSE(f.title.empty());
            EXPECT_FALSE(f.detail.empty());
            EXPECT_FALSE(f.suggestion.empty());
            EXPECT_TRUE(clean(f.title) && clean(f.detail) && clean(f.suggestion)) << f.detail << f.suggestion;
            EXPECT_TRUE(std::isfinite(f.costUSD));
            for (const Evidence& row : f.evidence) {
                EXPECT_TRUE(clean(row.detail)) << row.detail;
                EXPECT_FALSE(row.name.empty());
            }
            // Rows go from high to low in dollars, counting a row with none as 0.
            for (size_t i = 1; i < f.evidence.size(); ++i)
                EXPECT_GE(f.evidence[i - 1].usd.value_or(0), f.evidence[i].usd.value_or(0));
            // Rows of a comeback or a runaway add up to the cost, while the rows of a red-line
            // overrun add up to the saving.
            if (f.kind == Finding::Kind::bigComeback || f.kind == Finding::Kind::runaway) expectSumOfRows(f, f.costUSD);
            if (f.kind == Finding::Kind::redLineOverrun) expectSumOfRows(f, *f.savingUSD);
            if (f.kind != Finding::Kind::trend) {
                ASSERT_TRUE(f.savingUSD);
                EXPECT_GE(*f.savingUSD, 0);
            }
        }
        const Advice advice = buildAdvice(ranked, 5, style);
        EXPECT_TRUE(clean(advice.headline)) << advice.headline;
    }
    // At least one finding across the four periods, so that the checks above were not run on empty
    // lists.
    EXPECT_GT(kindsSeen, 0);
}

TEST(FindingsRealData, MessageCostIsThatOfTheSummary) {
    const Analysis analysis(testing::realChats(), testing::realSettings());
    const Instant now = *Instant::parse("2026-07-24T00:00:00Z");
    const auto span = analysis.span();
    ASSERT_TRUE(span);
    const int64_t middle = span->first.micros + (span->second.micros - span->first.micros) / 2;
    // The windows include two open halves split at the middle of the data's span and a two-day
    // window around that middle.
    const std::vector<TimeWindow> windows = {
        {}, {Instant{now.micros - 7 * kDay}, now}, {Instant{now.micros - 180 * kDay}, now},
        {Instant{middle}, std::nullopt}, {std::nullopt, Instant{middle}}, {Instant{middle - kDay}, Instant{middle + kDay}},
    };
    for (const TimeWindow& window : windows) {
        const PeriodSummary summary = analysis.summary(window);
        const MessageCost cost = messageCost(analysis, window);
        EXPECT_EQ(cost.typedMessages, summary.typedMessages);
        EXPECT_EQ(cost.usd, summary.usd.total());  // the same additions in the same order
    }
}

}  // namespace
}  // namespace plovik

#include "core/analysis/Analysis.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace plovik {
namespace {

namespace fs = std::filesystem;

// The real logs use older models that the standard table leaves unpriced. This table prices them (the prices are
// made up where no list price exists); "claude-sonnet-4-5" has prices of its own to show the longest prefix
// winning over "claude-sonnet-4", "claude-fable-5" has a higher tier, and "claude-opus-4-8" stays unpriced.
PriceTable testPrices() {
    PriceTable table = PriceTable::standard();
    table.entries = {
        {"claude-opus-4-6", "Opus 4.6", {5, 25, 0.5, 6.25, 10}, std::nullopt, std::nullopt},
        {"claude-opus-4-7", "Opus 4.7", {5, 25, 0.5, 6.25, 10}, std::nullopt, std::nullopt},
        {"claude-sonnet-4", "Sonnet 4", {3, 15, 0.3, 3.75, 6}, std::nullopt, std::nullopt},
        {"claude-sonnet-4-5", "Sonnet 4.5", {3.3, 16.5, 0.33, 4.125, 6.6}, std::nullopt, std::nullopt},
        {"claude-fable-5", "Fable 5", {2, 10, 0.2, 2.5, 4}, 200000, 2.0},
    };
    return table;
}

// The expected totals were worked out without the program by tests/core/analysis/realdata_totals.py (python3, the
// json module): it reads every .jsonl file under the real-data folder as the scanner does (unterminated last line
// held back, "<synthetic>" replies left out, a repeated message id only raising the first reply's final output
// count), keeps one file per chat key by the store's rule (most replies, then the larger file, then the path),
// takes the files in path order, drops replies whose id an earlier file already had, counts output as finally
// known, and prices each reply with the table above in the same order of floating-point operations. Its output:
//   chats 26, replies 1482, input 70918, output 885366, cacheRead 194575168, cacheWrite 3393508,
//   cacheWrite1h 2178536, unpriced 31,
//   usd parts 62.43669707999984, 18.092140374999996, 0.20246090000000092, 12.209538999999985, 0.0,
//   usd total 92.94083735499981
TEST(RealData, AllTimeTotalsUnderAccurateRules) {
    const fs::path realData = PLOVIK_REALDATA;
    auto store = Store::initInMemory();
    store->addSource(realData.string(), std::nullopt, true);
    Scanner scanner(store, ParseOptions{ParseOptions::Mode::accurate, false, true}, 2);
    const ScanReport report =
        scanner.scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); }, nullptr);
    ASSERT_TRUE(report.failures.empty());

    Analysis::Settings settings;
    settings.prices = testPrices();
    settings.rules = Analysis::Rules::accurate;
    const Analysis analysis(store->loadChats(), settings);
    EXPECT_EQ(analysis.chats().size(), 26u);

    const PeriodSummary all = analysis.summary();
    EXPECT_EQ(all.replies, 1482);
    EXPECT_EQ(all.tokens.input, 70918);
    EXPECT_EQ(all.tokens.output, 885366);
    EXPECT_EQ(all.tokens.cacheRead, 194575168);
    EXPECT_EQ(all.tokens.cacheWrite(), 3393508);
    EXPECT_EQ(all.tokens.cacheWrite1h, 2178536);
    EXPECT_EQ(all.unpricedReplies, 31);
    EXPECT_NEAR(all.usd.reRead, 62.43669707999984, 1e-9);
    EXPECT_NEAR(all.usd.reSave, 18.092140374999996, 1e-9);
    EXPECT_NEAR(all.usd.input, 0.20246090000000092, 1e-9);
    EXPECT_NEAR(all.usd.output, 12.209538999999985, 1e-9);
    EXPECT_EQ(all.usd.tools, 0.0);
    EXPECT_NEAR(all.usd.total(), 92.94083735499981, 1e-9);

    // The buckets of every grouping share out the same replies and dollars.
    for (const auto grouping : kAllGroupings) {
        int64_t replies = 0;
        double usd = 0;
        for (const auto& bucket : analysis.buckets(grouping)) {
            replies += bucket.summary.replies;
            usd += bucket.summary.usd.total();
        }
        EXPECT_EQ(replies, all.replies) << toRaw(grouping);
        EXPECT_NEAR(usd, all.usd.total(), 1e-9) << toRaw(grouping);
    }
}

}  // namespace
}  // namespace plovik

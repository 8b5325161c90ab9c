#include "core/analysis/Analysis.h"
#include "tests/core/analysis/RealDataSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace plovik {
namespace {

using testing::realChats;
using testing::realSettings;

// The expected totals were worked out without the program by tests/core/analysis/realdata_totals.py (python3, the
// json module): it reads every .jsonl file under the real-data folder as the scanner does (unterminated last line
// held back, "<synthetic>" replies left out, a repeated message id only raising the first reply's final output
// count), keeps one file per chat key by the store's rule (most replies, then the larger file, then the path),
// takes the files in path order, drops replies whose id an earlier file already had, counts output as finally
// known, and prices each reply with the test table of RealDataSupport.h in the same order of floating-point
// operations. Its output:
//   chats 26, replies 1482, input 70918, output 885366, cacheRead 194575168, cacheWrite 3393508,
//   cacheWrite1h 2178536, unpriced 31,
//   usd parts 62.43669707999984, 18.092140374999996, 0.20246090000000092, 12.209538999999985, 0.0,
//   usd total 92.94083735499981
TEST(RealData, AllTimeTotalsUnderAccurateRules) {
    const Analysis analysis(realChats(), realSettings());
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

// The application builds one Analysis and reads it from several threads at once; every query gives what it gives
// on one thread (ThreadSanitizer checks that the reads share nothing mutable).
TEST(RealData, OneAnalysisIsReadFromSeveralThreadsAtOnce) {
    const auto analysis = std::make_shared<const Analysis>(realChats(), realSettings());
    const PeriodSummary all = analysis->summary();
    const auto weeks = analysis->buckets(Analysis::Grouping::week);
    const auto gaps = analysis->gapGroups();
    std::vector<int> same(4, 0);
    {
        std::vector<std::jthread> readers;
        for (size_t i = 0; i < same.size(); ++i) {
            readers.emplace_back([analysis, &all, &weeks, &gaps, &flag = same[i]] {
                flag = analysis->summary() == all &&
                       analysis->buckets(Analysis::Grouping::week) == weeks &&
                       analysis->gapGroups() == gaps;
            });
        }
    }
    EXPECT_EQ(same, std::vector<int>(4, 1));
}

// Sums of several windows from one pass over the replies are each what a pass of its own gives, bit for bit:
// overlapping, nested, cut in the middle of chats, open at either end, empty, and repeated windows, under both rule
// sets (the accurate ones add background steps: the real logs have no cost records, so some chats get two each,
// one early in the chat and one halfway through).
TEST(RealData, SeveralWindowsInOnePassSumAsEachOnItsOwn) {
    std::vector<ChatLog> chats = realChats();
    for (size_t c = 0; c < chats.size(); c += 3) {
        ChatLog& chat = chats[c];
        if (chat.isHelper || chat.replies.size() < 4) continue;
        const Instant start = chat.replies.front().t;
        const Instant halfway = chat.replies[chat.replies.size() / 2].t;
        const auto record = [&](Instant at, double usd) {
            return CostRecord{start.micros / 1000, at.micros, {{"claude-haiku-4-5", usd}}, {{"claude-haiku-4-5", 1}}};
        };
        chat.costRecords = {record(Instant{start.micros + 60'000'000}, 0.25), record(halfway, 0.75)};
    }
    for (const Analysis::Rules rules : {Analysis::Rules::accurate, Analysis::Rules::reference}) {
        Analysis::Settings settings = realSettings();
        settings.rules = rules;
        const Analysis analysis(std::vector<ChatLog>(chats), settings);
        const auto [first, last] = *analysis.span();
        const Instant mid{first.micros + (last.micros - first.micros) / 2};
        const Instant quarter{first.micros + (last.micros - first.micros) / 4};
        const Instant end{last.micros + 1};
        const std::vector<TimeWindow> windows = {
            {first, end},        {first, mid},        {mid, end}, {quarter, mid},
            {std::nullopt, mid}, {mid, std::nullopt}, {},         {Instant{first.micros - 10}, first},
            {quarter, mid},
        };
        const std::vector<PeriodSummary> together = analysis.summaries(windows);
        ASSERT_EQ(together.size(), windows.size());
        for (size_t i = 0; i < windows.size(); ++i)
            EXPECT_TRUE(together[i] == analysis.summary(windows[i])) << toRaw(rules) << " window " << i;
        // The windows cut chats and their background: a pass that mixed the windows up would show it.
        EXPECT_GT(together[1].replies, 0);
        EXPECT_GT(together[2].replies, 0);
        EXPECT_EQ(together[0].replies, together[1].replies + together[2].replies);
        EXPECT_EQ(together[7].replies, 0);
        if (rules == Analysis::Rules::accurate) {
            EXPECT_GT(together[1].background.chats, 0);
            EXPECT_GT(together[2].background.chats, 0);
        }
    }
}

// The per-reply and per-chat facts kept side by side must describe the very chat and reply they are looked up for,
// under both rule sets (which keep different replies and find comebacks differently).
TEST(RealData, SideBySideFactsMatchTheChats) {
    size_t comebacks = 0;
    for (const Analysis::Rules rules : {Analysis::Rules::accurate, Analysis::Rules::reference}) {
        Analysis::Settings settings = realSettings();
        settings.rules = rules;
        const Analysis analysis(realChats(), settings);
        for (size_t c = 0; c < analysis.chats().size(); ++c) {
            const ChatLog& chat = analysis.chats()[c];
            ASSERT_EQ(analysis.times(c).size(), chat.replies.size());
            for (size_t r = 0; r < chat.replies.size(); ++r) {
                EXPECT_EQ(analysis.times(c)[r], chat.replies[r].t) << chat.file << " " << r;
                EXPECT_EQ(analysis.isComeback(c, r), analysis.isComeback(chat.replies[r])) << chat.file << " " << r;
                comebacks += analysis.isComeback(c, r) ? 1 : 0;
            }
            int64_t typed = 0;
            std::optional<Instant> earliest;
            std::optional<Instant> latest;
            for (const TypedMessage& message : chat.typed) {
                if (!message.t || message.chars <= 0) continue;
                ++typed;
                earliest = earliest ? std::min(*earliest, *message.t) : *message.t;
                latest = latest ? std::max(*latest, *message.t) : *message.t;
            }
            EXPECT_EQ(analysis.typedFacts(c).count, typed) << chat.file;
            if (typed > 0) {
                EXPECT_EQ(analysis.typedFacts(c).earliest, *earliest) << chat.file;
                EXPECT_EQ(analysis.typedFacts(c).latest, *latest) << chat.file;
            }
        }
    }
    EXPECT_GT(comebacks, 0U);  // else the comparison above shows nothing
}

}  // namespace
}  // namespace plovik

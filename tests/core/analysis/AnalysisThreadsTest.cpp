// An Analysis built with its chats' work spread over threads is the Analysis built on one thread, field for field
// and bit for bit: generated chats with every trait the build treats across chats (replies repeated in resumed chats,
// orphaned files, helpers and their parents' background use, unpriced models, replies out of time order), and the
// real logs scanned into a store.

#include "core/analysis/Analysis.h"
#include "core/common/Executor.h"
#include "tests/core/analysis/AnalysisFixtures.h"
#include "tests/core/analysis/RealDataSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace plovik {
namespace {

using testing::at;

constexpr int64_t kMinute = 60'000'000;
const char* const kModels[] = {testing::kOpus, testing::kSonnet, testing::kHaiku, "claude-unknown-9", "<synthetic>"};

// Chats whose replies share ids with earlier chats (a resumed chat repeats its history), a few helpers per project
// whose parents carry cost records, orphaned files, and now and then a reply earlier than the one before it.
std::vector<ChatLog> generatedChats(uint64_t seed) {
    std::mt19937_64 rng(seed);
    const auto below = [&](uint64_t n) { return rng() % n; };
    const Instant start = at("2026-05-01T00:00:00Z");
    std::vector<ChatLog> chats;
    for (int c = 0; c < 160; ++c) {
        ChatLog& chat = chats.emplace_back();
        const std::string project = fmt::format("-home-ana-p{}", c % 7);
        // Two helpers for every fifth chat, and every tenth main chat a copy without ids of the one before it, so
        // that rows tie on their tokens and helpers' dollars add up in an order.
        const bool helper = c % 5 >= 3;
        if (c % 10 == 2) {
            chat = chats[chats.size() - 2];
            for (Reply& reply : chat.replies) reply.id.reset();
            chat.id = fmt::format("chat-{}", c);
            chat.file = fmt::format("{}/{}.jsonl", chat.project, chat.id);
            continue;
        }
        chat.project = project;
        chat.id = fmt::format("chat-{}", c);
        chat.isHelper = helper;
        if (helper) chat.parent = fmt::format("chat-{}", c - c % 5);
        chat.file = helper ? fmt::format("{}/{}/subagents/agent-{}.jsonl", project, *chat.parent, c)
                           : fmt::format("{}/{}{}.jsonl", project, chat.id, c % 23 == 11 ? ".orphaned-1" : "");
        Instant t{start.micros + static_cast<int64_t>(below(60 * 24 * 60)) * kMinute};
        int64_t context = 10'000;
        const size_t replies = below(6) == 0 ? 1 + below(3) : 20 + below(400);
        for (size_t r = 0; r < replies; ++r) {
            Reply& reply = chat.replies.emplace_back();
            // A small pool of ids: the later chats repeat many of the earlier ones' replies.
            if (below(10) != 0) reply.id = fmt::format("msg_{}", below(20'000));
            t.micros += static_cast<int64_t>(below(90)) * kMinute - (below(40) == 0 ? 200 * kMinute : 0);
            reply.t = t;
            reply.model = below(30) == 0 ? std::nullopt : std::optional<std::string>(kModels[below(5)]);
            context = below(25) == 0 ? 15'000 : context + static_cast<int64_t>(below(9'000));
            reply.cacheRead = context;
            reply.cacheWrite = static_cast<int64_t>(below(4'000));
            reply.cacheWrite1h = below(2) ? reply.cacheWrite : 0;
            reply.input = static_cast<int64_t>(below(50));
            reply.output = static_cast<int64_t>(below(2'000));
            reply.outputLast = reply.output + static_cast<int64_t>(below(3));
            reply.webSearches = below(20) == 0 ? 1 : 0;
        }
        if (below(3) == 0) chat.compactMarkers.push_back(Instant{t.micros - 30 * kMinute});
        if (!helper && below(2) == 0)
            for (int64_t run = 0; run < 3; ++run)
                chat.costRecords.push_back({start.micros / 1000 + run * 3'600'000,
                                            std::nullopt,
                                            {{testing::kHaiku, 0.01 * static_cast<double>(below(500))}},
                                            {{testing::kHaiku, static_cast<int64_t>(below(4))}}});
        for (int m = 0; m < 3; ++m)
            chat.typed.push_back({below(4) == 0 ? std::nullopt : std::optional(Instant{t.micros - m * kMinute}),
                                  static_cast<int64_t>(below(300))});
        chat.composition = {{"ai_text", static_cast<int64_t>(below(9'000))},
                            {"tool_output", static_cast<int64_t>(below(9'000))},
                            {"tool:Bash", 500},
                            {"tool:Read", static_cast<int64_t>(below(2) * 500)}};
    }
    return chats;
}

// Runs the tasks on this thread, last first: a build that leaned on the tasks' order would come out different.
void backwards(size_t count, const std::function<void(size_t)>& task) {
    for (size_t i = count; i-- > 0;) task(i);
}

// Equal as bits, not as numbers: a sum added in another order can differ in its last bit only.
void expectSameBits(double a, double b, const std::string& where) {
    EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b)) << where << ": " << a << " and " << b;
}

void expectSameAnalysis(const Analysis& a, const Analysis& b) {
    ASSERT_EQ(a.chats(), b.chats());
    EXPECT_EQ(a.background(), b.background());
    for (size_t c = 0; c < a.chats().size(); ++c) {
        const std::string chat = a.chats()[c].file;
        for (size_t r = 0; r < a.chats()[c].replies.size(); ++r) {
            const std::string where = fmt::format("{} reply {}", chat, r);
            EXPECT_EQ(a.priceEntry(c, r) == nullptr ? -1 : a.priceEntry(c, r) - a.settings().prices.entries.data(),
                      b.priceEntry(c, r) == nullptr ? -1 : b.priceEntry(c, r) - b.settings().prices.entries.data())
                << where;
            const CostBreakdown& x = a.replyCost(c, r);
            const CostBreakdown& y = b.replyCost(c, r);
            for (const auto field : {&CostBreakdown::reRead, &CostBreakdown::reSave, &CostBreakdown::input,
                                     &CostBreakdown::output, &CostBreakdown::tools})
                expectSameBits(x.*field, y.*field, where);
            EXPECT_EQ(a.contexts(c)[r], b.contexts(c)[r]) << where;
            EXPECT_EQ(a.times(c)[r], b.times(c)[r]) << where;
            EXPECT_EQ(a.isComeback(c, r), b.isComeback(c, r)) << where;
        }
        EXPECT_EQ(a.maxContext(c), b.maxContext(c)) << chat;
        EXPECT_EQ(a.inTimeOrder(c), b.inTimeOrder(c)) << chat;
        EXPECT_EQ(a.hasCompaction(c), b.hasCompaction(c)) << chat;
        const Analysis::Composition& x = a.composition(c);
        const Analysis::Composition& y = b.composition(c);
        EXPECT_EQ(std::tie(x.total, x.toolOutput, x.noisy), std::tie(y.total, y.toolOutput, y.noisy)) << chat;
        EXPECT_EQ(x.biggestTool ? *x.biggestTool : "-", y.biggestTool ? *y.biggestTool : "-") << chat;
        EXPECT_EQ(a.typedFacts(c).count, b.typedFacts(c).count) << chat;
        EXPECT_EQ(a.typedFacts(c).earliest, b.typedFacts(c).earliest) << chat;
        EXPECT_EQ(a.typedFacts(c).latest, b.typedFacts(c).latest) << chat;
    }
    expectSameBits(a.summary().usd.total(), b.summary().usd.total(), "all-time dollars");
}

struct Spread {
    const char* name;
    Executor executor;
};

TEST(AnalysisThreads, EveryExecutorBuildsTheOneThreadAnalysis) {
    const Spread spreads[] = {
        {"8 threads", threadExecutor(8)}, {"3 threads", threadExecutor(3)}, {"backwards", backwards}};
    struct Case {
        const char* name;
        std::vector<ChatLog> chats;
        Analysis::Settings settings;
        bool background;  // the chats have background use to work out
    };
    Analysis::Settings reference = testing::realSettings();
    reference.rules = Analysis::Rules::reference;
    const Case cases[] = {
        {"generated, accurate", generatedChats(1), testing::realSettings(), true},
        {"generated, reference rules", generatedChats(2), reference, false},
        {"real logs from a store", testing::realChats(), testing::realSettings(), false},
    };
    for (const Case& test : cases) {
        const Analysis one(test.chats, test.settings);
        // The generated chats must hold background use, which a spread build could get wrong.
        EXPECT_EQ(!one.background().empty(), test.background) << test.name;
        for (const Spread& spread : spreads) {
            SCOPED_TRACE(fmt::format("{} on {}", test.name, spread.name));
            const Analysis built(test.chats, test.settings, spread.executor);
            expectSameAnalysis(one, built);
            // The chat list made on the executor too, over all time and over a window that cuts chats.
            const auto first = one.span()->first;
            const TimeWindow window{Instant{first.micros + 3 * 86'400'000'000},
                                    Instant{first.micros + 9 * 86'400'000'000}};
            EXPECT_EQ(one.chatSummaries(), built.chatSummaries({}, spread.executor));
            EXPECT_EQ(one.chatSummaries(window), built.chatSummaries(window, spread.executor));
        }
    }
}

TEST(AnalysisThreads, ARepeatedReplyStaysInTheFirstChatThatHasIt) {
    // Ids repeated within a chat and across chats far apart in the list, counted the plain way: one set, chat after
    // chat, orphaned files left out.
    const std::vector<ChatLog> chats = generatedChats(3);
    std::vector<std::vector<Instant>> expected;
    std::set<std::string> seen;
    size_t repeats = 0;
    for (const ChatLog& chat : chats) {
        if (chat.file.find(".orphaned-") != std::string::npos) continue;
        std::vector<Instant>& kept = expected.emplace_back();
        for (const Reply& reply : chat.replies) {
            if (!reply.id || seen.insert(*reply.id).second)
                kept.push_back(reply.t);
            else
                ++repeats;
        }
    }
    EXPECT_GT(repeats, 1000U);  // the fixture repeats replies
    const Analysis spread(chats, testing::realSettings(), threadExecutor(8));
    ASSERT_EQ(spread.chats().size(), expected.size());
    for (size_t c = 0; c < expected.size(); ++c) {
        std::vector<Instant> kept;
        for (const Reply& reply : spread.chats()[c].replies) kept.push_back(reply.t);
        EXPECT_EQ(kept, expected[c]) << spread.chats()[c].file;
    }
}

}  // namespace
}  // namespace plovik

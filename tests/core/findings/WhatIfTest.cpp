#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/findings/WhatIf.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;
using Rules = Analysis::Rules;

// Opus 5.5 prices a million tokens at input 4, output 20, cache read 0.2, 5-minute write 5, 1-hour write 8, so an
// act's hand-off note of 2,000 output tokens costs $0.04 and a fresh start of 50K saved for an hour $0.40.
constexpr double kNote = 2000 * 20 / 1e6;

// No chat has ten replies, so every project restarts at the default, set to 50K here.
FindingSettings restartAt(int64_t size) {
    FindingSettings settings;
    settings.defaultRestart = size;
    return settings;
}

// Replies a minute apart from `t`, each given as (cache read, cache write), written for five minutes.
ChatLog chatOf(std::string file, Instant t, const std::vector<std::pair<int64_t, int64_t>>& counts,
               const std::string& model = testing::kOpus) {
    std::vector<Reply> replies;
    for (size_t i = 0; i < counts.size(); ++i)
        replies.push_back(R(plusMinutes(t, static_cast<double>(i)), model).read(counts[i].first).write(counts[i].second));
    return chatAt(std::move(file), std::move(replies));
}

// Reset twice at 150K, then a real compaction to 40K that ends the shift.
ChatLog doubleReset(size_t replies = 7) {
    std::vector<std::pair<int64_t, int64_t>> counts = {{0, 100000},      {100000, 60000}, {160000, 20000},
                                                       {180000, 100000}, {280000, 10000}, {0, 40000},
                                                       {40000, 60000}};
    counts.resize(replies);
    ChatLog chat = chatOf("-home-ana-shop/double.jsonl", at("2026-03-11T08:00:00Z"), counts);
    chat.firstPrompt = "Move the payment code into its own module";
    return chat;
}

// Above 150K from its first reply on.
ChatLog bigFromTheStart() {
    return chatOf("-home-ana-blog/first.jsonl", at("2026-03-12T08:00:00Z"), {{0, 200000}, {200000, 10000}});
}

std::vector<ChatLog> list(std::initializer_list<std::function<ChatLog()>> makers) {
    std::vector<ChatLog> chats;
    for (const auto& make : makers) chats.push_back(make());
    return chats;
}

TEST(WhatIf, HandOffResetsTwiceAndARealCompactionEndsTheShift) {
    std::vector<ChatLog> chats = list({bigFromTheStart, [] { return doubleReset(); }});
    // A helper chat is not replayed, but its compaction (100K to 30K) counts for the size after one.
    chats.push_back(chatOf("-home-ana-shop/double/subagents/agent-a1.jsonl", at("2026-03-11T09:00:00Z"),
                           {{0, 100000}, {0, 30000}}));
    const Analysis analysis(std::move(chats), testing::settingsWith(Rules::accurate));
    const WhatIfResult result = WhatIfResult::replay(analysis, Habit::handOff(150000), {}, restartAt(50000));

    // The double reset, reply by reply (real | simulated, the shift after it):
    //  0: 100K written                   $0.50   | $0.50                            shift 0
    //  1: 160K, acts: 50K written for 1 h $0.32   | $0.40 + $0.04 note               shift 110K
    //  2: 180K seen as 70K: read 50K      $0.132  | $0.01 + $0.10                    shift 110K
    //  3: 280K seen as 170K, acts again   $0.536  | $0.40 + $0.04                    shift 230K
    //  4: 290K seen as 60K: read 50K      $0.106  | $0.01 + $0.05
    //  5: compaction to 40K               $0.20   | $0.20                            shift 0
    //  6: 100K, followed as it is         $0.308  | $0.308
    // Big from the start: no act at its first reply (200K, $1.00), an act at its second ($0.09 | $0.44).
    const double doubleActual = 0.5 + 0.32 + 0.132 + 0.536 + 0.106 + 0.2 + 0.308;
    const double doubleSimulated = 0.5 + 0.44 + 0.11 + 0.44 + 0.06 + 0.2 + 0.308;
    EXPECT_NEAR(result.actualUSD, doubleActual + 1.09, 1e-12);
    EXPECT_NEAR(result.simulatedUSD, doubleSimulated + 1.44, 1e-12);
    // Units: input + 0.1 read + 1.25 five-minute writes + 2 one-hour writes + 5 output, and 5 x 2,000 for a note.
    EXPECT_NEAR(result.actualUnits,
                125000 + 85000 + 41000 + 143000 + 40500 + 50000 + 79000 + (250000 + 32500), 1e-6);
    EXPECT_NEAR(result.simulatedUnits,
                125000 + 110000 + 30000 + 110000 + 17500 + 50000 + 79000 + (250000 + 110000), 1e-6);
    EXPECT_EQ(result.resets, 3);
    EXPECT_EQ(result.unpricedReplies, 0);
    // The negative saving sorts last, though its chat comes first.
    ASSERT_EQ(result.chats.size(), 2u);
    EXPECT_EQ(result.chats[0].file, "-home-ana-shop/double.jsonl");
    EXPECT_EQ(result.chats[0].project, "-home-ana-shop");
    EXPECT_EQ(result.chats[0].name, "Move the payment code into its own module");
    EXPECT_EQ(result.chats[0].resets, 2);
    EXPECT_NEAR(result.chats[0].actualUSD, doubleActual, 1e-12);
    EXPECT_NEAR(result.chats[0].savedUSD, 0.044, 1e-12);
    EXPECT_EQ(result.chats[1].resets, 1);
    EXPECT_NEAR(result.chats[1].savedUSD, -0.35, 1e-12);
    EXPECT_EQ(result.restartRange, (WhatIfResult::Range{50000, 50000}));
    EXPECT_EQ(result.handoffOutput, 2000);
    EXPECT_EQ(result.afterCompaction, 35000);  // the median of 40K and the helper's 30K
    EXPECT_EQ(result.compactionsSeen, 2);
    EXPECT_EQ(result.habit, Habit::handOff(150000));
    ASSERT_TRUE(result.savedShare());
    EXPECT_NEAR(*result.savedShare(), (3.192 - 3.498) / 3.192, 1e-12);
}

TEST(WhatIf, ACompactionCostsTheChatReadOnceMore) {
    // No compaction anywhere: the size after one is the default restart, seen on none.
    const Analysis analysis(list({[] { return doubleReset(5); }}), testing::settingsWith(Rules::accurate));
    const WhatIfResult result = WhatIfResult::replay(analysis, Habit::compact(150000), {}, restartAt(50000));
    EXPECT_EQ(result.afterCompaction, 50000);
    EXPECT_EQ(result.compactionsSeen, 0);
    EXPECT_EQ(result.resets, 2);
    // As the hand-off, but each act reads the chat once more (160K and 170K at 0.2) besides the 2,000 output tokens.
    EXPECT_NEAR(result.actualUSD, 1.594, 1e-12);
    EXPECT_NEAR(result.simulatedUSD, 0.5 + (0.4 + 0.032 + kNote) + 0.11 + (0.4 + 0.034 + kNote) + 0.06, 1e-12);
    EXPECT_NEAR(result.actualUnits, 434500, 1e-6);
    EXPECT_NEAR(result.simulatedUnits, 392500 + 16000 + 17000, 1e-6);
    // Compacting at a size not above the size after a compaction never acts.
    EXPECT_EQ(WhatIfResult::replay(analysis, Habit::compact(50000), {}, restartAt(50000)).resets, 0);
    EXPECT_EQ(WhatIfResult::replay(analysis, Habit::handOff(50000), {}, restartAt(50000)).resets, 0);
}

TEST(WhatIf, FreshStartAfterABreak) {
    struct Case {
        std::string name;
        double gap;
        int64_t context;
        int64_t restart;
        int64_t resets;
    };
    const std::vector<Case> cases = {
        {"a break of exactly 60 minutes", 60, 120000, 50000, 0},
        {"a break of 60.5 minutes", 60.5, 120000, 50000, 1},
        {"a chat of exactly 100K", 61, 100000, 50000, 0},
        {"a chat under its restart size", 61, 120000, 130000, 0},
    };
    for (const Case& k : cases) {
        const Instant t0 = at("2026-03-11T08:00:00Z");
        std::vector<ChatLog> chats;
        chats.push_back(chatAt("-home-ana-shop/break.jsonl",
                               {R(t0).write(k.context), R(plusMinutes(t0, k.gap)).read(k.context)}));
        const Analysis analysis(std::move(chats), testing::settingsWith(Rules::accurate));
        const WhatIfResult result =
            WhatIfResult::replay(analysis, Habit::freshAfterBreak(60, 100000), {}, restartAt(k.restart));
        EXPECT_EQ(result.resets, k.resets) << k.name;
        if (k.resets == 1) {
            // $0.60 written, then 120K read ($0.024) against a fresh start of 50K ($0.40) and its note.
            EXPECT_NEAR(result.actualUSD, 0.624, 1e-12);
            EXPECT_NEAR(result.simulatedUSD, 0.6 + 0.4 + kNote, 1e-12);
            EXPECT_NEAR(result.chats.at(0).savedUSD, 0.024 - 0.44, 1e-12);
        }
    }
}

TEST(WhatIf, AnUnpricedReplyStillMovesTheSimulation) {
    std::vector<ChatLog> chats;
    chats.push_back(chatAt("-home-ana-shop/mixed.jsonl",
                           {R(at("2026-03-11T08:00:00Z")).write(100000),
                            R(at("2026-03-11T08:01:00Z"), "unpriced-model").read(100000).write(60000),
                            R(at("2026-03-11T08:02:00Z")).read(160000).write(10000)}));
    const Analysis analysis(std::move(chats), testing::settingsWith(Rules::accurate));
    const WhatIfResult result = WhatIfResult::replay(analysis, Habit::handOff(150000), {}, restartAt(50000));
    // The act at the unpriced reply counts but costs nothing; the last reply is seen as 170K - 110K = 60K.
    EXPECT_EQ(result.resets, 1);
    EXPECT_EQ(result.unpricedReplies, 1);
    EXPECT_NEAR(result.actualUSD, 0.5 + (0.032 + 0.05), 1e-12);
    EXPECT_NEAR(result.simulatedUSD, 0.5 + (0.01 + 0.05), 1e-12);
    EXPECT_NEAR(result.actualUnits, 125000 + 16000 + 12500, 1e-6);
    EXPECT_NEAR(result.simulatedUnits, 125000 + 5000 + 12500, 1e-6);
}

TEST(WhatIf, ThePeriodBoundsWhatIsReplayed) {
    const Analysis analysis(list({bigFromTheStart, [] { return doubleReset(); }}),
                            testing::settingsWith(Rules::accurate));
    // From the second reply of the big chat on: the double reset lies before, and the big chat's first reply in the
    // period can act.
    const WhatIfResult later =
        WhatIfResult::replay(analysis, Habit::handOff(150000), {at("2026-03-12T08:01:00Z"), std::nullopt}, {});
    EXPECT_EQ(later.resets, 1);
    EXPECT_NEAR(later.actualUSD, 0.09, 1e-12);
    // The default restart of 30K: 30K written for an hour, and the note.
    EXPECT_NEAR(later.simulatedUSD, 30000 * 8 / 1e6 + kNote, 1e-12);
    EXPECT_EQ(later.restartRange, (WhatIfResult::Range{30000, 30000}));

    // Nothing in the period: every figure 0, the default restart as the range.
    const WhatIfResult empty = WhatIfResult::replay(analysis, Habit::freshAfterBreak(60, 100000),
                                                    {at("2020-01-01T00:00:00Z"), at("2020-02-01T00:00:00Z")}, {});
    EXPECT_EQ(empty.actualUSD, 0);
    EXPECT_EQ(empty.simulatedUSD, 0);
    EXPECT_EQ(empty.actualUnits, 0);
    EXPECT_EQ(empty.simulatedUnits, 0);
    EXPECT_EQ(empty.resets, 0);
    EXPECT_EQ(empty.unpricedReplies, 0);
    EXPECT_TRUE(empty.chats.empty());
    EXPECT_EQ(empty.restartRange, (WhatIfResult::Range{30000, 30000}));
    EXPECT_EQ(empty.afterCompaction, 40000);
    EXPECT_FALSE(empty.savedShare());
}

TEST(WhatIf, TiersAndOutputWeightsOfAnAct) {
    // Haiku 5.5: everything five times dearer above 100K. The note is priced at the tier of the restart size (50K),
    // a compaction's read and note at that of the chat it reads (160K).
    const Analysis haiku(list({[] {
                             return chatOf("-home-ana-shop/haiku.jsonl", at("2026-03-11T08:00:00Z"),
                                           {{0, 100000}, {100000, 60000}}, "claude-haiku-5-5");
                         }}),
                         testing::settingsWith(Rules::accurate));
    const double real = 100000 * 0.125 / 1e6 + (100000 * 0.05 + 60000 * 0.625) / 1e6;
    const double fresh = 100000 * 0.125 / 1e6 + 50000 * 0.2 / 1e6;
    const WhatIfResult handOff = WhatIfResult::replay(haiku, Habit::handOff(150000), {}, restartAt(50000));
    EXPECT_NEAR(handOff.actualUSD, real, 1e-15);
    EXPECT_NEAR(handOff.simulatedUSD, fresh + 2000 * 0.5 / 1e6, 1e-15);
    const WhatIfResult compact = WhatIfResult::replay(haiku, Habit::compact(150000), {}, restartAt(50000));
    EXPECT_NEAR(compact.simulatedUSD, fresh + (160000 * 0.05 + 2000 * 2.5) / 1e6, 1e-15);

    // A model whose output costs 8 times its input: an act's note weighs 8 under either rules, the replies' own
    // output 5 under the reference rules.
    for (const Rules rules : {Rules::reference, Rules::accurate}) {
        Analysis::Settings settings = testing::settingsWith(rules);
        settings.prices.entries.push_back({"test-model", "Test", {2, 16, 0.2, 2.5, 4}, std::nullopt, std::nullopt});
        std::vector<ChatLog> chats;
        chats.push_back(chatAt("-home-ana-shop/weights.jsonl",
                               {R(at("2026-03-11T08:00:00Z"), "test-model").write(100000).output(100),
                                R(at("2026-03-11T08:01:00Z"), "test-model").read(100000).write(60000).output(100)}));
        const Analysis analysis(std::move(chats), settings);
        const WhatIfResult result = WhatIfResult::replay(analysis, Habit::handOff(150000), {}, restartAt(50000));
        const double w = rules == Rules::reference ? 5 : 8;
        EXPECT_NEAR(result.actualUnits, (125000 + w * 100) + (10000 + 75000 + w * 100), 1e-6) << toRaw(rules);
        EXPECT_NEAR(result.simulatedUnits, (125000 + w * 100) + (100000 + w * 100 + 8 * 2000), 1e-6) << toRaw(rules);
    }
}

TEST(WhatIf, HabitsAreEqualByCaseAndPayload) {
    EXPECT_EQ(Habit::handOff(150000), Habit::handOff(150000));
    EXPECT_NE(Habit::handOff(150000), Habit::compact(150000));
    EXPECT_NE(Habit::freshAfterBreak(60, 100000), Habit::freshAfterBreak(60.5, 100000));
    EXPECT_EQ(Habit::freshAfterBreak(60, 100000), Habit::freshAfterBreak(60.0, 100000));
    const std::hash<Habit> hash;
    EXPECT_EQ(hash(Habit::freshAfterBreak(60, 100000)), hash(Habit::freshAfterBreak(60, 100000)));
    EXPECT_NE(hash(Habit::handOff(150000)), hash(Habit::compact(150000)));
}

}  // namespace
}  // namespace plovik

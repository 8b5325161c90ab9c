/*
 * Tests how Analysis::summary totals chat logs over a time window into a PeriodSummary: tokens,
 * dollars, re-saves, typed messages, context sizes, habits, comebacks and background costs. Each
 * test builds chats from replies made with the fixtures' builder R at minute offsets from kT0,
 * runs them under the accurate or reference rules, and checks the returned fields. A window has an
 * optional start and an optional end. Chats whose path lies under a subagents folder act as helper
 * chats: they count in totals but not in main-chat sizes or habits.
 */
#include "core/analysis/PeriodSummary.h"

#include "core/analysis/Analysis.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;
using Rules = Analysis::Rules;

const Instant kT0 = at("2026-03-02T10:00:00Z");
// An unset bound leaves that side of the window open.
constexpr auto kOpen = std::nullopt;

// Takes fractional minutes, as in the comeback case at 120.5.
Instant minute(double m) {
    return plusMinutes(kT0, m);
}

ChatLog mainChat(std::string name, std::vector<Reply> replies) {
    return chatAt("-home-me-app/" + name + ".jsonl", std::move(replies));
}

ChatLog helperChat(std::string name, std::vector<Reply> replies) {
    return chatAt("-home-me-app/abcdef12/subagents/" + name + ".jsonl", std::move(replies));
}

// Defaults to the accurate rules and a window open on both sides.
PeriodSummary summaryOf(std::vector<ChatLog> chats, Rules rules = Rules::accurate,
                        std::optional<Instant> from = std::nullopt, std::optional<Instant> to = std::nullopt) {
    return Analysis(std::move(chats), testing::settingsWith(rules)).summary({from, to});
}

TEST(PeriodSummary, WindowIsHalfOpen) {
    const std::vector<ChatLog> chats = {
        mainChat("a", {R(minute(0)).input(1), R(minute(10)).input(2), R(minute(20)).input(4)})};
    // The start is included and the end excluded: only the reply at minute 10 falls in [10, 20),
    // giving 2.
    EXPECT_EQ(summaryOf(chats, Rules::accurate, minute(10), minute(20)).tokens.input, 2);
    EXPECT_EQ(summaryOf(chats, Rules::accurate, minute(10), kOpen).tokens.input, 6);
    EXPECT_EQ(summaryOf(chats, Rules::accurate, kOpen, minute(10)).tokens.input, 1);
    EXPECT_EQ(summaryOf(chats).tokens.input, 7);
    // A window after every reply yields a summary equal to a default-built one.
    EXPECT_EQ(summaryOf(chats, Rules::accurate, minute(30), kOpen), PeriodSummary{});
}

TEST(PeriodSummary, RepliesOutOfTimeOrderStillCountByTheirTime) {
    // Chats built by hand need not keep the readers' time order; a window still finds each reply by its time.
    const std::vector<ChatLog> chats = {
        mainChat("a", {R(minute(20)).input(1), R(minute(0)).input(2), R(minute(10)).input(4), R(minute(30)).input(8)})};
    // Minutes 10 and 20 lie in [5, 25), so 4 + 1 = 5, even though the replies are stored out of
    // order.
    EXPECT_EQ(summaryOf(chats, Rules::accurate, minute(5), minute(25)).tokens.input, 5);
    EXPECT_EQ(summaryOf(chats, Rules::accurate, minute(5), kOpen).tokens.input, 13);
    EXPECT_EQ(summaryOf(chats, Rules::accurate, kOpen, minute(15)).tokens.input, 6);
}

TEST(PeriodSummary, TypedMessagesNeedATimeAndOnlyCountWhenNotEmpty) {
    ChatLog chat = mainChat("a", {R(minute(100)).input(1)});
    // Each entry is a time and a character count; the empty message and the one without a time are
    // dropped, leaving 12 + 5 over two messages.
    chat.typed = {{minute(1), 12}, {minute(2), 0}, {std::nullopt, 50}, {minute(3), 5}};
    const PeriodSummary s = summaryOf({chat}, Rules::accurate, kOpen, minute(50));
    EXPECT_EQ(s.typedMessages, 2);
    EXPECT_EQ(s.typedChars, 17);
    // The only reply, at minute 100, lies outside the window, so no reply or main chat is counted.
    EXPECT_EQ(s.replies, 0);
    EXPECT_EQ(s.mainChats, 0);
    EXPECT_FALSE(s.medianContextMain);
    EXPECT_FALSE(s.maxContextMain);
    EXPECT_EQ(s.usdPerTypedMessage(), 0.0);
    EXPECT_EQ(s.repliesPerTypedMessage(), 0.0);
    EXPECT_FALSE(s.redLineShare());
    EXPECT_FALSE(s.keptUnderRedLineShare());
    // An empty summary gives no ratio at all, while one with typed messages but no cost gives 0.
    EXPECT_FALSE(PeriodSummary{}.usdPerTypedMessage());
}

TEST(PeriodSummary, SumsTokensDollarsAndResavesOfEveryReply) {
    // A main chat and a helper chat on Opus 5.5; the helper's second reply is on a model without a price.
    const std::vector<ChatLog> chats = {
        mainChat("a", {R(minute(0)).input(1000).write(3000, 1000).output(200),
                       R(minute(2)).input(10).read(4000).output(20, 50).searches(1)}),
        helperChat("agent-1",
                   {R(minute(1)).input(100).write(900).output(5), R(minute(9), "gpt-5").input(700).write(900)}),
    };
    const PeriodSummary s = summaryOf(chats);
    EXPECT_EQ(s.replies, 4);
    EXPECT_EQ(s.mainReplies, 2);
    EXPECT_EQ(s.mainChats, 1);
    // The expected counts are read 4000, one-hour writes 1000, five-minute writes 2000 + 900 + 900
    // = 3800, input 1810, and output 200 + 50 + 5 = 255, where output(20, 50) counts its later
    // figure.
    EXPECT_EQ(s.tokens, (PeriodSummary::Tokens{4000, 1000, 3800, 1810, 255}));  // output as finally known
    EXPECT_EQ(s.tokens.cacheWrite(), 4800);
    EXPECT_EQ(s.tokens.total(), 4000 + 4800 + 1810 + 255);
    // Only the gpt-5 helper reply lacks a price, so its 700 input tokens cost nothing below.
    EXPECT_EQ(s.unpricedReplies, 1);
    // Opus 5.5: input 4, output 20, read 0.2, 5-minute write 5, 1-hour write 8 dollars per million tokens.
    EXPECT_DOUBLE_EQ(s.usd.input, (1000 + 10 + 100) * 4 / 1e6);
    EXPECT_DOUBLE_EQ(s.usd.output, (200 + 50 + 5) * 20 / 1e6);
    EXPECT_DOUBLE_EQ(s.usd.reRead, 4000 * 0.2 / 1e6);
    EXPECT_DOUBLE_EQ(s.usd.reSave, (2000 * 5 + 1000 * 8 + 900 * 5) / 1e6);
    // One search is billed at 0.01 dollars.
    EXPECT_DOUBLE_EQ(s.usd.tools, 0.01);
    // Re-saves of all chats by cause; the unpriced one adds its tokens but no dollars.
    ASSERT_EQ(s.resaves.size(), 2u);
    EXPECT_EQ(s.resaves.at(ResaveCause::first).count, 2);
    // The first write of each chat counts as a first save: 3000 in the main chat and 900 in the
    // helper.
    EXPECT_EQ(s.resaves.at(ResaveCause::first).tokens, 3000 + 900);
    EXPECT_DOUBLE_EQ(s.resaves.at(ResaveCause::first).usd, (2000 * 5 + 1000 * 8 + 900 * 5) / 1e6);
    EXPECT_EQ(s.resaves.at(ResaveCause::modelSwitch), (PeriodSummary::Amount{1, 900, 0.0}));
    // Sizes cover the main chat only.
    EXPECT_EQ(s.medianContextMain, (4000 + 4010) / 2);
    EXPECT_EQ(s.maxContextMain, 4010);
}

TEST(PeriodSummary, CostUnitsWeighOutputByThePriceRatioUnderAccurateRules) {
    // 5 × 200 + (1000 + (1.25 × 200 + (2 × 100 + 0.1 × 100))) = 2460
    const Reply reply = R(kT0, "custom-1").input(1000).output(200).read(100).write(300, 100);
    Analysis::Settings settings = testing::settingsWith(Rules::reference);
    // Against the input price of 2, this entry gives read 0.1, five-minute write 1.25 and one-hour
    // write 2, matching the weights in the sum above.
    settings.prices.entries.push_back({"custom", "Custom", {2, 6, 0.2, 2.5, 4}, std::nullopt, std::nullopt});
    const Analysis reference({mainChat("a", {reply})}, settings);
    EXPECT_EQ(reference.costUnits(reference.chats()[0].replies[0]), 2460.0);
    EXPECT_EQ(reference.summary().costUnits, 2460.0);

    settings.rules = Rules::accurate;
    const Analysis accurate({mainChat("a", {reply})}, settings);
    // The accurate rules weigh output by 6 / 2 = 3 instead of 5, so 200 output tokens count 400
    // less.
    EXPECT_EQ(accurate.summary().costUnits, 2460.0 - 2 * 200);
    // Without a price the weight is 5, and the reply only counts as unpriced.
    const PeriodSummary unpriced =
        summaryOf({mainChat("a", {R(kT0, "gpt-5").input(1000).output(200).read(100).write(300, 100)})});
    // Without a price the reference weights apply, so the total matches the reference figure.
    EXPECT_EQ(unpriced.costUnits, 2460.0);
    EXPECT_EQ(unpriced.usd, CostBreakdown{});
    EXPECT_EQ(unpriced.unpricedReplies, 1);
}

// So that the user can price them, the unpriced replies are counted by model: the most frequent three are named.
TEST(PeriodSummary, NamesTheUnpricedModelsMostRepliesFirst) {
    const auto summaryWith = [](std::vector<std::optional<std::string>> models) {
        std::vector<Reply> replies;
        // One reply per minute, one for each listed model.
        for (size_t i = 0; i < models.size(); ++i) replies.push_back(R(minute(static_cast<int64_t>(i)), models[i]));
        return summaryOf({mainChat("a", std::move(replies))});
    };
    const PeriodSummary five =
        summaryWith({"gpt-5", "o3", testing::kOpus, "o3", std::nullopt, "zeta", "gpt-5", "o3", "alpha", "beta"});
    // The Opus reply is priced, so 9 of the 10 are not.
    EXPECT_EQ(five.unpricedReplies, 9);
    EXPECT_EQ(five.unpricedModels, (std::map<std::string, int64_t>{
                                       {"", 1}, {"alpha", 1}, {"beta", 1}, {"gpt-5", 2}, {"o3", 3}, {"zeta", 1}}));
    // Ordered by count (o3 3, gpt-5 2), then by name, with the missing name sorting first and
    // shown as a placeholder; the other three are summed up.
    EXPECT_EQ(five.unpricedModelsText(), "o3, gpt-5, (no model name) and 3 more");

    const struct {
        std::vector<std::optional<std::string>> models;
        const char* text;
    } cases[] = {
        {{testing::kOpus}, ""},
        {{"gpt-5"}, "gpt-5"},
        {{"b", "a", "c"}, "a, b, c"},
        {{"b", "a", "c", "d"}, "a, b, c and 1 more"},
    };
    // With only priced replies the text is empty; ties of one reply are listed by name.
    for (const auto& c : cases) EXPECT_EQ(summaryWith(c.models).unpricedModelsText(), c.text) << c.text;
}

TEST(PeriodSummary, HelperRepliesStayOutOfSizesAndHabits) {
    const std::vector<ChatLog> chats = {
        helperChat("agent-1", {R(minute(0)).read(400000), R(minute(1)).read(400001), R(minute(200)).write(400000),
                               R(minute(201)), R(minute(202))})};
    // The same holds under both rule sets.
    for (const Rules rules : {Rules::accurate, Rules::reference}) {
        const PeriodSummary s = summaryOf(chats, rules);
        EXPECT_EQ(s.replies, 5);
        EXPECT_EQ(s.mainReplies, 0);
        EXPECT_EQ(s.mainChats, 0);
        EXPECT_FALSE(s.medianContextMain);
        EXPECT_EQ(s.mainOver300K, 0);
        EXPECT_EQ(s.comebacks, PeriodSummary::Amount{});
        EXPECT_EQ(s.habits, PeriodSummary::Habits{});
        // The write after the 198-minute gap is still counted among all chats' re-saves.
        EXPECT_EQ(s.resaves.size(), 1u);  // the re-save after the break counts for all chats
    }
}

TEST(PeriodSummary, RedLineAndSizeThresholdsAreStrict) {
    const std::vector<ChatLog> chats = {mainChat("a", {R(minute(0)).read(150000), R(minute(1)).read(150001),
                                                       R(minute(2)).read(300000), R(minute(3)).read(300001)})};
    const PeriodSummary s = summaryOf(chats);
    // The red line is crossed only above 150000, so 150000 itself does not count; likewise only
    // 300001 is over 300K.
    EXPECT_EQ(s.habits.redLineReplies, 3);
    EXPECT_DOUBLE_EQ(s.habits.redLineUSD, (150001 + 300000 + 300001) * 0.2 / 1e6);
    EXPECT_EQ(s.mainOver300K, 1);
    EXPECT_EQ(s.redLineShare(), 0.75);
    // With four main replies the median averages the middle two, 150001 and 300000.
    EXPECT_EQ(s.medianContextMain, (150001 + 300000) / 2);
}

TEST(PeriodSummary, MedianOfMainContextsTruncatesTheMiddlePair) {
    // (100 + 201) / 2 truncates to 150; across chats the three contexts 100, 200 and 900 give 200.
    EXPECT_EQ(summaryOf({mainChat("a", {R(minute(0)).read(100), R(minute(1)).read(201)})}).medianContextMain, 150);
    EXPECT_EQ(summaryOf({mainChat("a", {R(minute(0)).read(900)}),
                         mainChat("b", {R(minute(0)).read(100), R(minute(1)).read(200)})})
                  .medianContextMain,
              200);
}

TEST(PeriodSummary, ChatEndingsCountInTheWindowOfTheLastReplyWithTheWholeChatsPeak) {
    std::vector<Reply> small;
    for (int i = 0; i < 5; ++i) small.push_back(R(minute(i)).read(150000));
    std::vector<Reply> peakedEarly = small;
    peakedEarly[0] = R(minute(-100)).read(150001);
    const std::vector<ChatLog> chats = {mainChat("small", small), mainChat("peaked", peakedEarly),
                                        mainChat("short", {R(minute(0)), R(minute(1)), R(minute(2)), R(minute(3))})};
    const PeriodSummary inside = summaryOf(chats, Rules::accurate, minute(0), minute(10));
    EXPECT_EQ(inside.mainChats, 3);
    // The short chat's four replies are too few to count as an ended chat.
    EXPECT_EQ(inside.habits.chatsEnded, 2);      // four replies are too few
    EXPECT_EQ(inside.habits.chatsKeptUnder, 1);  // the peak before the window still counts
    EXPECT_EQ(inside.habits.redLineReplies, 0);
    // Of the two ended chats, only the one never above 150000 was kept under the line: 1 / 2.
    EXPECT_EQ(inside.keptUnderRedLineShare(), 0.5);

    const PeriodSummary before = summaryOf(chats, Rules::accurate, minute(-200), minute(3));
    EXPECT_EQ(before.mainChats, 3);
    // The window ends before minute 4, so no chat's last reply falls inside it.
    EXPECT_EQ(before.habits.chatsEnded, 0);
    EXPECT_FALSE(before.keptUnderRedLineShare());
}

TEST(PeriodSummary, ComebacksFollowTheRules) {
    // Accurate: a re-save after the cache expired. The big ones reach the comeback size.
    const std::vector<ChatLog> accurateChats = {
        mainChat("a", {R(minute(0)).write(1000), R(minute(10)).write(100000), R(minute(20)).input(1).write(99998),
                       R(minute(200)).read(1000000), R(minute(380)).input(10).write(200000)}),
    };
    const PeriodSummary a = summaryOf(accurateChats);
    // The replies at 10 and 20 come 10 minutes after the one before and re-save; the reply at 380
    // is a compaction instead.
    EXPECT_EQ(a.comebacks.count, 2);
    EXPECT_EQ(a.comebacks.tokens, 100000 + 99998);
    EXPECT_DOUBLE_EQ(a.comebacks.usd, (100000 + 99998) * 5 / 1e6);
    // 100000 reaches the comeback size, while 99998 with one input token does not.
    EXPECT_EQ(a.habits.bigComebacks.count, 1);
    EXPECT_EQ(a.habits.bigComebacks.tokens, 100000);
    EXPECT_EQ(a.resaves.at(ResaveCause::compaction).count, 1);  // 3 hours later, but a compaction
    EXPECT_EQ(a.resaves.at(ResaveCause::expiry), a.comebacks);

    // Reference: any reply after more than 60 minutes, re-saving or not.
    const std::vector<ChatLog> referenceChats = {mainChat(
        "a",
        {R(minute(0)).read(10), R(minute(60)).read(10), R(minute(120.5)).read(120000), R(minute(181)).read(99999)})};
    const PeriodSummary r = summaryOf(referenceChats, Rules::reference);
    // A gap of exactly 60 minutes does not count, 60.5 does; these replies only read, so no tokens
    // are re-saved.
    EXPECT_EQ(r.comebacks.count, 2);
    EXPECT_EQ(r.comebacks.tokens, 0);
    EXPECT_EQ(r.habits.bigComebacks.count, 1);
}

TEST(PeriodSummary, BackgroundStepsCountPerChatOnce) {
    const int64_t run = kT0.micros / 1000;
    auto withRecords = [run](ChatLog chat, std::vector<std::pair<double, double>> minutesAndUSD) {
        for (const auto& [m, usd] : minutesAndUSD)
            chat.costRecords.push_back({run, minute(m).micros, {{"claude-haiku-4-5", usd}}, {{"claude-haiku-4-5", 1}}});
        return chat;
    };
    const std::vector<ChatLog> chats = {
        withRecords(mainChat("a", {R(minute(0))}), {{5, 0.25}, {15, 0.5}, {25, 0.75}}),
        withRecords(mainChat("b", {R(minute(0))}), {{30, 0.125}}),
    };
    const PeriodSummary s = summaryOf(chats, Rules::accurate, minute(10), kOpen);
    // From minute 10, chat a adds only its record at 15 (0.5) and not the one at 25, plus chat b's
    // 0.125.
    EXPECT_EQ(s.background, (BackgroundUse{0.5 + 0.125, 1, 2}));
    EXPECT_EQ(summaryOf(chats, Rules::accurate, minute(0), minute(10)).background, (BackgroundUse{0.25, 1, 1}));
    // The reference rules leave background use empty.
    EXPECT_EQ(summaryOf(chats, Rules::reference).background, BackgroundUse{});
}

}  // namespace
}  // namespace plovik

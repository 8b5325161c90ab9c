#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;
using Rules = Analysis::Rules;

const std::string kShopA = "-home-ana-shop/11111111-aaaa-4aaa-8aaa-000000000001.jsonl";
const std::string kBlogB = "-home-ana-blog/22222222-bbbb-4bbb-8bbb-000000000002.jsonl";
const std::string kShopC = "-home-ana-shop/33333333-cccc-4ccc-8ccc-000000000003.jsonl";
const TimeWindow kWeek{at("2026-03-10T00:00:00Z"), at("2026-03-17T00:00:00Z")};
const PreviousRange kWeekBefore{at("2026-03-03T00:00:00Z"), at("2026-03-10T00:00:00Z")};

Reply opus(Instant t, int64_t read, int64_t write, int64_t write1h, int64_t output) {
    return R(t).read(read).write(write, write1h).output(output);
}

TypedMessage typed(std::string_view iso) {
    return {at(iso), 20};
}

// Two projects in a week at UTC+2 (all Opus 5.5: input 4, output 20, read 0.2, 5-minute write 5, 1-hour write 8):
// - A (shop): 10 replies of 30K (the shop's restart size), then two comebacks after the 5-minute cache expired, of
//   120K after 90 minutes and of 150K after 2 hours; never above the red line, which it only touches.
// - B (blog): 10 replies of 40K (the blog's restart size) and a crossing to 160K the week before, then 20 replies
//   of 160K in the week.
// - C (shop): 5 replies from 22:00 to 01:00 local time, one UTC day but two local ones.
std::vector<ChatLog> weekChats() {
    std::vector<ChatLog> chats;

    std::vector<Reply> a;
    const Instant a0 = at("2026-03-11T08:00:00Z");
    a.push_back(opus(a0, 0, 30000, 0, 0));
    for (int i = 1; i <= 9; ++i) a.push_back(opus(plusMinutes(a0, i), 30000, 0, 0, 100));
    a.push_back(opus(plusMinutes(a0, 99), 0, 120000, 0, 0));
    a.push_back(opus(plusMinutes(a0, 100), 120000, 0, 0, 100));
    a.push_back(opus(plusMinutes(a0, 220), 0, 150000, 0, 0));
    ChatLog chatA = chatAt(kShopA, std::move(a));
    chatA.firstPrompt = "Fix the checkout total rounding bug";
    chatA.typed = {typed("2026-03-11T07:59:00Z"), typed("2026-03-11T09:38:00Z")};
    chats.push_back(std::move(chatA));

    std::vector<Reply> b;
    const Instant b0 = at("2026-03-08T09:00:00Z");
    b.push_back(opus(b0, 0, 40000, 40000, 100));
    for (int i = 1; i <= 9; ++i) b.push_back(opus(plusMinutes(b0, i), 40000, 0, 0, 100));
    b.push_back(opus(plusMinutes(b0, 10), 40000, 120000, 120000, 100));
    const Instant b11 = at("2026-03-12T10:00:00Z");
    for (int i = 0; i < 20; ++i) b.push_back(opus(plusMinutes(b11, i), 160000, 0, 0, 100));
    ChatLog chatB = chatAt(kBlogB, std::move(b));
    chatB.firstPrompt = "Draft post";
    chatB.editedFiles = {"/home/ana/blog/posts/launch.md", "/home/ana/blog/index.html"};
    chatB.typed = {typed("2026-03-08T08:59:00Z"), typed("2026-03-08T09:05:00Z"), typed("2026-03-12T09:59:00Z")};
    chats.push_back(std::move(chatB));

    std::vector<Reply> c;
    c.push_back(opus(at("2026-03-13T20:00:00Z"), 0, 50000, 50000, 1000));
    c.push_back(opus(at("2026-03-13T20:30:00Z"), 50000, 10000, 10000, 1000));
    c.push_back(opus(at("2026-03-13T21:30:00Z"), 60000, 10000, 10000, 1000));
    c.push_back(opus(at("2026-03-13T22:30:00Z"), 70000, 10000, 10000, 1000));
    c.push_back(opus(at("2026-03-13T23:00:00Z"), 80000, 0, 0, 1000));
    chats.push_back(chatAt(kShopC, std::move(c)));
    return chats;
}

Analysis weekAnalysis(FixedOffset tz = {7200}) {
    return Analysis(weekChats(), testing::settingsWith(Rules::accurate, tz));
}

std::vector<Finding> weekFindings(const Analysis& analysis, const TimeWindow& period,
                                  const std::optional<PreviousRange>& previous, const FindingSettings& settings = {}) {
    const FindingStyle& style = FindingStyle::plain();
    const auto chats = mainChats(analysis);
    const RestartModel restart = restartModel(analysis, settings.defaultRestart);
    std::vector<Finding> built;
    for (auto found : {findingBigComeback(chats, restart, settings, style, analysis, period),
                       findingRedLineOverrun(chats, restart, settings, style, analysis, period),
                       findingRunaway(chats, restart, settings, style, analysis, period)})
        if (found) built.push_back(std::move(*found));
    if (previous)
        if (auto trend = findingTrend(analysis, period, *previous, settings, style)) built.push_back(std::move(*trend));
    return rankFindings(std::move(built));
}

void expectNear(std::optional<double> actual, double expected) {
    ASSERT_TRUE(actual);
    EXPECT_NEAR(*actual, expected, 1e-12);
}

TEST(FindingBuilders, AWeekOfTwoProjects) {
    const Analysis analysis = weekAnalysis();
    const std::vector<Finding> findings = weekFindings(analysis, kWeek, kWeekBefore);
    ASSERT_EQ(findings.size(), 4u);

    const Finding& f1 = findings[0];
    EXPECT_EQ(f1.kind, Finding::Kind::bigComeback);
    EXPECT_EQ(f1.tone, Finding::Tone::problem);
    EXPECT_EQ(f1.title, "2 comebacks into big chats");
    EXPECT_EQ(f1.detail, "Coming back after the saved chat expired re-saved 270K ($1.35): as much as 9 fresh starts.");
    EXPECT_EQ(f1.suggestion,
              "After a long break, start a fresh chat with a short hand-off note instead of carrying on a big one. "
              "Would have saved about $0.79.");
    EXPECT_EQ(f1.action, "Start a fresh chat after a long break");
    // Re-saves of $0.60 and $0.75 against a fresh start of (2000 x 20 + 30000 x 8) / 1e6 = $0.28 each.
    expectNear(f1.savingUSD, 0.79);
    EXPECT_NEAR(f1.costUSD, 1.35, 1e-12);
    EXPECT_FALSE(f1.rule);
    EXPECT_TRUE(f1.commands.empty());
    ASSERT_EQ(f1.evidence.size(), 2u);
    EXPECT_EQ(f1.evidence[0].id, kShopA + "#12");
    EXPECT_EQ(f1.evidence[0].detail, "150K saved again after 2 h \u00B7 $0.75");
    EXPECT_EQ(f1.evidence[0].t, at("2026-03-11T11:40:00Z"));
    EXPECT_EQ(f1.evidence[1].id, kShopA + "#10");
    EXPECT_EQ(f1.evidence[1].detail, "120K saved again after 1 h 30 min \u00B7 $0.60");
    EXPECT_EQ(f1.evidence[1].chat, kShopA);
    EXPECT_EQ(f1.evidence[1].project, "-home-ana-shop");
    EXPECT_EQ(f1.evidence[1].name, "Fix the checkout total rounding bug");
    expectNear(f1.evidence[1].usd, 0.6);

    const Finding& f2 = findings[1];
    EXPECT_EQ(f2.kind, Finding::Kind::redLineOverrun);
    EXPECT_EQ(f2.title, "1 chat kept going past 150K");
    EXPECT_EQ(f2.detail, "20 replies were sent over the red line, costing $0.68. Every one re-reads the whole chat.");
    EXPECT_EQ(f2.suggestion,
              "When the status line turns red, ask Claude for a hand-off note and start a fresh chat. Would have "
              "saved about $0.12.");
    EXPECT_EQ(f2.action, "Hand off when the status line turns red");
    // 20 replies re-reading 160K - 40K = 120K at 0.2 less the fresh start (2000 x 20 + 40000 x 8) / 1e6.
    expectNear(f2.savingUSD, 20 * 0.024 - 0.36);
    EXPECT_NEAR(f2.costUSD, 20 * 0.034, 1e-12);
    ASSERT_EQ(f2.evidence.size(), 1u);
    EXPECT_EQ(f2.evidence[0],
              (Evidence{kBlogB, "-home-ana-blog", "launch, index", at("2026-03-08T09:10:00Z"),
                        "20 replies after 150K, up to 160K \u00B7 extra $0.12", f2.savingUSD, kBlogB}));

    const Finding& f3 = findings[2];
    EXPECT_EQ(f3.kind, Finding::Kind::runaway);
    EXPECT_EQ(f3.title, "1 runaway chat");
    EXPECT_EQ(f3.detail, "Chats that ran over more than one day or past 300 replies cost $0.79.");
    EXPECT_EQ(f3.suggestion,
              "Give each task its own chat. At the end of a day, ask for a hand-off note and start fresh tomorrow. "
              "Would have saved about $0.00.");
    EXPECT_EQ(f3.action, "Keep one task per chat, and start fresh each day");
    // Handing off at 00:30 local (80K, 50K above the restart size) saves 2 x $0.01 against a $0.28 fresh start.
    EXPECT_EQ(f3.savingUSD, 0.0);
    EXPECT_NEAR(f3.costUSD, 0.792, 1e-12);
    ASSERT_EQ(f3.evidence.size(), 1u);
    EXPECT_EQ(f3.evidence[0], (Evidence{kShopC, "-home-ana-shop", "33333333", at("2026-03-13T20:00:00Z"),
                                        "5 replies over 2 days \u00B7 $0.79", f3.costUSD, kShopC}));

    // $3.07 over 3 typed messages against $1.382 over 2; a saving of 0 and a rise (key 0) keep the build order.
    const Finding& f6 = findings[3];
    EXPECT_EQ(f6.kind, Finding::Kind::trend);
    EXPECT_EQ(f6.tone, Finding::Tone::problem);
    EXPECT_EQ(f6.title, "Cost per message up 48%");
    EXPECT_EQ(f6.detail, "Each message you typed cost $1.02 on average, against $0.69 in the period before (3 messages).");
    EXPECT_EQ(f6.suggestion,
              "The other findings show where the extra went; start with the one that would have saved the most. At "
              "last period's rate this period would have cost $1.00 less.");
    EXPECT_FALSE(f6.savingUSD);
    EXPECT_EQ(f6.costUSD, 0);
    EXPECT_TRUE(f6.evidence.empty());
    EXPECT_EQ(f6.action, "");

    for (const TimeWindow& window : {kWeek, kWeekBefore.window()}) {
        const PeriodSummary summary = analysis.summary(window);
        EXPECT_EQ(messageCost(analysis, window), (MessageCost{summary.typedMessages, summary.usd.total()}));
    }

    const Advice advice = buildAdvice(findings, 5, FindingStyle::plain());
    EXPECT_EQ(advice.headline,
              "Biggest win: start a fresh chat after a long break, worth about $0.79 in this period. Cost per message "
              "up 48%.");
    ASSERT_EQ(advice.items.size(), 3u);
    EXPECT_EQ(advice.items[2], (Advice::Item{Finding::Kind::runaway, f3.action, f3.title, 0.0}));
}

TEST(FindingBuilders, AllTimeAndOtherOffsets) {
    // All time: no trend, and the crossing reply now counts among B's replies.
    const Analysis analysis = weekAnalysis();
    const std::vector<Finding> allTime = weekFindings(analysis, {}, std::nullopt);
    ASSERT_EQ(allTime.size(), 3u);
    EXPECT_EQ(allTime[1].kind, Finding::Kind::redLineOverrun);
    EXPECT_EQ(allTime[1].evidence[0].detail.substr(0, 17), "21 replies after ");
    for (const Finding& f : allTime) EXPECT_NE(f.kind, Finding::Kind::trend);

    // At UTC, C's replies fall on one day: the week has no runaway.
    const Analysis utc = weekAnalysis(FixedOffset{0});
    for (const Finding& f : weekFindings(utc, kWeek, kWeekBefore)) EXPECT_NE(f.kind, Finding::Kind::runaway);
}

// One chat of Opus replies a minute apart from `start`, each with the given context (all of it read, so that no
// reply is a re-save), in a project of its own.
ChatLog steadyChat(std::string file, Instant start, const std::vector<int64_t>& contexts) {
    std::vector<Reply> replies;
    for (size_t i = 0; i < contexts.size(); ++i)
        replies.push_back(opus(plusMinutes(start, static_cast<double>(i)), contexts[i], 0, 0, 10));
    return chatAt(std::move(file), std::move(replies));
}

struct Boundary {
    std::string name;
    std::vector<ChatLog> chats;
    Rules rules;
    std::optional<Finding::Kind> expected;  // the one finding of the week, or none
};

// A comeback under the given rules: 10 warm replies of 30K, then after `gapMinutes` a re-save of `context`.
ChatLog comebackChat(int64_t context, double gapMinutes) {
    const Instant t0 = at("2026-03-11T08:00:00Z");
    std::vector<Reply> replies;
    replies.push_back(opus(t0, 0, 30000, 30000, 0));
    for (int i = 1; i < 10; ++i) replies.push_back(opus(plusMinutes(t0, i), 30000, 0, 0, 10));
    // The 1-hour lifetime of the first write governs the accurate rules' expiry.
    replies.push_back(opus(plusMinutes(t0, 9 + gapMinutes), 0, context, 0, 0));
    return chatAt(kShopA, std::move(replies));
}

std::vector<ChatLog> one(ChatLog chat) {
    std::vector<ChatLog> chats;
    chats.push_back(std::move(chat));
    return chats;
}

std::vector<int64_t> crossingAt(size_t position, size_t count, int64_t above) {
    std::vector<int64_t> contexts(count, 100000);
    for (size_t i = position; i < count; ++i) contexts[i] = above;
    return contexts;
}

TEST(FindingBuilders, ThresholdsAtAndJustPastTheirBoundaries) {
    const Instant day = at("2026-03-12T08:00:00Z");
    const std::vector<Boundary> cases = {
        {"comeback of exactly the comeback size", one(comebackChat(100000, 61)), Rules::accurate,
         Finding::Kind::bigComeback},
        {"comeback one token short", one(comebackChat(99999, 61)), Rules::accurate, std::nullopt},
        {"accurate: cache still warm after 60 minutes", one(comebackChat(120000, 60)), Rules::accurate, std::nullopt},
        {"reference: a gap of 60", one(comebackChat(120000, 60)), Rules::reference, std::nullopt},
        {"reference: a gap of 60.01", one(comebackChat(120000, 60.01)), Rules::reference, Finding::Kind::bigComeback},
        {"context at the red line", one(steadyChat(kBlogB, day, crossingAt(0, 12, 150000))), Rules::accurate,
         std::nullopt},
        {"context one past the red line", one(steadyChat(kBlogB, day, crossingAt(0, 12, 150001))), Rules::accurate,
         Finding::Kind::redLineOverrun},
        {"crossing and 9 later replies", one(steadyChat(kBlogB, day, crossingAt(2, 12, 150001))), Rules::accurate,
         Finding::Kind::redLineOverrun},
        {"crossing and 8 later replies", one(steadyChat(kBlogB, day, crossingAt(3, 12, 150001))), Rules::accurate,
         std::nullopt},
        {"300 replies on one day", one(steadyChat(kShopC, day, std::vector<int64_t>(300, 1000))), Rules::accurate,
         std::nullopt},
        {"301 replies on one day", one(steadyChat(kShopC, day, std::vector<int64_t>(301, 1000))), Rules::accurate,
         Finding::Kind::runaway},
    };
    for (const Boundary& c : cases) {
        std::vector<ChatLog> chats;
        for (const ChatLog& chat : c.chats) chats.push_back(chat);
        const Analysis analysis(std::move(chats), testing::settingsWith(c.rules));
        const std::vector<Finding> found = weekFindings(analysis, kWeek, std::nullopt);
        if (c.expected) {
            ASSERT_EQ(found.size(), 1u) << c.name;
            EXPECT_EQ(found[0].kind, *c.expected) << c.name;
        } else {
            EXPECT_TRUE(found.empty()) << c.name << ": " << (found.empty() ? "" : found[0].title);
        }
    }
}

TEST(FindingBuilders, RunawayResetsAtTheFirstLimitReached) {
    // 301 replies a minute apart from 23:00: the day changes at reply 60, before the limit at reply 300.
    const Analysis analysis(one(steadyChat(kShopC, at("2026-03-12T23:00:00Z"), std::vector<int64_t>(301, 90000))),
                            testing::settingsWith(Rules::accurate));
    const FindingSettings settings;
    const auto chats = mainChats(analysis);
    const RestartModel restart = restartModel(analysis, settings.defaultRestart);
    // Context 90K, restart 90K (the chat's own tenth reply): nothing to save wherever the hand-off lies.
    EXPECT_EQ(restart("-home-ana-shop"), 90000);
    const auto f3 = findingRunaway(chats, restart, settings, FindingStyle::plain(), analysis, kWeek);
    ASSERT_TRUE(f3);
    EXPECT_EQ(f3->evidence[0].detail.substr(0, 24), "301 replies over 2 days ");
    EXPECT_EQ(f3->savingUSD, 0.0);

    // With a restart of 30K from elsewhere the saving counts the replies from the reset on: 60 replies on the first
    // day do not count, 241 do, each saving 60K at 0.2, less the fresh start.
    std::vector<ChatLog> withRestart = one(steadyChat(kShopC, at("2026-03-12T23:00:00Z"), std::vector<int64_t>(301, 90000)));
    withRestart.push_back(steadyChat("-home-ana-shop/44444444.jsonl", at("2026-03-01T08:00:00Z"),
                                     std::vector<int64_t>(10, 30000)));
    withRestart.push_back(steadyChat("-home-ana-blog/55555555.jsonl", at("2026-03-01T08:00:00Z"),
                                     std::vector<int64_t>(10, 30000)));
    const Analysis second(std::move(withRestart), testing::settingsWith(Rules::accurate));
    const RestartModel restart2 = restartModel(second, settings.defaultRestart);
    EXPECT_EQ(restart2("-home-ana-shop"), 60000);  // median of 90K and 30K
    const auto f3b = findingRunaway(mainChats(second), restart2, settings, FindingStyle::plain(), second, kWeek);
    ASSERT_TRUE(f3b);
    EXPECT_NEAR(*f3b->savingUSD, 241 * (30000 * 0.2 / 1e6) - (2000 * 20 + 60000 * 8) / 1e6, 1e-12);

    // A limit of 10 replies: the reset comes at reply 10, before the day changes. 301 x (90K x 0.2 + 10 x 20) / 1e6.
    FindingSettings tight;
    tight.runawayReplies = 10;
    const Analysis third(one(steadyChat(kShopC, at("2026-03-12T23:00:00Z"), std::vector<int64_t>(301, 90000))),
                         testing::settingsWith(Rules::accurate));
    const auto f3c = findingRunaway(mainChats(third), RestartModel({}, std::nullopt, 30000), tight,
                                    FindingStyle::plain(), third, kWeek);
    ASSERT_TRUE(f3c);
    EXPECT_NEAR(*f3c->savingUSD, 291 * (60000 * 0.2 / 1e6) - (2000 * 20 + 30000 * 8) / 1e6, 1e-12);
    EXPECT_EQ(f3c->detail, "Chats that ran over more than one day or past 10 replies cost $5.48.");
}

TEST(FindingBuilders, ChatsOutOfTimeOrderAreReadInTheirOwnOrder) {
    // A damaged chat whose replies are out of time order: the period's replies are taken in the chat's order,
    // whatever their times, and none outside the period is skipped or counted by mistake.
    std::vector<Reply> replies;
    replies.push_back(opus(at("2026-03-12T09:00:00Z"), 1000, 0, 0, 10));
    replies.push_back(opus(at("2026-03-20T09:00:00Z"), 1000, 0, 0, 10));  // after the week
    replies.push_back(opus(at("2026-03-11T09:00:00Z"), 1000, 0, 0, 10));  // a day before the first
    replies.push_back(opus(at("2026-03-13T09:00:00Z"), 1000, 0, 0, 10));  // a day after the first
    replies.push_back(opus(at("2026-03-12T10:00:00Z"), 1000, 0, 0, 10));
    const Analysis analysis(one(chatAt(kShopC, replies)), testing::settingsWith(Rules::accurate));
    ASSERT_FALSE(analysis.inTimeOrder(0));
    const auto f3 = findingRunaway(mainChats(analysis), RestartModel({}, std::nullopt, 30000), {},
                                   FindingStyle::plain(), analysis, kWeek);
    // First and last of the period list fall on the same day, so only the reply count could make a runaway.
    EXPECT_FALSE(f3);
    FindingSettings three;
    three.runawayReplies = 3;
    const auto byCount = findingRunaway(mainChats(analysis), RestartModel({}, std::nullopt, 1000), three,
                                        FindingStyle::plain(), analysis, kWeek);
    ASSERT_TRUE(byCount);
    EXPECT_EQ(byCount->evidence[0].detail, "4 replies over 1 day \u00B7 $0.00");
    EXPECT_EQ(byCount->evidence[0].t, at("2026-03-12T09:00:00Z"));
}

TEST(FindingBuilders, TrendChangeAtItsThreshold) {
    // Previous week: one typed message and $1 of output; this week one message and $1 x (1 + change).
    auto trendFor = [](int64_t outputNow, std::optional<double> threshold) -> std::optional<Finding> {
        std::vector<ChatLog> chats;
        ChatLog chat = steadyChat(kShopA, at("2026-03-05T08:00:00Z"), {0});
        chat.replies[0].output = 50000;
        chat.replies[0].outputLast = 50000;
        Reply now = opus(at("2026-03-12T08:00:00Z"), 0, 0, 0, outputNow);
        chat.replies.push_back(now);
        chat.typed = {typed("2026-03-05T07:59:00Z"), typed("2026-03-12T07:59:00Z")};
        chats.push_back(std::move(chat));
        const Analysis analysis(std::move(chats), testing::settingsWith(Rules::accurate));
        FindingSettings settings;
        if (threshold) {
            settings.trendChange = *threshold;
        } else {
            // Exactly the change the analysis measures.
            const double p = analysis.summary(kWeekBefore.window()).usd.total();
            const double c = analysis.summary(kWeek).usd.total();
            settings.trendChange = (c - p) / p;
        }
        return findingTrend(analysis, kWeek, kWeekBefore, settings, FindingStyle::plain());
    };
    EXPECT_FALSE(trendFor(54800, 0.1));  // +9.6 %
    EXPECT_FALSE(trendFor(45200, 0.1));  // -9.6 %
    ASSERT_TRUE(trendFor(55000, std::nullopt));
    EXPECT_EQ(trendFor(55000, std::nullopt)->title, "Cost per message up 10%");
    EXPECT_EQ(trendFor(45000, 0.1)->title, "Cost per message down 10%");
    EXPECT_EQ(trendFor(45000, 0.1)->tone, Finding::Tone::good);
    EXPECT_EQ(trendFor(45000, 0.1)->suggestion, "Keep it up: at last period's rate this period would have cost $0.10 more.");
    // No change at a threshold of 0 is good news; a free week against a paid one is a fall of 100 %.
    const auto flat = trendFor(50000, 0.0);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->title, "Cost per message down 0%");
    EXPECT_EQ(flat->tone, Finding::Tone::good);
    EXPECT_EQ(trendFor(0, 0.1)->title, "Cost per message down 100%");
}

TEST(FindingBuilders, TrendNeedsTypedMessagesAndAPricedWeekBefore) {
    std::vector<ChatLog> chats;
    ChatLog chat = steadyChat(kShopA, at("2026-03-12T08:00:00Z"), {1000});
    chat.typed = {typed("2026-03-05T07:59:00Z"), typed("2026-03-12T07:59:00Z")};
    chats.push_back(std::move(chat));
    const Analysis analysis(std::move(chats), testing::settingsWith(Rules::accurate));
    EXPECT_FALSE(findingTrend(analysis, kWeek, kWeekBefore, {}, FindingStyle::plain()));  // the week before cost $0
    EXPECT_FALSE(findingTrend(analysis, kWeek, PreviousRange{at("2026-02-01T00:00:00Z"), at("2026-02-08T00:00:00Z")},
                              {}, FindingStyle::plain()));
}

TEST(FindingBuilders, HandoffSavingAndFreshStart) {
    const Analysis analysis(one(steadyChat(kBlogB, at("2026-03-12T08:00:00Z"), {30000, 30000, 900000, 40000})),
                            testing::settingsWith(Rules::accurate));
    const PriceTable::Entry& opusEntry = analysis.settings().prices.entries[0];
    EXPECT_DOUBLE_EQ(freshStartCost(opusEntry, 30000, 2000), 0.28);
    // At or below the restart size nothing is saved, however big the later replies.
    EXPECT_EQ(handoffSaving(analysis, 0, 0, std::nullopt, 30000, 2000, {}), 0);
    EXPECT_EQ(handoffSaving(analysis, 0, 0, std::nullopt, 40000, 2000, {}), 0);
    // From reply 0 with a restart of 10K: an excess of 20K, saved on every reply (the last one only 30K above).
    EXPECT_NEAR(handoffSaving(analysis, 0, 0, std::nullopt, 10000, 2000, {}),
                4 * 20000 * 0.2 / 1e6 - (2000 * 20 + 10000 * 8) / 1e6, 1e-15);
    // An end, a period and a negative result.
    EXPECT_NEAR(handoffSaving(analysis, 0, 0, 2, 10000, 2000, {}), 2 * 0.004 - 0.12, 1e-15);
    EXPECT_NEAR(handoffSaving(analysis, 0, 0, std::nullopt, 10000, 2000, {at("2026-03-12T08:02:00Z"), std::nullopt}),
                2 * 0.004 - 0.12, 1e-15);
}

}  // namespace
}  // namespace plovik

namespace plovik {
namespace {

TEST(FindingBuilders, AnalysisQueriesTheBuildersUse) {
    std::vector<ChatLog> chats = weekChats();
    std::swap(chats[2].replies[1], chats[2].replies[3]);  // C out of time order
    chats[1].replies[4].model = "claude-unknown";        // one unpriced reply
    const Analysis analysis(std::move(chats), testing::settingsWith(Rules::accurate, {7200}));
    for (size_t c = 0; c < analysis.chats().size(); ++c) {
        const auto& replies = analysis.chats()[c].replies;
        for (size_t r = 0; r < replies.size(); ++r) {
            const auto cost = analysis.settings().prices.cost(replies[r]);
            EXPECT_EQ(analysis.replyCost(c, r), cost.value_or(CostBreakdown{}));
            EXPECT_EQ(analysis.replyUSD(c, r), cost ? cost->total() : 0.0);
            EXPECT_EQ(analysis.contexts(c)[r], replies[r].context);
        }
        EXPECT_EQ(analysis.firstReplyTime(c), replies.front().t);
        EXPECT_EQ(analysis.lastReplyTime(c), replies.back().t);
        for (const TimeWindow& window : {TimeWindow{}, kWeek, kWeekBefore.window(),
                                         TimeWindow{at("2026-03-12T10:05:00Z"), at("2026-03-12T10:07:00Z")},
                                         TimeWindow{at("2027-01-01T00:00:00Z"), std::nullopt}}) {
            const auto [begin, end] = analysis.replyRange(c, window);
            ASSERT_LE(begin, end);
            ASSERT_LE(end, replies.size());
            for (size_t r = 0; r < replies.size(); ++r) {
                const bool inside = r >= begin && r < end;
                if (window.contains(replies[r].t)) {
                    EXPECT_TRUE(inside) << c << " " << r;
                }
                if (analysis.inTimeOrder(c) && inside) {
                    EXPECT_TRUE(window.contains(replies[r].t)) << c << " " << r;
                }
            }
        }
    }
    EXPECT_TRUE(analysis.inTimeOrder(0));
    EXPECT_FALSE(analysis.inTimeOrder(2));
    EXPECT_EQ(analysis.maxContext(0), 150000);
}

}  // namespace
}  // namespace plovik

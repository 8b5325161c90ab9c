#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;

const TimeWindow kWeek{at("2026-03-10T00:00:00Z"), at("2026-03-17T00:00:00Z")};
const PreviousRange kWeekBefore{at("2026-03-03T00:00:00Z"), at("2026-03-10T00:00:00Z")};
const Instant kNow = at("2026-03-12T08:00:00Z");
const Instant kBefore = at("2026-03-05T08:00:00Z");

// Builds the chats of a test one after another, each in a file of its own.
struct Chats {
    std::vector<ChatLog> chats;

    // A chat of `replies` Opus replies a minute apart from `t`, each reading `start` tokens (Opus reads cost 0.2 a
    // million), with the given start load.
    Chats& add(const std::string& project, Instant t, int64_t start, int replies = 1,
               std::vector<StartupLoad::Part> parts = {}) {
        std::vector<Reply> list;
        for (int i = 0; i < replies; ++i) list.push_back(R(plusMinutes(t, i)).read(start));
        ChatLog chat = chatAt(fmt::format("{}/{:08}.jsonl", project, chats.size()), std::move(list));
        chat.startup.parts = std::move(parts);
        chats.push_back(std::move(chat));
        return *this;
    }
    Chats& add(const std::string& project, Instant t, const std::vector<int64_t>& starts, int replies = 1,
               const std::vector<StartupLoad::Part>& parts = {}) {
        for (size_t i = 0; i < starts.size(); ++i)
            add(project, plusMinutes(t, static_cast<double>(i) * 60), starts[i], replies, parts);
        return *this;
    }
};

std::optional<Finding> heavyStart(std::vector<ChatLog> chats, const FindingSettings& settings = {},
                                  const FindingStyle& style = FindingStyle::plain()) {
    const Analysis analysis(std::move(chats), testing::settingsWith(Analysis::Rules::accurate));
    return findingHeavyStart(mainChats(analysis), kWeekBefore, settings, style, analysis, kWeek);
}

// Token counts as plain integers, so that a median's last digit shows.
const FindingStyle kExact{[](double usd) { return fmt::format("${:.4f}", usd); },
                          [](int64_t tokens) { return fmt::format("{}", tokens); }};

StartupLoad::Part part(StartupLoad::Kind kind, std::string name, int64_t chars) {
    return {kind, std::move(name), chars};
}

TEST(HeavyStart, TwoProjectsWithTheirTextsAndRows) {
    using K = StartupLoad::Kind;
    Chats c;
    // blog: 20K before, 30K now (+50 %), two replies each; its instruction file grew by 40,000 characters (10K).
    c.add("-home-ana-blog", kBefore, {20000, 20000, 20000}, 1, {part(K::instructionFile, "/home/ana/blog/CLAUDE.md", 4000)});
    c.add("-home-ana-blog", kNow, {30000, 30000, 30000}, 2, {part(K::instructionFile, "/home/ana/blog/CLAUDE.md", 44000)});
    // shop: 10K before, 20K now (+100 %), ten replies each; an MCP server appeared, also 10K. A fourth earlier chat
    // began before the week and goes on in it: it is an earlier chat, and its replies in the week are not priced.
    c.add("-home-ana-shop", kBefore, {10000, 10000, 10000}, 1, {part(K::session, "", 4)});
    c.add("-home-ana-shop", at("2026-03-09T23:58:00Z"), 10000, 5);
    c.add("-home-ana-shop", kNow, {20000, 20000, 20000}, 10, {part(K::mcpTools, "github", 40000)});
    const auto f4 = heavyStart(std::move(c.chats));
    ASSERT_TRUE(f4);

    EXPECT_EQ(f4->kind, Finding::Kind::heavyStart);
    EXPECT_EQ(f4->tone, Finding::Tone::problem);
    EXPECT_EQ(f4->title, "Heavier starts in 2 projects");
    // Extra: blog 6 replies x 10K x 0.2 / 1e6 = $0.012, shop 30 replies x 10K x 0.2 / 1e6 = $0.06. Of the equal
    // growths the first project in key order (blog) names what grew.
    EXPECT_EQ(f4->detail, "New chats begin bigger than in the period before, and every reply re-reads that extra "
                          "weight: $0.07. Most of the growth: blog/CLAUDE.md in blog (+10K).");
    EXPECT_EQ(f4->suggestion, "Trim blog/CLAUDE.md: keep rules short and move rarely used detail into files Claude "
                              "opens only when needed. Would have saved about $0.07.");
    EXPECT_EQ(f4->action, "Trim blog/CLAUDE.md");
    ASSERT_TRUE(f4->savingUSD);
    EXPECT_NEAR(*f4->savingUSD, 0.072, 1e-12);
    EXPECT_EQ(f4->costUSD, *f4->savingUSD);
    EXPECT_FALSE(f4->rule);
    EXPECT_TRUE(f4->commands.empty());
    // Rows by extra cost, the shop first.
    ASSERT_EQ(f4->evidence.size(), 2u);
    EXPECT_EQ(f4->evidence[0].id, "-home-ana-shop");
    EXPECT_EQ(f4->evidence[0].detail,
              "starts at 20K, was 10K (+100%) \u00B7 3 chats \u00B7 extra $0.06 \u00B7 mostly MCP tools (github) (+10K)");
    EXPECT_NEAR(*f4->evidence[0].usd, 0.06, 1e-12);
    EXPECT_EQ(f4->evidence[1], (Evidence{std::nullopt, "-home-ana-blog", "blog", std::nullopt,
                                         "starts at 30K, was 20K (+50%) \u00B7 3 chats \u00B7 extra $0.01 \u00B7 mostly "
                                         "blog/CLAUDE.md (+10K)",
                                         f4->evidence[1].usd, "-home-ana-blog"}));
    EXPECT_NEAR(*f4->evidence[1].usd, 0.012, 1e-12);
}

TEST(HeavyStart, ActionsByWhatGrewAndTheUnknownStart) {
    using K = StartupLoad::Kind;
    struct Case {
        std::vector<StartupLoad::Part> now;  // the earlier chats show a 4-character session part
        std::string action;
        std::string detailEnd;
        std::string suggestionStart;
    };
    const std::vector<Case> cases = {
        {{part(K::mcpInstructions, "db", 4000)}, "Switch off unused MCP servers in shop",
         "Most of the growth: MCP instructions (db) in shop (+1K).",
         "Switch off MCP servers you don't use in this project."},
        {{part(K::agents, "", 400)}, "Switch off unused skills and agents in shop",
         "Most of the growth: agent list in shop (+100).", "Switch off skills, plugins and agents you don't use"},
        {{part(K::memoryIndex, "MEMORY.md", 400)}, "Trim memory index", "Most of the growth: memory index in shop (+100).",
         "Trim memory index: keep rules short"},
        {{part(K::systemPrompt, "", 400)}, "Trim CLAUDE.md and memory in shop",
         "Most of the growth: system prompt in shop (+100).", "This part comes with Claude Code itself"},
        // Nothing grew (the session part shrank): no growth record, so the texts say so.
        {{part(K::session, "", 0)}, "Trim CLAUDE.md and memory in shop",
         "What grew is UNKNOWN: these chats don't show what's inside their start.",
         "Trim CLAUDE.md and memory files in shop: keep rules short and move rarely used detail into files Claude "
         "opens only when needed. Would have saved about $0.00."},
        // No start parts at all.
        {{}, "Trim CLAUDE.md and memory in shop",
         "What grew is UNKNOWN: these chats don't show what's inside their start.",
         "Trim CLAUDE.md and memory files in shop"},
    };
    for (const Case& k : cases) {
        Chats c;
        c.add("-home-ana-shop", kBefore, {10000, 10000, 10000}, 1, {part(K::session, "", 4)});
        c.add("-home-ana-shop", kNow, {12001, 12001, 12001}, 1, k.now);
        const auto f4 = heavyStart(std::move(c.chats));
        ASSERT_TRUE(f4) << k.action;
        EXPECT_EQ(f4->title, "Heavier start in shop");
        EXPECT_EQ(f4->action, k.action);
        EXPECT_TRUE(f4->detail.ends_with(k.detailEnd)) << f4->detail;
        EXPECT_TRUE(f4->suggestion.starts_with(k.suggestionStart)) << f4->suggestion;
        EXPECT_TRUE(f4->suggestion.ends_with(" Would have saved about $0.00.")) << f4->suggestion;
    }
}

TEST(HeavyStart, ThresholdsCountsAndMedians) {
    struct Case {
        std::string name;
        std::vector<int64_t> before;
        std::vector<int64_t> now;
        FindingSettings settings;
        std::optional<std::string> detailStart;  // the row's figures, or no finding
    };
    FindingSettings two;
    two.heavyStartMinChats = 2;
    two.heavyStartRise = 0;
    FindingSettings none;
    none.heavyStartMinChats = 0;  // taken as 1
    const std::vector<Case> cases = {
        {"a rise of exactly 0.2", {10000, 10000, 10000}, {12000, 12000, 12000}, {}, std::nullopt},
        {"a rise just past 0.2", {10000, 10000, 10000}, {12001, 12001, 12001}, {}, "starts at 12001, was 10000 (+20%)"},
        {"medians of odd counts", {9000, 10000, 50000}, {1000, 13000, 90000}, {}, "starts at 13000, was 10000 (+30%)"},
        {"an even count takes the integer mean", {1000, 1000}, {1001, 1002}, two, "starts at 1001, was 1000 (+0%)"},
        {"two chats now", {10000, 10000, 10000}, {90000, 90000}, {}, std::nullopt},
        {"two chats before", {10000, 10000}, {90000, 90000, 90000}, {}, std::nullopt},
        {"an earlier median of 0", {0, 0, 0}, {90000, 90000, 90000}, {}, std::nullopt},
        {"a minimum of 0 still needs a chat before", {}, {90000}, none, std::nullopt},
        {"a minimum of 0 taken as 1", {10000}, {90000}, none, "starts at 90000, was 10000 (+800%)"},
    };
    for (const Case& k : cases) {
        Chats c;
        c.add("-home-ana-shop", kBefore, k.before);
        c.add("-home-ana-shop", kNow, k.now);
        // Chats whose first reply lies in neither period: counted, they would make every project examined.
        c.add("-home-ana-shop", at("2026-02-01T08:00:00Z"), {1, 1, 1});
        c.add("-home-ana-shop", at("2026-03-20T08:00:00Z"), {999999, 999999, 999999});
        const auto f4 = heavyStart(std::move(c.chats), k.settings, kExact);
        if (!k.detailStart) {
            EXPECT_FALSE(f4) << k.name;
            continue;
        }
        ASSERT_TRUE(f4) << k.name;
        ASSERT_EQ(f4->evidence.size(), 1u) << k.name;
        EXPECT_TRUE(f4->evidence[0].detail.starts_with(*k.detailStart + " \u00B7 ")) << k.name << ": "
                                                                                      << f4->evidence[0].detail;
    }
}

TEST(HeavyStart, PricesInPeriodRepliesAtTheTieredCacheReadRate) {
    // Haiku 5.5 reads at 0.01 a million, five times that above 100K; fast mode doubles nothing here.
    std::vector<ChatLog> chats;
    for (int i = 0; i < 3; ++i)
        chats.push_back(chatAt(fmt::format("-home-ana-shop/b{}.jsonl", i),
                               {R(plusMinutes(kBefore, i), "claude-haiku-5-5").read(50000)}));
    for (int i = 0; i < 3; ++i)
        chats.push_back(chatAt(fmt::format("-home-ana-shop/n{}.jsonl", i),
                               {R(plusMinutes(kNow, i), "claude-haiku-5-5").read(70000),
                                R(plusMinutes(kNow, i + 1), "claude-haiku-5-5").read(120000).speed("fast"),
                                R(plusMinutes(kNow, i + 2), "some-other-model").read(120000)}));
    const auto f4 = heavyStart(std::move(chats));
    ASSERT_TRUE(f4);
    // 3 x 20K x (0.01 + 0.05) / 1e6; the unpriced replies add nothing.
    EXPECT_NEAR(f4->costUSD, 3 * 20000 * (0.01 + 0.05) / 1e6, 1e-15);
}

}  // namespace
}  // namespace plovik

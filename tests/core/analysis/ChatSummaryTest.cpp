#include "core/analysis/ChatSummary.h"

#include "core/analysis/Analysis.h"
#include "core/common/Text.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;
using Rules = Analysis::Rules;

const Instant kT0 = at("2026-03-02T10:00:00Z");
constexpr auto kOpen = std::nullopt;

Instant minute(double m) {
    return plusMinutes(kT0, m);
}

// A table where "m-ten" has an output ratio of 10, so that the ratio of each rule set shows.
Analysis::Settings tenTimesOutput(Rules rules) {
    Analysis::Settings settings = testing::settingsWith(rules);
    settings.prices.entries = {{"m-ten", "Ten", {2, 20, 0.2, 2.5, 4}, std::nullopt, std::nullopt}};
    return settings;
}

std::vector<ChatSummary> summariesOf(std::vector<ChatLog> chats, std::optional<Instant> from = kOpen,
                                     std::optional<Instant> to = kOpen, Rules rules = Rules::accurate) {
    return Analysis(std::move(chats), testing::settingsWith(rules)).chatSummaries({from, to});
}

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(ChatSummary, Titles) {
    const std::string e = "e\u0301";  // one character of two scalars
    // Words of four characters and a space: 69 characters end in a space, which the cut strips.
    const std::string seventy = repeat(e + e + e + e + " ", 13) + e + e + e + " " + e;
    const std::string seventyOne = repeat(e + e + e + e + " ", 13) + e + e + e + " " + e + e;
    const std::string cutEndsInWideSpace = repeat("abcd\u3000", 13) + "abc\u3000" + repeat("y", 10);
    struct Case {
        std::optional<std::string> prompt;
        std::vector<std::string> files;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"fix the login page", {"src/login.js"}, "fix the login page"},
        {"fix login", {"src/login.js", "README.md"}, "login, README"},
        {"fix login", {}, "fix login"},
        {std::nullopt, {}, "chat-1"},
        {std::nullopt, {"a/b.txt"}, "b"},
        {"  two   words  ", {"x.md"}, "x"},                // runs of spaces make no words
        {"one\ttwo\tthree\tfour", {"notes.md"}, "notes"},  // a tab does not split words
        {"one\ttwo\tthree\tfour", {}, "one\ttwo\tthree\tfour"},
        {seventy, {}, seventy},
        {seventyOne, {}, repeat(e + e + e + e + " ", 13) + e + e + e + "\u2026"},
        {cutEndsInWideSpace, {}, repeat("abcd\u3000", 13) + "abc\u2026"},
        {"\t  a b c d " + repeat("z", 70), {}, "a b c d " + repeat("z", 58) + "\u2026"},
        {"a b c\nd " + repeat("z", 70), {"f.txt"}, "a b c\nd " + repeat("z", 61) + "\u2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatSummary::title(c.prompt, c.files, "chat-1"), c.expected) << c.prompt.value_or("(none)");
    }
    // A cut ending in a line break keeps it: only horizontal space is stripped.
    const std::string breakAtCut = "a b c d" + repeat("z", 61) + "\n" + repeat("z", 5);
    EXPECT_EQ(ChatSummary::title(breakAtCut, {}, "x"), "a b c d" + repeat("z", 61) + "\n\u2026");
}

// Characters that stand alone are counted without a break iterator; every other kind must still be cut exactly where
// the break iterator cuts, wherever it sits around the 69th and 70th character and whatever follows it.
TEST(ChatSummary, TitleCutsWhereTheBreakIteratorDoes) {
    const std::vector<std::string> pieces = {
        "\u00E9",                          // precomposed: one scalar
        "e\u0301",                         // a combining mark joins the character before
        "\u4E2D\u6587",                    // CJK
        "\u0416",                          // Cyrillic
        "\r\n",                            // one character of two scalars
        "\r",                              // alone, and before a letter
        "\n",                              // a line break (not stripped at the cut)
        "\u00AD",                          // a control in the break rules
        "\U0001F600",                      // an emoji
        "\U0001F44D\U0001F3FD",            // with a skin tone
        "\U0001F468\u200D\U0001F469\u200D\U0001F467",  // joined by zero-width joiners
        "\u200D",                          // a joiner alone
        "\U0001F1EB\U0001F1F7",            // a flag: a pair of regional indicators
        "\U0001F1EB\U0001F1F7\U0001F1E9",  // and one left over
        "\u1100\u1161\u11A8",              // Hangul jamo
        "\uAC00\u11A8",                    // a Hangul syllable and a trailing jamo
        "\u0915\u094D\u0937",              // a Devanagari conjunct
        "\u0E01\u0E33",                    // Thai with a spacing mark
        "\u0600\u0661",                    // a prepended sign
        "\uFE0F",                          // a variation selector alone
        "\xFF",                            // not UTF-8
        "\xE2\x82",                        // a sequence cut short
    };
    // The rule as written, every character found by the break iterator.
    auto plain = [](const std::string& prompt) {
        if (Text::prefixGraphemes(prompt, 70).size() == prompt.size()) return prompt;
        return std::string(Text::prefixGraphemes(prompt, 69)) + "\u2026";
    };
    for (const std::string& piece : pieces) {
        for (int before = 54; before <= 64; ++before) {
            for (const int after : {0, 1, 2, 5}) {
                const std::string prompt = "a b c d " + repeat("x", before) + piece + repeat("x", after);
                EXPECT_EQ(ChatSummary::title(prompt, {}, "-"), plain(prompt)) << before << " " << after << " " << piece;
            }
        }
        for (const int times : {35, 69, 70, 71, 80}) {
            const std::string prompt = "a b c d " + repeat(piece, times);
            EXPECT_EQ(ChatSummary::title(prompt, {}, "-"), plain(prompt)) << times << " " << piece;
        }
    }
}

TEST(ChatSummary, EditedFilesName) {
    struct Case {
        std::vector<std::string> paths;
        int64_t max;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{}, 3, std::nullopt},
        {{"src/a.js", "b.py", "/x/y/c"}, 3, "a, b, c"},
        {{"a", "b", "c", "d", "e"}, 3, "a, b, c +2 more"},
        {{"a", "b"}, 6, "a, b"},
        {{"a", "b", "c"}, 0, " +3 more"},
        {{"one/a.js", "two/a.ts", "a"}, 3, "a"},               // equal stems are one name
        {{"caf\u00e9.txt", "cafe\u0301.md"}, 3, "caf\u00e9"},  // canonically equal names too
        {{"/home/me/.bashrc", "notes.", "src/lib/", "pkg.tar.gz"}, 6, ".bashrc, notes, lib, pkg.tar"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChatName::fromEditedFiles(c.paths, c.max), c.expected) << c.expected.value_or("(none)");
    }
}

TEST(ChatSummary, ProjectDisplayName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-Users-me-Projects-shop-api", "shop-api"},
        {"-Users-me-Developer-tools", "tools"},
        {"-Users-me-Documents-src-lib", "src-lib"},  // the earlier marker in the list wins
        {"-Users-me-Projects-", "Projects"},
        {"-Users-me-Projects-a-Projects-b", "b"},
        {"-Users-me-Projects-a-Projects-", "Projects"},  // an empty rest is not retried at the earlier occurrence
        {"-Users-me-projects-web", "web"},               // markers match case-sensitively
        {"-home-user-shop", "shop"},
        {"-home-user-src-app-code-", "app-code-"},
        {"", ""},
        {"---", "---"},
        {"(folder)", "(folder)"},
    };
    for (const auto& [project, expected] : cases) EXPECT_EQ(ProjectName::displayName(project), expected) << project;
}

TEST(ChatSummary, MostUsedModel) {
    EXPECT_EQ(mostUsedModel({}), std::nullopt);
    EXPECT_EQ(mostUsedModel({{"b", 2}, {"a", 2}}), "a");
    EXPECT_EQ(mostUsedModel({{"b", 3}, {"a", 2}, {"c", 3}}), "b");
    EXPECT_EQ(mostUsedModel({{"?", 1}}), "?");
}

TEST(ChatSummary, RangeBounds) {
    const std::vector<ChatLog> chats = {chatAt("-p/a.jsonl", {R(minute(0)).input(1), R(minute(120)).input(2)})};
    // Replies out of time order are found by their time as well.
    const std::vector<ChatLog> shuffled = {
        chatAt("-p/a.jsonl", {R(minute(120)).input(2), R(minute(0)).input(1), R(minute(60)).input(4)})};
    struct Case {
        const std::vector<ChatLog>* chats;
        std::optional<Instant> from, to;
        int64_t replies;  // 0: no summary
        Instant first, last;
    };
    const std::vector<Case> cases = {
        {&chats, minute(60), kOpen, 1, minute(120), minute(120)},
        {&chats, minute(180), kOpen, 0, {}, {}},
        {&chats, minute(0), minute(120), 1, minute(0), minute(0)},  // from counts, to does not
        {&chats, kOpen, kOpen, 2, minute(0), minute(120)},
        {&shuffled, minute(30), minute(120), 1, minute(60), minute(60)},
        {&shuffled, minute(0), kOpen, 3, minute(120), minute(60)},  // first and last in stored order
    };
    for (const Case& c : cases) {
        const auto rows = summariesOf(*c.chats, c.from, c.to);
        if (c.replies == 0) {
            EXPECT_TRUE(rows.empty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].replies, c.replies);
        EXPECT_EQ(rows[0].first, c.first);
        EXPECT_EQ(rows[0].last, c.last);
    }
}

TEST(ChatSummary, NumbersOfOneChat) {
    ChatLog chat = chatAt("-p/a.jsonl", {R(minute(0), "m-ten").input(10).write(100, 40).read(0).output(7),
                                         R(minute(1), "other").input(20).read(100).output(3),
                                         R(minute(2), "m-ten").input(5).read(30).output(1)});
    chat.typed = {{minute(0), 4}, {minute(1), 0}, {std::nullopt, 9}, {minute(5), 2}};
    chat.firstPrompt = "hello";
    chat.editedFiles = {"x.md"};
    for (const Rules rules : {Rules::accurate, Rules::reference}) {
        const Analysis analysis({chat}, tenTimesOutput(rules));
        const auto s = analysis.chatSummary(analysis.chats()[0], {minute(0), minute(3)});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->id, "-p/a.jsonl");
        EXPECT_EQ(s->project, "-p");
        EXPECT_EQ(s->replies, 3);
        EXPECT_EQ(s->typedMessages, 1);
        EXPECT_EQ(s->firstContext, 110);
        EXPECT_EQ(s->medianContext, 110);
        EXPECT_EQ(s->maxContext, 120);
        EXPECT_EQ(s->totalTokens, 117 + 123 + 36);
        EXPECT_EQ(s->growth, (std::vector<int64_t>{110, 120, 35}));
        EXPECT_EQ(s->model, "m-ten");
        EXPECT_EQ(s->modelSwitches, 2);
        EXPECT_EQ(s->unpricedReplies, 1);
        const double r = rules == Rules::accurate ? 10.0 : 5.0;
        // The unpriced reply's output always weighs 5.
        const double units = (r * 7 + ((1.25 * 60 + (2 * 40.0 + 0.0)) + 10)) + (5.0 * 3 + ((0.0 + (0.0 + 10.0)) + 20)) +
                             (r * 1 + ((0.0 + (0.0 + 0.1 * 30)) + 5));
        EXPECT_DOUBLE_EQ(s->costUnits, units);
        const double usd = (10 * 2 + 60 * 2.5 + 40 * 4 + 7 * 20) / 1e6 + (5 * 2 + 30 * 0.2 + 1 * 20) / 1e6;
        ASSERT_TRUE(s->usd);
        EXPECT_NEAR(*s->usd, usd, 1e-15);
        EXPECT_EQ(s->usdWithHelpers(), s->usd);
        EXPECT_EQ(s->title(), "x");  // a one-word prompt gives way to the edited files
        EXPECT_EQ(s->editedName(), "x");
    }
}

TEST(ChatSummary, UnpricedChatHasNoDollars) {
    const Analysis analysis({chatAt("-p/a.jsonl", {R(minute(0), std::nullopt).output(2)})},
                            tenTimesOutput(Rules::accurate));
    const auto s = analysis.chatSummary(analysis.chats()[0]);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->usd, std::nullopt);
    EXPECT_EQ(s->usdWithHelpers(), std::nullopt);
    EXPECT_EQ(s->unpricedReplies, 1);
    EXPECT_DOUBLE_EQ(s->costUnits, 10.0);
    EXPECT_EQ(s->model, "?");
    EXPECT_EQ(analysis.chatSummary(chatAt("-p/empty.jsonl")), std::nullopt);
}

TEST(ChatSummary, Comebacks) {
    // 61 minutes after a large chat the cache has expired and the context shrank: a compaction as well.
    const std::vector<ChatLog> chats = {chatAt("-p/a.jsonl", {R(minute(0)).write(1000), R(minute(30)).read(1000),
                                                              R(minute(91)).write(500), R(minute(151)).write(900)})};
    struct Case {
        Rules rules;
        int64_t count, tokens;
    };
    // Reference: gaps above 60 minutes (the 61-minute one, though a compaction). Accurate: re-saves after expiry
    // only (the compaction's re-save has its own cause).
    for (const Case& c : {Case{Rules::reference, 1, 500}, Case{Rules::accurate, 1, 900}}) {
        const auto rows = summariesOf(chats, kOpen, kOpen, c.rules);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].comebacks.count, c.count) << toRaw(c.rules);
        EXPECT_EQ(rows[0].comebacks.tokens, c.tokens) << toRaw(c.rules);
        EXPECT_GT(rows[0].comebacks.usd, 0.0);
    }
}

TEST(ChatSummary, ModelSwitchesLeaveOutSyntheticReplies) {
    using Models = std::vector<std::optional<std::string>>;
    const std::vector<std::pair<Models, int64_t>> cases = {
        {{"A", "<synthetic>", "B", "B"}, 1},
        {{"A", std::nullopt, "A"}, 2},
        {{std::nullopt, std::nullopt}, 0},
        {{"<synthetic>", "A", "<synthetic>", "A"}, 0},
    };
    for (const auto& [models, switches] : cases) {
        std::vector<Reply> replies;
        for (size_t i = 0; i < models.size(); ++i) replies.push_back(R(minute(static_cast<double>(i)), models[i]));
        const auto rows = summariesOf({chatAt("-p/a.jsonl", replies)});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].modelSwitches, switches) << models.size();
    }
    const auto rows = summariesOf(
        {chatAt("-p/a.jsonl", {R(minute(0), "B"), R(minute(1), "A"), R(minute(2), "A"), R(minute(3), "B")})});
    EXPECT_EQ(rows[0].model, "A");
}

TEST(ChatSummary, GrowthHasAtMostSixtyPoints) {
    for (const auto& [n, points] : std::vector<std::pair<int, size_t>>{{1, 1}, {60, 60}, {61, 31}, {600, 60}}) {
        std::vector<Reply> replies;
        for (int i = 0; i < n; ++i) replies.push_back(R(minute(i)).input(i + 1));
        const auto rows = summariesOf({chatAt("-p/a.jsonl", replies)});
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_EQ(rows[0].growth.size(), points) << n;
        EXPECT_EQ(rows[0].growth.back(), n);
        if (n == 61) {
            EXPECT_EQ(rows[0].growth.front(), 2);  // the larger of the first two
        }
    }
}

TEST(ChatSummary, HelpersCountIntoTheirParentInTheSameProject) {
    const std::vector<ChatLog> chats = {
        chatAt("-x/pppppppp.jsonl", {R(minute(0)).input(10)}),
        chatAt("-x/pppppppp/subagents/agent-1.jsonl", {R(minute(1)).input(1000).output(10)}),
        chatAt("-x/pppppppp/subagents/agent-2.jsonl", {R(minute(2), "unpriced").input(50)}),
        chatAt("-x/pppppppp/subagents/agent-late.jsonl", {R(minute(500)).input(70)}),
        chatAt("-y/pppppppp.jsonl", {R(minute(0)).input(20)}),
        chatAt("-z/q/subagents/agent-3.jsonl", {R(minute(0)).input(5)}),  // its parent has no row
    };
    const auto rows = summariesOf(chats, kOpen, minute(100));
    ASSERT_EQ(rows.size(), 5u);
    auto row = [&](std::string_view id) {
        return *std::find_if(rows.begin(), rows.end(), [&](const ChatSummary& s) { return s.id == id; });
    };
    const ChatSummary priced = row("-x/pppppppp/subagents/agent-1.jsonl");
    EXPECT_EQ(row("-x/pppppppp.jsonl").helpers, 2);
    EXPECT_EQ(row("-x/pppppppp.jsonl").helperUSD, *priced.usd);
    EXPECT_EQ(row("-x/pppppppp.jsonl").usdWithHelpers(), *row("-x/pppppppp.jsonl").usd + *priced.usd);
    EXPECT_EQ(row("-y/pppppppp.jsonl").helpers, 0);
    EXPECT_EQ(row("-y/pppppppp.jsonl").helperUSD, 0.0);
    EXPECT_EQ(priced.helpers, 0);
    EXPECT_EQ(row("-z/q/subagents/agent-3.jsonl").helpers, 0);

    // Without the parent in the range nothing is counted anywhere.
    for (const ChatSummary& s : summariesOf(chats, minute(1), minute(100))) EXPECT_EQ(s.helpers, 0) << s.id;
}

TEST(ChatSummary, LargestFirstEqualTokensInChatOrder) {
    const auto rows =
        summariesOf({chatAt("-p/a.jsonl", {R(minute(0)).input(5)}), chatAt("-p/b.jsonl", {R(minute(0)).input(9)}),
                     chatAt("-p/c.jsonl", {R(minute(0)).input(5)})});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].id, "-p/b.jsonl");
    EXPECT_EQ(rows[1].id, "-p/a.jsonl");
    EXPECT_EQ(rows[2].id, "-p/c.jsonl");
}

TEST(ChatSummary, TokenSumsSaturate) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const auto rows = summariesOf({chatAt(
        "-p/a.jsonl", {R(minute(0)).read(kMax / 2).output(kMax / 2), R(minute(1)).read(kMax / 2).write(kMax / 2)})});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].totalTokens, kMax);
}

}  // namespace
}  // namespace plovik

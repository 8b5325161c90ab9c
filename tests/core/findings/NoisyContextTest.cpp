/*
 * Tests the finding that flags chats whose context is mostly tool output and automatic add-ons.
 * Each test builds chats with contentChat, runs them through an Analysis under the accurate rules,
 * and asks findingNoisyContext for the week in kWeek. It then checks the finding's title, detail,
 * suggestion, action, saving, evidence rows, summed command rows and CLAUDE.md rule text.
 * RuleTexts calls noisyContextRule directly with hand-built command rows, covering how a leading
 * tool picks the rule's heading and which command lines are kept.
 */
#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::plusMinutes;
using testing::R;

// The period handed to the finding; a chat whose replies all fall outside it, such as one on
// 2026-03-20, yields no row even with the reply minimum set to 0.
const TimeWindow kWeek{at("2026-03-10T00:00:00Z"), at("2026-03-17T00:00:00Z")};
// Expected rule fragments. kBase follows every heading; the command-output heading adds kRunLine;
// kHelperLine closes the rule only when no tool leads.
const std::string kBase = "Tool output stays in the chat and is re-read on every later reply, so keep it short.";
const std::string kRunLine =
    "- Run builds and tests quietly and show only failures (`2>&1 | grep -E \"error|fail\" | tail -30`).";
const std::string kHelperLine = "- Hand broad searches and long runs to a helper agent, which returns only a summary.";

// A chat of `replies` Opus replies a minute apart from `t`, each reading 100K ($0.02), with its content and commands.
ChatLog contentChat(std::string file, Instant t, int replies, std::map<std::string, int64_t> composition,
                    std::map<std::string, CommandStat> commands = {}) {
    std::vector<Reply> list;
    // Every reply reads 100K on the default model, so a chat of 20 replies costs 20 x $0.02 =
    // $0.40.
    for (int i = 0; i < replies; ++i) list.push_back(R(plusMinutes(t, i)).read(100000));
    ChatLog chat = chatAt(std::move(file), std::move(list));
    // Plain keys make up the share's total. The "tool:" keys only break tool_output down by tool,
    // as WhichChatsAreNoisy shows.
    chat.composition = std::move(composition);
    chat.commands = std::move(commands);
    return chat;
}

// Uses the main chats of an accurate-rules Analysis and the plain style; an empty optional means
// no chat qualified.
std::optional<Finding> noisy(std::vector<ChatLog> chats, const FindingSettings& settings = {}) {
    const Analysis analysis(std::move(chats), testing::settingsWith(Analysis::Rules::accurate));
    return findingNoisyContext(mainChats(analysis), settings, FindingStyle::plain(), analysis, kWeek);
}

TEST(NoisyContext, TwoNoisyChatsWithTheirCommandsAndRule) {
    std::vector<ChatLog> chats;
    // Shop: 70 % noise, mostly from the shell; 19 priced replies and one the price table does not know.
    ChatLog a = contentChat("-home-ana-shop/a.jsonl", at("2026-03-11T08:00:00Z"), 19,
                            {{"tool_output", 600}, {"auto_attachments", 100}, {"user_text", 300}, {"tool:Bash", 500},
                             {"tool:Read", 100}},
                            {{"npm test", {5000, 4, 0}}, {"git status", {4000, 10, 0}}, {"ls", {3000, 5, 5}}});
    // An unpriced reply lifts chat a to 20 replies, which meets the default minimum, while its
    // cost stays at 19 x $0.02 = $0.38.
    a.replies.push_back(R(at("2026-03-11T09:00:00Z"), "some-other-model").read(100000));
    // The first prompt becomes the chat's evidence name.
    a.firstPrompt = "Fix the flaky checkout tests now";
    chats.push_back(std::move(a));
    // Blog: 80 % tool output, mostly files read whole.
    ChatLog b = contentChat("-home-ana-blog/b.jsonl", at("2026-03-12T08:00:00Z"), 30,
                            {{"tool_output", 800}, {"text", 200}, {"tool:Read", 800}},
                            {{"pytest", {20000, 10, 9}}, {"cat", {0, 3, 0}}});
    b.firstPrompt = "Write the launch post draft";
    chats.push_back(std::move(b));
    // Exactly half: not noisy, and its commands count nowhere.
    chats.push_back(contentChat("-home-ana-shop/c.jsonl", at("2026-03-13T08:00:00Z"), 20,
                                {{"tool_output", 500}, {"text", 500}}, {{"make", {99999, 1, 0}}}));
    // Chat a: (600 tool output + 100 add-ons) / 1000 = 70%. Chat b: 800 / 1000 = 80%. Chat c: 500
    // / 1000 is not over half.
    const auto f5 = noisy(std::move(chats));
    ASSERT_TRUE(f5);

    EXPECT_EQ(f5->kind, Finding::Kind::noisyContext);
    EXPECT_EQ(f5->tone, Finding::Tone::problem);
    EXPECT_EQ(f5->title, "2 chats are mostly tool output");
    // 19 x $0.02 + 30 x $0.02.
    EXPECT_EQ(f5->detail, "Over half of these chats is tool output and automatic add-ons, which is re-read on every "
                          "later reply. These chats cost $0.98.");
    // Saving: $0.38 x 0.6 x 0.5 + $0.60 x 0.8 x 0.5. The two tools lead one chat each: Bash sorts first.
    EXPECT_EQ(f5->suggestion, "Most of it is command output. Run builds and tests quietly and show only failures. Make "
                              "it stick: paste the rule into ~/.claude/CLAUDE.md (all projects), so you don't have to "
                              "ask each time. With tool output 50% shorter these chats would have cost about $0.35 "
                              "less.");
    // The quiet-output action follows from Bash sorting ahead of Read when each leads one chat.
    EXPECT_EQ(f5->action, "Add a quiet-output rule to CLAUDE.md");
    ASSERT_TRUE(f5->savingUSD);
    // Only the tool_output part counts toward the saving, 0.6 for a rather than its 70%. With the
    // default cut of half this gives 0.114 + 0.24 = 0.354, shown as "about $0.35".
    EXPECT_NEAR(*f5->savingUSD, 0.38 * 0.6 * 0.5 + 0.6 * 0.8 * 0.5, 1e-12);
    EXPECT_NEAR(f5->costUSD, 0.98, 1e-12);

    // Chat b's row comes first; it has both the higher share and the higher cost.
    ASSERT_EQ(f5->evidence.size(), 2u);
    // Chat b's row names no commands after Read, though b ran pytest and cat.
    EXPECT_EQ(f5->evidence[0].detail, "80% tool output and add-ons \u00B7 most from Read \u00B7 $0.60");
    EXPECT_EQ(f5->evidence[0].name, "Write the launch post draft");
    // The row names the chat's first two commands by characters, of equal ones by name.
    EXPECT_EQ(f5->evidence[1], (Evidence{"-home-ana-shop/a.jsonl", "-home-ana-shop", "Fix the flaky checkout tests now",
                                         at("2026-03-11T08:00:00Z"),
                                         "70% tool output and add-ons \u00B7 most from Bash: npm test, git status \u00B7 "
                                         "$0.38",
                                         f5->evidence[1].usd, "-home-ana-shop/a.jsonl"}));
    // usd is an optional compared by copying it into the expected row, so its value is checked
    // here on its own.
    EXPECT_NEAR(*f5->evidence[1].usd, 0.38, 1e-12);

    // Summed over the noisy chats, by characters; the command without output is not listed.
    const std::vector<CommandUse> rows = {
        {"pytest", 20000, 10, 9, "add `-q`, and `--tb=short` for failures"},
        {"npm test", 5000, 4, 0, "add `--silent`, or pipe through `2>&1 | tail -30`"},
        {"git status", 4000, 10, 0, "use `git status --short`"},
        {"ls", 3000, 5, 5, "pipe through `| head -50`"},
    };
    // Rows hold name, characters, runs, trimmed runs and fix, and are sorted by characters. Chat
    // c's make is left out because c is not noisy, and cat because it printed nothing.
    EXPECT_EQ(f5->commands, rows);
    // pytest is nine in ten trimmed already and ls under a tenth of the output: neither gets a line.
    EXPECT_EQ(f5->rule, "## Command output\n" + kBase + "\n" + kRunLine +
                            "\n- `npm test`: add `--silent`, or pipe through `2>&1 | tail -30`."
                            "\n- `git status`: use `git status --short`.");
}

TEST(NoisyContext, WhichChatsAreNoisy) {
    struct Case {
        std::string name;
        std::map<std::string, int64_t> composition;
        int replies;
        // Per the table, 501 of 1000 prints as 50%. A chat with 19 replies falls below the default
        // minimum, and one whose composition has only "tool:" keys has no share at all. Tools with
        // equal counts are ordered by name.
        std::optional<std::string> detail;  // of the one row, or no finding
    };
    const std::vector<Case> cases = {
        {"exactly half", {{"tool_output", 500}, {"text", 500}}, 20, std::nullopt},
        {"just over half", {{"tool_output", 501}, {"text", 499}}, 20, "50% tool output and add-ons \u00B7 $0.40"},
        {"one reply short", {{"tool_output", 900}, {"text", 100}}, 19, std::nullopt},
        {"nothing measured", {{"tool:Bash", 900}}, 20, std::nullopt},
        {"tool entries break tool output down, not add to it",
         {{"tool_output", 600}, {"text", 400}, {"tool:Bash", 600}},
         20,
         "60% tool output and add-ons \u00B7 most from Bash \u00B7 $0.40"},
        {"equal tools: the first by name", {{"tool_output", 600}, {"text", 400}, {"tool:Read", 300}, {"tool:Grep", 300}},
         20, "60% tool output and add-ons \u00B7 most from Grep \u00B7 $0.40"},
    };
    for (const Case& k : cases) {
        std::vector<ChatLog> chats;
        chats.push_back(contentChat("-home-ana-shop/a.jsonl", at("2026-03-11T08:00:00Z"), k.replies, k.composition));
        const auto f5 = noisy(std::move(chats));
        // A case without a detail expects no finding at all.
        if (!k.detail) {
            EXPECT_FALSE(f5) << k.name;
            continue;
        }
        ASSERT_TRUE(f5) << k.name;
        ASSERT_EQ(f5->evidence.size(), 1u);
        EXPECT_EQ(f5->evidence[0].detail, *k.detail) << k.name;
        // The title switches to the singular for one chat.
        EXPECT_EQ(f5->title, "1 chat is mostly tool output");
    }

    // A chat with no reply in the period is never in it, even when no minimum of replies is asked for.
    FindingSettings anyCount;
    // Zero lifts the reply minimum, leaving the period as the only bar for this chat.
    anyCount.noisyMinReplies = 0;
    std::vector<ChatLog> outside;
    outside.push_back(contentChat("-home-ana-shop/a.jsonl", at("2026-03-20T08:00:00Z"), 20, {{"tool_output", 900}}));
    EXPECT_FALSE(noisy(std::move(outside), anyCount));
}

TEST(NoisyContext, AddOnsOnlyGiveTheHelperTexts) {
    std::vector<ChatLog> chats;
    chats.push_back(contentChat("-home-ana-shop/a.jsonl", at("2026-03-11T08:00:00Z"), 20,
                                {{"auto_attachments", 700}, {"text", 300}}));
    FindingSettings settings;
    // 0.255 prints as "26% shorter". With no tool_output in the chat the saving is 0.40 x 0 x
    // 0.255 = $0.00.
    settings.noisyCut = 0.255;
    const auto f5 = noisy(std::move(chats), settings);
    ASSERT_TRUE(f5);
    // No tool output to cut: a saving of 0, but the cost and the row count.
    EXPECT_EQ(f5->savingUSD, 0.0);
    EXPECT_NEAR(f5->costUSD, 0.4, 1e-12);
    EXPECT_EQ(f5->evidence[0].detail, "70% tool output and add-ons \u00B7 $0.40");
    // A single project here, so the suggestion points at the project's CLAUDE.md. The two-project
    // chats of the first test point at ~/.claude/CLAUDE.md instead.
    EXPECT_EQ(f5->suggestion, "Hand broad searches and long command runs to helper agents, which return only a summary. "
                              "Make it stick: paste the rule into the project's CLAUDE.md, so you don't have to ask "
                              "each time. With tool output 26% shorter these chats would have cost about $0.00 less.");
    EXPECT_EQ(f5->action, "Add a helper-agent rule to CLAUDE.md");
    EXPECT_EQ(f5->rule, "## Command output\n" + kBase + "\n" + kRunLine + "\n" + kHelperLine);
    // The chat was given no commands, so no command rows appear.
    EXPECT_TRUE(f5->commands.empty());
}

// The tool with the most characters picks the suggestion's opening and the action. The rule equals
// noisyContextRule for that tool with no command rows.
TEST(NoisyContext, OpeningsByTopTool) {
    struct Case {
        std::string tool;
        std::string suggestionStart;
        std::string action;
    };
    const std::vector<Case> cases = {
        {"Read", "Most of it is files being read whole. Read only the part of a file that's needed. Make it stick",
         "Add a read-only-what's-needed rule to CLAUDE.md"},
        {"Glob", "Most of it is search results. Let a helper agent do broad searches and report back. Make it stick",
         "Add a search-with-a-helper rule to CLAUDE.md"},
        {"WebFetch",
         "Most of it comes from WebFetch. Ask for shorter results, or hand the work to a helper agent. Make it stick",
         "Add a shorter-WebFetch-results rule to CLAUDE.md"},
    };
    for (const Case& k : cases) {
        std::vector<ChatLog> chats;
        chats.push_back(contentChat("-home-ana-shop/a.jsonl", at("2026-03-11T08:00:00Z"), 20,
                                    {{"tool_output", 900}, {"text", 100}, {"tool:" + k.tool, 900}}));
        const auto f5 = noisy(std::move(chats));
        ASSERT_TRUE(f5) << k.tool;
        EXPECT_TRUE(f5->suggestion.starts_with(k.suggestionStart)) << f5->suggestion;
        EXPECT_EQ(f5->action, k.action);
        EXPECT_EQ(f5->rule, noisyContextRule(k.tool, {}));
    }
}

TEST(NoisyContext, RuleTexts) {
    // Fields in order: name, characters, runs, trimmed runs, fix.
    auto row = [](std::string name, int64_t chars, int64_t runs, int64_t trimmed, std::string fix) {
        return CommandUse{std::move(name), chars, runs, trimmed, std::move(fix)};
    };
    const std::string head = "## Command output\n" + kBase + "\n" + kRunLine;
    struct Case {
        std::string name;
        std::optional<std::string> tool;
        std::vector<CommandUse> rows;
        std::string rule;
    };
    // Read ignores its command rows, Grep gets a searching rule, and any other tool gets "##
    // <tool> output". Bash keeps at most four command lines and drops a row with nine in ten runs
    // trimmed, though eight in ten stays. With 801+100+99 = 1000 characters, exactly a tenth stays
    // and 99 goes. A fix already used is not repeated.
    const std::vector<Case> cases = {
        {"Read", "Read", {row("cat", 100, 1, 0, "f")},
         "## Reading files\n" + kBase +
             "\n- Read only the part of a big file you need (offset and limit); find the lines with Grep first."},
        {"Grep", "Grep", {},
         "## Searching\n" + kBase +
             "\n- Do broad searches in a helper agent (Explore) and keep only its summary.\n- Limit search results "
             "(`head_limit`, file names only)."},
        {"another tool", "WebFetch", {},
         "## WebFetch output\n" + kBase +
             "\n- Ask WebFetch for the shortest result that answers the question, or hand the work to a helper agent."},
        {"no tool, no commands", std::nullopt, {}, head + "\n" + kHelperLine},
        {"no tool, one command", std::nullopt, {row("make", 10, 1, 0, "add `-s`")},
         head + "\n- `make`: add `-s`.\n" + kHelperLine},
        {"at most four command lines", "Bash",
         {row("a", 10, 1, 0, "fa"), row("b", 10, 1, 0, "fb"), row("c", 10, 1, 0, "fc"), row("d", 10, 1, 0, "fd"),
          row("e", 10, 1, 0, "fe")},
         head + "\n- `a`: fa.\n- `b`: fb.\n- `c`: fc.\n- `d`: fd."},
        {"nine in ten trimmed, eight in ten", "Bash", {row("x", 10, 10, 9, "fx"), row("y", 10, 10, 8, "fy")},
         head + "\n- `y`: fy."},
        {"a tenth of the output and less", "Bash",
         {row("big", 801, 1, 0, "fb"), row("tenth", 100, 1, 0, "ft"), row("less", 99, 1, 0, "fl")},
         head + "\n- `big`: fb.\n- `tenth`: ft."},
        {"a hint once", "Bash", {row("npm test", 10, 1, 0, "quiet"), row("npm run build", 10, 1, 0, "quiet")},
         head + "\n- `npm test`: quiet."},
    };
    for (const Case& k : cases) EXPECT_EQ(noisyContextRule(k.tool, k.rows), k.rule) << k.name;
}

TEST(NoisyContext, FiveCommandRowsWithOutput) {
    // With characters 600, 500, 400, 300, 300, 100 and 0, the list stops at five rows. cargo build
    // precedes tsc at 300 by name. ls falls past the cap even though the first test lists a row
    // under a tenth. echo, with no output, is never a row.
    std::map<std::string, CommandStat> commands = {
        {"make", {600, 1, 0}}, {"npm test", {500, 1, 0}}, {"pytest", {400, 1, 0}}, {"cargo build", {300, 1, 0}},
        {"tsc", {300, 1, 0}},  {"ls", {100, 1, 0}},       {"echo", {0, 9, 0}},
    };
    std::vector<ChatLog> chats;
    chats.push_back(contentChat("-home-ana-shop/a.jsonl", at("2026-03-11T08:00:00Z"), 20,
                                {{"tool_output", 900}, {"text", 100}}, commands));
    auto f5 = noisy(std::move(chats));
    ASSERT_TRUE(f5);
    std::vector<std::string> names;
    for (const CommandUse& use : f5->commands) names.push_back(use.name);
    EXPECT_EQ(names, (std::vector<std::string>{"make", "npm test", "pytest", "cargo build", "tsc"}));

    // Five rows whose fifth has no output: four rows.
    commands = {{"make", {600, 1, 0}}, {"npm test", {500, 1, 0}}, {"pytest", {400, 1, 0}}, {"tsc", {300, 1, 0}},
                {"echo", {0, 9, 0}}};
    chats.clear();
    chats.push_back(contentChat("-home-ana-shop/a.jsonl", at("2026-03-11T08:00:00Z"), 20,
                                {{"tool_output", 900}, {"text", 100}}, commands));
    f5 = noisy(std::move(chats));
    ASSERT_TRUE(f5);
    EXPECT_EQ(f5->commands.size(), 4u);
}

}  // namespace
}  // namespace plovik

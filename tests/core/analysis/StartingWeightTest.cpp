/*
 * Checks two Analysis queries built from fixture chats under accurate rules. Starting-weight rows
 * group chats by the month of their first reply in the chosen offset, optionally by project, and
 * by whether the file lies under a subagents folder; each row holds a chat count and the mean
 * first-reply input. Startup queries take main chats with a reply and a load, list them by start,
 * keep each project's latest and trace file sizes over time.
 */
#include "core/analysis/StartingWeight.h"

#include "core/analysis/Analysis.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

using testing::at;
using testing::chatAt;
using testing::R;

// Builds a fresh Analysis per call; byProject keys rows by the first folder of the path, so
// "-a/two.jsonl" falls under "-a".
std::vector<StartingWeight> rowsOf(std::vector<ChatLog> chats, bool byProject, FixedOffset tz = {}) {
    return Analysis(std::move(chats), testing::settingsWith(Analysis::Rules::accurate, tz))
        .startingWeightRows(byProject);
}

// 23:30 UTC on 31 January is 00:30 on 1 February one hour (3600 s) ahead, so the month follows the
// offset.
TEST(StartingWeight, MonthIsTakenInTheOffset) {
    const std::vector<ChatLog> chats = {chatAt("-p/a.jsonl", {R(at("2025-01-31T23:30:00Z")).input(7)})};
    EXPECT_EQ(rowsOf(chats, false, FixedOffset{0}).at(0).month, "2025-01");
    EXPECT_EQ(rowsOf(chats, false, FixedOffset{3600}).at(0).month, "2025-02");
}

TEST(StartingWeight, RowsByMonthProjectAndKind) {
    const std::vector<ChatLog> chats = {
        chatAt("-b/one.jsonl", {R(at("2025-03-02T10:00:00Z")).input(100), R(at("2025-04-09T10:00:00Z")).input(1)}),
        chatAt("-a/two.jsonl", {R(at("2025-03-30T10:00:00Z")).input(301)}),
        chatAt("-a/two/subagents/agent-x.jsonl", {R(at("2025-03-05T10:00:00Z")).input(0)}),
        chatAt("-a/three.jsonl", {R(at("2025-02-28T10:00:00Z")).input(5)}),
        chatAt("-a/empty.jsonl"),
    };
    using Row = StartingWeight;
    // one.jsonl counts once, in March, with its first reply's 100, and its April reply makes no
    // row. The subagents chat gets a row of its own with kind true even at input 0, and
    // empty.jsonl, having no reply, adds nothing.
    const std::vector<Row> all = {
        {"2025-02", std::nullopt, false, 1, 5},
        {"2025-03", std::nullopt, false, 2, 200},  // (100 + 301) / 2, toward zero
        {"2025-03", std::nullopt, true, 1, 0},
    };
    EXPECT_EQ(rowsOf(chats, false), all);
    // Rows sort by month, then project, then kind.
    const std::vector<Row> byProject = {
        {"2025-02", "-a", false, 1, 5},
        {"2025-03", "-a", false, 1, 301},
        {"2025-03", "-a", true, 1, 0},
        {"2025-03", "-b", false, 1, 100},
    };
    EXPECT_EQ(rowsOf(chats, true), byProject);
    // The id joins month, project or "*" when rows are not split, and kind with "|".
    EXPECT_EQ(all[1].id(), "2025-03|*|false");
    EXPECT_EQ(byProject[2].id(), "2025-03|-a|true");
    EXPECT_TRUE(rowsOf({chatAt("-a/empty.jsonl")}, false).empty());
    EXPECT_TRUE(rowsOf({}, true).empty());
}

StartupLoad loadOf(std::vector<StartupLoad::Part> parts) {
    return StartupLoad{std::move(parts)};
}

// A chat whose one reply is its start, carrying the given parts as its startup load.
ChatLog startedChat(std::string file, Instant first, std::vector<StartupLoad::Part> parts) {
    ChatLog chat = chatAt(std::move(file), {R(first)});
    chat.startup = loadOf(std::move(parts));
    return chat;
}

TEST(StartupQueries, StartsOfMainChatsWithALoad) {
    using Kind = StartupLoad::Kind;
    const StartupLoad::Part system{Kind::systemPrompt, "", 10};
    // It has a load, but once its replies are cleared it has no start, so every query below leaves
    // it out.
    ChatLog noReplies = startedChat("-a/none.jsonl", at("2026-01-01T00:00:00Z"), {system});
    noReplies.replies.clear();
    const std::vector<ChatLog> chats = {
        startedChat("-a/late.jsonl", at("2026-01-03T00:00:00Z"), {{Kind::instructionFile, "/a/CLAUDE.md", 1400}}),
        startedChat("-a/early.jsonl", at("2026-01-01T00:00:00Z"),
                    {{Kind::instructionFile, "/a/CLAUDE.md", 1000}, {Kind::memoryIndex, "/m/MEMORY.md", 50}}),
        startedChat("-b/same1.jsonl", at("2026-01-02T00:00:00Z"), {system}),
        startedChat("-b/same2.jsonl", at("2026-01-02T00:00:00Z"), {system}),
        startedChat("-a/late/subagents/agent-h.jsonl", at("2026-01-09T00:00:00Z"), {system}),
        startedChat("-a/bare.jsonl", at("2026-01-09T00:00:00Z"), {}),
        noReplies,
    };
    const Analysis analysis(chats, testing::settingsWith(Analysis::Rules::accurate));
    auto files = [](const std::vector<Analysis::StartPair>& pairs) {
        std::vector<std::string> out;
        for (const auto& pair : pairs) {
            // Each pair points at the chat's own load rather than a copy.
            EXPECT_EQ(pair.startup, &pair.chat->startup);
            out.push_back(pair.chat->file);
        }
        return out;
    };
    using Files = std::vector<std::string>;
    // The subagent chat, bare.jsonl with no parts, and the reply-less chat are left out; the rest
    // come in order of their first reply.
    EXPECT_EQ(files(analysis.startupChats(std::nullopt)),
              (Files{"-a/early.jsonl", "-b/same1.jsonl", "-b/same2.jsonl", "-a/late.jsonl"}));
    EXPECT_EQ(files(analysis.startupChats("-b")), (Files{"-b/same1.jsonl", "-b/same2.jsonl"}));
    // One start per project, the latest; of the two equal "-b" starts, same2 is the one kept.
    EXPECT_EQ(files(analysis.latestStarts()), (Files{"-a/late.jsonl", "-b/same2.jsonl"}));
    // The starts point into the analysis' own chats.
    EXPECT_EQ(analysis.latestStarts().front().chat, &analysis.chats()[0]);

    using History = std::map<std::string, std::vector<Analysis::FileSize>>;
    // Per path, sizes in start order: 1000 then 1400 for the instruction file, and the memory
    // index is traced too; "-b" has only system prompts, which add no entry.
    EXPECT_EQ(analysis.instructionFileHistory("-a"),
              (History{{"/a/CLAUDE.md", {{at("2026-01-01T00:00:00Z"), 1000}, {at("2026-01-03T00:00:00Z"), 1400}}},
                       {"/m/MEMORY.md", {{at("2026-01-01T00:00:00Z"), 50}}}}));
    EXPECT_TRUE(analysis.instructionFileHistory("-b").empty());
}

}  // namespace
}  // namespace plovik

// tests/data/logs/every_kind.jsonl holds one line or more of every kind the reader knows: the starting
// load (request shape and each attachment kind), typed text with tags and an image, tool calls and
// results (Read, Bash with a pipe and with a heredoc, a call without a name, an image from a tool), a
// repeated message id, a compact boundary, a file-history snapshot and delta, cost-state records, two
// plan-limit stops, unknown types, a line without a type and a bad line. The whole ChatLog it gives is
// written out below; lengths are those of Python's len() and len(json.dumps()).
#include "core/logs/ClaudeCodeReader.h"
#include "tests/core/logs/LogTestSupport.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

Instant s(int64_t seconds) { return Instant{seconds * 1000000}; }

// 2025-03-01T10:00:00Z
constexpr int64_t k10h = 1740823200;

Reply reply(std::string id, int64_t t, std::string model) {
    Reply r;
    r.id = std::move(id);
    r.t = s(t);
    r.model = std::move(model);
    return r;
}

ChatLog expectedChat() {
    ChatLog chat;
    chat.file = "-home-me-app/every_kind.jsonl";
    chat.id = "every_ki";
    chat.project = "-home-me-app";

    Reply first = reply("msg_1", k10h + 5, "claude-opus-4-1");
    first.input = 10;
    first.cacheWrite = 2000;
    first.cacheWrite1h = 1500;
    first.output = 5;
    first.outputLast = 120;  // the second line of msg_1
    first.context = 2010;
    Reply second = reply("msg_2", k10h + 60, "claude-opus-4-1");
    second.input = 4;
    second.cacheRead = 2000;
    second.cacheWrite = 300;
    second.output = 40;
    second.outputLast = 40;
    second.context = 2304;
    second.gap = 55.0 / 60.0;
    second.speed = "fast";
    second.geo = "us";
    second.webSearches = 2;
    Reply third = reply("msg_3", k10h + 1810, "claude-opus-4-1");
    third.input = 3;
    third.cacheWrite = 1000;
    third.output = 7;
    third.outputLast = 7;
    third.context = 1003;
    third.gap = 1750.0 / 60.0;
    third.compaction = true;  // 2304 x 0.6 = 1382.4 > 1003
    Reply fourth = reply("u-9", k10h + 15900, "claude-sonnet-4-5");
    fourth.input = 1;
    fourth.cacheRead = 1000;
    fourth.output = 2;
    fourth.outputLast = 2;
    fourth.context = 1001;
    fourth.gap = 14090.0 / 60.0;
    chat.replies = {first, second, third, fourth};

    // "<ide_opened_file>...</ide_opened_file>  Fix the\tbuild ": 13 characters once tags and outer spaces go.
    chat.typed = {{s(k10h), 13}};
    chat.images = {{s(k10h), ImageRef::Source::typed, 26}, {s(k10h + 10), ImageRef::Source::tool, 1533}};
    chat.composition = {
        {"ai_text", 92},  // Committing. + Done. + both stop messages (11 + 5 + 20 + 56)
        {"ai_thinking", 11},
        {"ai_tool_calls", 201},  // json.dumps of the four inputs: 37 + 69 + 76 + 19
        {"auto_attachments", 613},
        {"images_est_chars", 7200},
        {"other_user_text", 55},  // the compact summary (32) and the meta message (23)
        {"tool:?", 4},
        {"tool:Bash", 37},
        {"tool:Read", 28},
        {"tool_output", 69},
        {"user_text", 58},
    };
    chat.health = {{"lines", 33},
                   {"bad_lines", 1},
                   {"type:None", 1},
                   {"type:api-request-shape", 1},
                   {"type:assistant", 7},
                   {"type:attachment", 8},
                   {"type:cost-state", 3},
                   {"type:file-history-delta", 1},
                   {"type:file-history-snapshot", 1},
                   {"type:progress", 1},
                   {"type:queue-operation", 1},
                   {"type:summary", 1},
                   {"type:system", 1},
                   {"type:user", 6}};
    chat.compactMarkers = {s(k10h + 1800)};
    chat.bytesRead = 6316;
    chat.firstPrompt = "Fix the build";
    chat.editedFiles = {"src/b.c", "src/a.c", "README.md"};
    using K = StartupLoad::Kind;
    chat.startup.parts = {
        {K::systemPrompt, "", 25},  // "You are helpful." + "Be brief."
        {K::builtInTools, "", 40},
        {K::mcpTools, "github", 106},
        {K::instructionFile, "/home/me/app/CLAUDE.md", 9},
        {K::memoryIndex, "/home/me/.claude/memory/MEMORY.md", 10},
        {K::skills, "", 16},
        {K::agents, "", 6},  // "ab" and "cde" joined by one character
        {K::mcpInstructions, "github", 12},
        {K::mcpInstructions, "", 7},
        {K::deferredTools, "", 18},
        {K::session, "", 37},  // the hook_output attachment; the date attachment adds nothing
    };
    // The latest earlier time is the delta's, 10:31:05; the second record repeats the first and is dropped.
    const int64_t at = s(k10h + 1865).micros;
    chat.costRecords = {
        {1740823200000, at, {{"claude-haiku-4-5", 0.01}, {"claude-opus-4-1", 1.25}}, {{"claude-haiku-4-5", 0}, {"claude-opus-4-1", 2}}},
        {1740823200000, at, {{"claude-haiku-4-5", 0.01}, {"claude-opus-4-1", 1.5}}, {{"claude-haiku-4-5", 0}, {"claude-opus-4-1", 2}}},
    };
    // "cd app && make 2>&1 | tail -20" is make, piped into tail; the heredoc body's "npm test" is no command.
    chat.commands = {{"git commit", {23, 1, 0}}, {"make", {14, 1, 1}}};
    chat.limitHits = {{s(k10h + 3600), LimitHit::Kind::fiveHour, s(k10h + 10800)},
                      {s(k10h + 15600), LimitHit::Kind::other, s(k10h + 18000)}};  // "resets 3pm (UTC)"
    return chat;
}

TEST(EveryKind, TheWholeChatLogIsAsWorkedOut) {
    const auto file = test::testData("logs/every_kind.jsonl");
    const ChatLog expected = expectedChat();
    const ChatLog accurate = ClaudeCodeReader(test::options()).parseFile(file, "-home-me-app/every_kind.jsonl");
    EXPECT_EQ(accurate.replies, expected.replies);
    EXPECT_EQ(accurate.composition, expected.composition);
    EXPECT_EQ(accurate.health, expected.health);
    EXPECT_EQ(accurate.startup, expected.startup);
    EXPECT_EQ(accurate.costRecords, expected.costRecords);
    EXPECT_EQ(accurate.commands, expected.commands);
    EXPECT_EQ(accurate.limitHits, expected.limitHits);
    EXPECT_EQ(accurate, expected);

    ChatLog reference = expected;
    reference.replies[0].outputLast = 5;
    EXPECT_EQ(ClaudeCodeReader(test::options(ParseOptions::Mode::reference))
                  .parseFile(file, "-home-me-app/every_kind.jsonl"),
              reference);
}

}  // namespace
}  // namespace plovik

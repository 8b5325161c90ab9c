/*
 * Tests that the log reader survives broken JSONL and records each problem in the chat's health
 * counters. parseBytes reads a string as one log. The third argument of options decides whether an
 * unterminated last line is held back. The cases cover undecodable lines, a cut-off last line,
 * oversized integers, impossible token counts, lines too dense to decode, and read chunk sizes.
 * The last test checks that LineReader feeding LogLineHandler yields the same ChatLog as
 * ClaudeCodeReader::parseFile.
 */
#include "core/common/Json.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/logs/LineReader.h"
#include "core/logs/LogLineHandler.h"
#include "tests/core/logs/LogTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace plovik {
namespace {

using test::options;
using test::parseBytes;
using test::TempDir;
using Counters = std::map<std::string, int64_t>;

// 77 bytes long, so "hello\n" + kUser + "\n" reads 6 + 77 + 1 = 84 bytes.
const std::string kUser = R"({"type":"user","timestamp":"2025-03-01T12:00:00Z","message":{"content":"hi"}})";

// health is the exact counter map expected; a counter that never fired is absent, not zero.
struct BrokenCase {
    std::string name;
    std::string bytes;
    Counters health;
    uint64_t bytesRead;
};

TEST(BrokenInput, CountsBadLinesAndNeverFails) {
    // 1,500 nested arrays, deeper than the decoder accepts.
    const std::string deep = R"({"type":"user","deep":)" + std::string(1500, '[') + std::string(1500, ']') + "}";
    // Blank and whitespace-only lines count as lines and as bad lines. A top-level value that is
    // not an object is bad, and so is a byte-order mark. A malformed value anywhere makes the
    // whole line bad. An object without a text type is read and counted as type:None.
    const std::vector<BrokenCase> cases = {
        {"empty file", "", {}, 0},
        {"only blank lines", "\n\n\r\n  \n", {{"lines", 4}, {"bad_lines", 4}}, 7},
        {"not JSON", "hello\n" + kUser + "\n", {{"lines", 2}, {"bad_lines", 1}, {"type:user", 1}}, 84},
        {"a JSON array, a number and a text", "[1,2]\n42\n\"user\"\n", {{"lines", 3}, {"bad_lines", 3}}, 16},
        {"trailing garbage after an object", R"({"type":"user"} x)" "\n" R"({"type":"user"}{})" "\n",
         {{"lines", 2}, {"bad_lines", 2}}, 36},
        {"a malformed value under a key no rule reads", R"({"type":"user","unread":tru})" "\n",
         {{"lines", 1}, {"bad_lines", 1}}, 29},
        {"invalid UTF-8 in a text", "{\"type\":\"user\",\"x\":\"\xFF\"}\n", {{"lines", 1}, {"bad_lines", 1}}, 24},
        {"a byte-order mark", "\xEF\xBB\xBF" + kUser + "\n", {{"lines", 1}, {"bad_lines", 1}}, 81},
        {"a NUL byte after the object", std::string(R"({"type":"user"})") + '\0' + "\n",
         {{"lines", 1}, {"bad_lines", 1}}, 17},
        {"nesting beyond the parser's limit", deep + "\n", {{"lines", 1}, {"bad_lines", 1}}, deep.size() + 1},
        {"an empty object and a type that is not text", "{}\n{\"type\":5}\n", {{"lines", 2}, {"type:None", 2}}, 14},
        {"a duplicate key counts with its last value", R"({"type":"user","type":"system"})" "\n",
         {{"lines", 1}, {"type:system", 1}}, 32},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Nothing is held back here, so every line up to the last newline is read.
        const ChatLog chat = parseBytes(c.bytes, options(ParseOptions::Mode::accurate, false, false));
        EXPECT_EQ(chat.health, c.health);
        EXPECT_EQ(chat.bytesRead, c.bytesRead);
        EXPECT_TRUE(chat.replies.empty());
    }
}

// In both modes bytesRead stops after the first newline; only the line count and bad_lines show
// the difference.
TEST(BrokenInput, TruncatedLastLineIsHeldBackOrCountedBad) {
    const std::string log = kUser + "\n" + R"({"type":"assistant","message":{"usa)";
    const ChatLog held = parseBytes(log, options(ParseOptions::Mode::accurate, false, true));
    EXPECT_EQ(held.health, (Counters{{"lines", 1}, {"type:user", 1}}));
    EXPECT_EQ(held.bytesRead, kUser.size() + 1);
    const ChatLog read = parseBytes(log, options(ParseOptions::Mode::accurate, false, false));
    EXPECT_EQ(read.health, (Counters{{"lines", 2}, {"bad_lines", 1}, {"type:user", 1}}));
    EXPECT_EQ(read.bytesRead, kUser.size() + 1);
}

TEST(BrokenInput, NumbersBeyondSixtyFourBitsKeepTheirLength) {
    const ChatLog chat = parseBytes(test::jsonl({
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:00Z","message":{"id":"m","usage":{"output_tokens":7},)"
        R"("content":[{"type":"tool_use","id":"c","name":"X","input":{"n":-123456789012345678901234567890}}]}})",
    }));
    ASSERT_EQ(chat.replies.size(), 1u);
    EXPECT_EQ(chat.replies[0].output, 7);
    // json.dumps writes the integer as it stands: {"n": -123456789012345678901234567890}
    EXPECT_EQ(chat.composition.at("ai_tool_calls"), 38);
    EXPECT_EQ(chat.health, (Counters{{"lines", 1}, {"type:assistant", 1}}));
}

// A usage count below 0 or above a billion (no reply comes near) is no count, and a 1-hour cache write above the
// whole cache write no split: its whole line is a bad line, and the lines around it are read as ever. The middle reply
// of each chat carries the case's usage; a case with the id "a" repeats the first reply, whose output as finally known
// it would raise.
TEST(BrokenInput, ImpossibleTokenCountsMakeTheirLineBad) {
    // The lines around the middle one: first (id "a", "ok", input 10, output 20) and last (id "c",
    // input 30, output 40).
    const std::string before =
        R"({"type":"user","timestamp":"2025-03-01T12:00:00Z","origin":{"kind":"human"},"message":{"content":"hi"}})";
    const std::string first =
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:01Z","message":{"id":"a","content":[{"type":"text","text":"ok"}],"usage":{"input_tokens":10,"output_tokens":20}}})";
    const std::string last =
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:03Z","message":{"id":"c","usage":{"input_tokens":30,"output_tokens":40}}})";
    const struct {
        std::string id;
        std::string usage;
        int64_t Reply::*field;  // null: the line is bad; else the member of the middle (or repeated) reply read
        int64_t value;
    } cases[] = {
        {"b", R"("input_tokens":-50000000)", nullptr, 0},
        {"b", R"("input_tokens":9223372036854775807)", nullptr, 0},
        {"b", R"("input_tokens":1000000001)", nullptr, 0},
        {"b", R"("input_tokens":1000000000)", &Reply::input, 1000000000},
        {"b", R"("cache_read_input_tokens":123456789012345678901234567890)", nullptr, 0},
        {"b", R"("cache_read_input_tokens":999999999)", &Reply::cacheRead, 999999999},
        {"b", R"("cache_creation_input_tokens":-1)", nullptr, 0},
        {"b", R"("cache_creation":{"ephemeral_1h_input_tokens":2.5e9})", nullptr, 0},
        {"b", R"("cache_creation_input_tokens":7.2,"cache_creation":{"ephemeral_1h_input_tokens":7.9})",
         &Reply::cacheWrite1h, 7},
        // The 1-hour part of the cache write cannot exceed the whole, compared as read (cut toward zero).
        {"b", R"("cache_creation_input_tokens":1000,"cache_creation":{"ephemeral_1h_input_tokens":1000000000})",
         nullptr, 0},
        {"b", R"("cache_creation_input_tokens":999.9,"cache_creation":{"ephemeral_1h_input_tokens":1000})", nullptr, 0},
        {"b", R"("cache_creation":{"ephemeral_1h_input_tokens":1})", nullptr, 0},
        {"b", R"("cache_creation_input_tokens":1000,"cache_creation":{"ephemeral_1h_input_tokens":1000})",
         &Reply::cacheWrite1h, 1000},
        {"b", R"("output_tokens":-0.5)", nullptr, 0},
        {"b", R"("server_tool_use":{"web_search_requests":-3})", nullptr, 0},
        {"a", R"("output_tokens":5000000000)", nullptr, 0},
        {"a", R"("output_tokens":1000000000)", &Reply::outputLast, 1000000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage);
        const std::string middle = R"({"type":"assistant","timestamp":"2025-03-01T12:00:02Z","message":{"id":")" +
                                   c.id + R"(","content":[{"type":"text","text":"bad"}],"usage":{)" + c.usage + "}}}";
        const ChatLog chat = parseBytes(test::jsonl({before, first, middle, last}));
        const bool bad = c.field == nullptr;
        // A bad middle line counts under bad_lines instead of type:assistant.
        const Counters health = bad ? Counters{{"lines", 4}, {"bad_lines", 1}, {"type:assistant", 2}, {"type:user", 1}}
                                    : Counters{{"lines", 4}, {"type:assistant", 3}, {"type:user", 1}};
        EXPECT_EQ(chat.health, health);
        // "ok" gives 2 characters and a read middle line adds "bad" for 5; this holds also when it
        // repeats reply "a".
        EXPECT_EQ(chat.composition.at("ai_text"), bad ? 2 : 5);
        ASSERT_EQ(chat.typed.size(), 1u);
        std::vector<std::string> ids;
        for (const Reply& r : chat.replies) ids.push_back(r.id.value_or("-"));
        const bool repeat = c.id == "a";
        // A read line repeating id "a" merges into the first reply instead of adding one, and a
        // bad line adds none.
        const std::vector<std::string> expectedIds =
            bad || repeat ? std::vector<std::string>{"a", "c"} : std::vector<std::string>{"a", "b", "c"};
        EXPECT_EQ(ids, expectedIds);
        ASSERT_GE(chat.replies.size(), 2u);
        EXPECT_EQ(chat.replies.front().input, 10);
        // Only a read repeat raises the first reply's output as finally known; a bad repeat leaves
        // its 20.
        EXPECT_EQ(chat.replies.front().outputLast, repeat && !bad ? c.value : 20);
        // The last reply's context of 30 is its own input, untouched by the middle line.
        EXPECT_EQ(chat.replies.back().context, 30);
        if (!bad) {
            EXPECT_EQ(chat.replies[repeat ? 0 : 1].*c.field, c.value);
        }
    }
}

// A long line packed with values would cost many times its length to decode: it is counted as a bad line
// and the lines after it are read. The same values in a short line are read as ever.
TEST(BrokenInput, ALongLineTooDenseToDecodeIsCountedBad) {
    // One user line carrying `values` zeros in an array, with no text of its own.
    const auto userLine = [](size_t values) {
        std::string line = R"({"type":"user","timestamp":"2025-03-01T12:00:00Z","x":[0)";
        for (size_t i = 1; i < values; ++i) line += ",0";
        return line + "]}";
    };
    const std::string reply =
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:01Z","message":{"id":"a","usage":{"output_tokens":2}}})";
    const struct {
        size_t values;
        Counters health;
    } cases[] = {
        {150000, {{"lines", 4}, {"bad_lines", 1}, {"type:assistant", 1}, {"type:user", 2}}},
        {2000, {{"lines", 4}, {"type:assistant", 1}, {"type:user", 3}}},
    };
    for (const auto& c : cases) {
        const ChatLog chat = parseBytes(test::jsonl({kUser, userLine(c.values), reply, kUser}));
        EXPECT_EQ(chat.health, c.health) << c.values;
        ASSERT_EQ(chat.replies.size(), 1u);
        EXPECT_EQ(chat.replies[0].output, 2);
        EXPECT_EQ(chat.composition.at("other_user_text"), 4);  // "hi" of the lines before and after
    }
}

TEST(BrokenInput, ChunkBoundariesDoNotChangeWhatIsRead) {
    // CR LF, lone CR and blank lines, with the lines split at every place by tiny chunks.
    const std::string log =
        kUser + "\r\n" +
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:01Z","message":{"id":"a","content":[{"type":"text","text":"yo"}],"usage":{"output_tokens":2}}})" +
        "\r\r\n" + R"({"type":"system","subtype":"compact_boundary","timestamp":"2025-03-01T12:00:02Z"})" + "\r" +
        "not json\n" + kUser;
    TempDir dir;
    const auto file = dir.write("-p/s.jsonl", log);
    for (bool holdBack : {true, false}) {
        const ParseOptions opts = options(ParseOptions::Mode::accurate, false, holdBack);
        const ChatLog expected = ClaudeCodeReader(opts).parseFile(file, "-p/s.jsonl");
        EXPECT_EQ(expected.health.at("lines"), holdBack ? 5 : 6);
        EXPECT_EQ(expected.health.at("bad_lines"), 2);
        for (int64_t chunk = 1; chunk <= 8; ++chunk) {
            // A fresh decoder and handler for each chunk size, so no state carries over between
            // runs.
            JsonDecoder decoder;
            LogLineHandler handler(opts, "-p/s.jsonl", decoder);
            // The third argument of LineReader is the opposite of holdBack. forEachLine returns
            // the bytes consumed, which finish takes as the bytes read.
            const int64_t consumed =
                LineReader(file, chunk, !holdBack).forEachLine([&](std::string_view line) { handler.handle(line); });
            EXPECT_EQ(handler.finish(static_cast<uint64_t>(consumed)), expected) << "chunk " << chunk;
        }
    }
}

}  // namespace
}  // namespace plovik

#include "core/logs/ClaudeCodeReader.h"
#include "tests/core/logs/LogTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace plovik {
namespace {

using test::jsonl;
using test::parseBytes;
using Counters = std::map<std::string, int64_t>;

// Base64 of the first bytes of a 200 x 100 PNG (26 tokens).
constexpr std::string_view kPng200x100 = "iVBORw0KGgoAAAANSUhEUgAAAMgAAABkCAIAAAA=";

// The content is spliced in raw, so it must already be valid JSON; every line built here has the
// same timestamp, the one later tests parse as t.
std::string assistantWith(std::string_view content) {
    return R"({"type":"assistant","timestamp":"2025-03-01T12:00:00Z","message":{"content":)" + std::string(content) +
           "}}";
}

// extra lands after the timestamp and before message, so it must start with a comma, as kHuman
// does; the empty default leaves the line with no origin at all.
std::string userWith(std::string_view content, std::string_view extra = "") {
    return R"({"type":"user","timestamp":"2025-03-01T12:00:00Z")" + std::string(extra) + R"(,"message":{"content":)" +
           std::string(content) + "}}";
}

// An origin object whose kind is exactly human; a capitalised kind, another kind or a bare string
// do not make a message typed.
constexpr std::string_view kHuman = R"(,"origin":{"kind":"human"})";

TEST(RecordKinds, AssistantBlocksCountOnlyInAListOfObjects) {
    const struct {
        std::string content;
        Counters composition;
    } cases[] = {
        {R"([{"type":"text","text":""}])", {{"ai_text", 0}}},
        {R"([{"type":"text","text":"h\u00e9llo"},{"type":"thinking","thinking":"abc"},{"type":"image"},{"x":1}])",
         {{"ai_text", 5}, {"ai_thinking", 3}}},
        {R"([{"type":"text","text":"hello"},"stray"])", {}},
        {R"("a plain text")", {}},
        {R"([{"type":"text","text":5},{"type":"thinking"}])", {{"ai_text", 0}, {"ai_thinking", 0}}},
        // json.dumps of the input: {"a": [1, "\u00e9"]} and null for a missing input.
        {R"([{"type":"tool_use","input":{"a":[1,"\u00e9"]}},{"type":"tool_use"}])", {{"ai_tool_calls", 24}}},
    };
    for (const auto& c : cases) {
        // Streaming the content names the failing case, since every case runs in the same test.
        EXPECT_EQ(parseBytes(jsonl({assistantWith(c.content)})).composition, c.composition) << c.content;
    }
}

TEST(RecordKinds, AssistantLinesThatMakeNoReplyStillGiveStopsAndCountTheirBlocks) {
    // A reply, then a stop line that makes no reply of its own. Neither the stop check nor the block
    // counters may depend on the line making a reply; the stop only needs the line's own readable time,
    // never the time of an earlier line.
    const std::string reply = R"({"type":"assistant","timestamp":"2025-03-01T12:00:00Z","message":{"id":"m1",)"
                              R"("content":[{"type":"text","text":"ok"}],"usage":{"output_tokens":1}}})";
    // The timestamp argument is a whole key-value pair with its trailing comma, so an empty
    // argument leaves the line with no time key at all.
    const auto stop = [](std::string_view id, std::string_view timestamp) {
        return R"({"type":"assistant",)" + std::string(timestamp) + R"("error":"rate_limit","message":{"id":")" +
               std::string(id) +
               R"(","content":[{"type":"text","text":"5-hour limit reached"}],)"
               R"("usage":{"output_tokens":0}}})";
    };
    // Only the full date-time gives a limit hit; a date alone, a number or a missing key give
    // none, even though the reply line before them has a readable time.
    const struct {
        std::string name;
        std::string stopLine;
        std::vector<LimitHit> limitHits;
    } cases[] = {
        {"repeats the reply's message id",
         stop("m1", R"("timestamp":"2025-03-01T12:00:05Z",)"),
         {{*Instant::parse("2025-03-01T12:00:05Z"), LimitHit::Kind::fiveHour, std::nullopt}}},
        {"a date without a time of day", stop("m2", R"("timestamp":"2025-03-01",)"), {}},
        {"a time that is no text", stop("m2", R"("timestamp":1740830405,)"), {}},
        {"no time", stop("m2", ""), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both parse modes must agree on replies, limit hits and counters for every case.
        for (ParseOptions::Mode mode : {ParseOptions::Mode::reference, ParseOptions::Mode::accurate}) {
            const ChatLog chat = parseBytes(jsonl({reply, c.stopLine}), test::options(mode));
            // The stop line never adds a second reply, whether it repeats m1 or brings the new id
            // m2.
            EXPECT_EQ(chat.replies.size(), 1u);
            EXPECT_EQ(chat.limitHits, c.limitHits);
            EXPECT_EQ(chat.composition, (Counters{{"ai_text", 22}}));  // "ok" + "5-hour limit reached"
        }
    }
}

TEST(RecordKinds, ToolResultsCountUnderTheirToolName) {
    const ChatLog chat = parseBytes(jsonl({
        assistantWith(R"([{"type":"tool_use","id":"c1","input":{}},{"type":"tool_use","id":"c2","name":"Read","input":{}}])"),
        userWith(R"([{"type":"tool_result","tool_use_id":"c1","content":"abc"},)"
                 R"({"type":"tool_result","tool_use_id":"c2","content":[{"type":"text","text":"0123456789"},)"
                 R"({"type":"image","source":{"data":")" + std::string(kPng200x100) + R"("}},{"text":"abcde"},7]},)"
                 R"({"type":"tool_result","tool_use_id":"unknown","content":"xy"},)"
                 R"({"type":"tool_result","content":""},)"
                 R"({"type":"tool_result","tool_use_id":"c2","content":{"text":"ignored"}},)"
                 R"({"type":"tool_result","tool_use_id":"c2"}])"),
    }));
    // ai_tool_calls is 2 + 2 for two empty inputs dumped as {}. tool:? gathers results whose call
    // has no name (3), whose id matches no call (2) and that have no id (0), so 5. tool:Read is 10
    // + 5: an object with text but no type still counts, the number 7 is skipped, and object
    // content or no content adds nothing. tool_output is 5 + 15; the image goes to
    // images_est_chars as 3600.
    EXPECT_EQ(chat.composition, (Counters{{"ai_tool_calls", 4},
                                          {"images_est_chars", 3600},
                                          {"tool:?", 5},
                                          {"tool:Read", 15},
                                          {"tool_output", 20}}));
    ASSERT_EQ(chat.images.size(), 1u);
    EXPECT_EQ(chat.images[0], (ImageRef{Instant::parse("2025-03-01T12:00:00Z"), ImageRef::Source::tool, 26}));
    // No user line has a human origin, so nothing is typed.
    EXPECT_TRUE(chat.typed.empty());
}

TEST(RecordKinds, ShellCommandsAreCountedWhenTheirResultArrives) {
    const ChatLog chat = parseBytes(jsonl({
        assistantWith(R"([{"type":"tool_use","id":"b1","name":"Bash","input":{"command":"git status"}},)"
                      R"({"type":"tool_use","id":"b2","name":"Bash","input":{"command":"npm test | tail -5"}},)"
                      R"({"type":"tool_use","id":"b3","name":"Bash","input":{"command":"git status"}},)"
                      R"({"type":"tool_use","id":"b4","name":"Bash","input":{"cmd":"ls"}}])"),
        // A later call reusing b3 with a command that names nothing takes b3 off the pending list.
        assistantWith(R"([{"type":"tool_use","id":"b3","name":"Bash","input":{"command":"$EDITOR notes.txt"}}])"),
        userWith(R"([{"type":"tool_result","tool_use_id":"b1","content":")" + std::string(120, 'x') + R"("},)"
                 R"({"type":"tool_result","tool_use_id":"b2","content":[{"type":"text","text":"0123456789"},)"
                 R"({"type":"image","source":{}},{"type":"text","text":"abcde"}]},)"
                 R"({"type":"tool_result","tool_use_id":"b3","content":"zz"},)"
                 R"({"type":"tool_result","tool_use_id":"b4","content":"l"}])"),
        // A second result for the same call grows the tool counters but not the command's.
        userWith(R"([{"type":"tool_result","tool_use_id":"b1","content":"again"}])"),
    }));
    // b1 gives git status with the 120 characters of its first result and b2 gives npm test with
    // 10 + 5 text characters. b3 was taken back by a call that names nothing and b4 has cmd
    // instead of command, so neither shows up. The third field is 1 here only for npm test, whose
    // line pipes into tail.
    EXPECT_EQ(chat.commands, (std::map<std::string, CommandStat>{{"git status", {120, 1, 0}}, {"npm test", {15, 1, 1}}}));
    // Every result counts here, including b3, b4 and the repeat for b1: 120 + 15 + 2 + 1 + 5 =
    // 143.
    EXPECT_EQ(chat.composition.at("tool:Bash"), 143);
    EXPECT_EQ(chat.composition.at("tool_output"), 143);
    ASSERT_EQ(chat.images.size(), 1u);
    EXPECT_EQ(chat.images[0].tokens, std::nullopt);  // no data: the image counts, its size is unknown
}

TEST(RecordKinds, TypedMessagesNeedAHumanOriginAndNoMetaMark) {
    // isMeta drops a message from typed when it is true or a nonzero number; false, 0, null and
    // even a string leave it typed.
    const struct {
        std::string extra;
        bool typed;
    } cases[] = {
        {std::string(kHuman), true},
        {std::string(kHuman) + R"(,"isMeta":false)", true},
        {std::string(kHuman) + R"(,"isMeta":0)", true},
        {std::string(kHuman) + R"(,"isMeta":"yes")", true},
        {std::string(kHuman) + R"(,"isMeta":null)", true},
        {std::string(kHuman) + R"(,"isMeta":true)", false},
        {std::string(kHuman) + R"(,"isMeta":1)", false},
        {std::string(kHuman) + R"(,"isMeta":0.5)", false},
        {"", false},
        {R"(,"origin":{"kind":"task-notification"})", false},
        {R"(,"origin":{"kind":"Human"})", false},
        {R"(,"origin":"human")", false},
        {R"(,"promptSource":"typed")", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra);
        // The content has two leading spaces and one trailing space, so composition counts 9
        // either way, while firstPrompt gets the trimmed text.
        const ChatLog chat = parseBytes(jsonl({userWith(R"("  fix it ")", c.extra)}));
        EXPECT_EQ(chat.typed.size(), c.typed ? 1u : 0u);
        // User text that is not typed moves to other_user_text instead of being dropped.
        EXPECT_EQ(chat.composition, (Counters{{c.typed ? "user_text" : "other_user_text", 9}}));
        EXPECT_EQ(chat.firstPrompt, c.typed ? std::optional<std::string>("fix it") : std::nullopt);
    }
}

TEST(RecordKinds, TypedCharactersLeaveOutTagsAndOuterWhitespace) {
    const ChatLog chat = parseBytes(jsonl({
        userWith(R"("<command-name>/clear</command-name>")", kHuman),
        userWith(R"([{"type":"text","text":"<system-reminder>be brief</system-reminder>   hello"},)"
                 R"({"type":"text","text":" w\u00f6rld "},{"type":"image","source":{"data":")" +
                     std::string(kPng200x100) + R"("}},"skip",{"type":"document"}])",
                 kHuman),
        userWith(R"([{"type":"image","source":{"data":"R0lGODlhAQABAAAAAA=="}}])", kHuman),
        R"({"type":"user","origin":{"kind":"human"},"message":{"content":"late"}})",
        userWith(R"([{"type":"image","source":{"data":")" + std::string(kPng200x100) + R"("}}])"),
    }));
    const auto t = Instant::parse("2025-03-01T12:00:00Z");
    EXPECT_EQ(chat.typed, (std::vector<TypedMessage>{{t, 0}, {t, 10}, {t, 0}, {std::nullopt, 4}}));
    // The first text gives no prompt (only a command tag); the next one does.
    EXPECT_EQ(chat.firstPrompt, "hello");
    // Only the PNG data gives a token count of 26; the other data gives no size, and the image on
    // a line without a human origin is marked other.
    EXPECT_EQ(chat.images, (std::vector<ImageRef>{{t, ImageRef::Source::typed, 26},
                                                  {t, ImageRef::Source::typed, std::nullopt},
                                                  {t, ImageRef::Source::other, 26}}));
    // composition counts raw text with tags and whitespace: 35 for the command tag, 51 and 7 for
    // the two blocks, 4 for late; the bare string and the document block add nothing. Each of the
    // three images adds 3600 whatever its size.
    EXPECT_EQ(chat.composition, (Counters{{"images_est_chars", 10800}, {"user_text", 35 + 51 + 7 + 4}}));
}

TEST(RecordKinds, EditedFilesComeFromSnapshotsAndDeltas) {
    // Absolute paths, paths starting with ~ and the empty path are skipped. A missing or unusable
    // version counts as 1, a negative one as 0 and 2.9 is cut to 2. A delta adds its path at 1 and
    // does not lower b's 3, while a numeric trackingPath, a list of backups and backups outside
    // snapshot add nothing.
    const ChatLog chat = parseBytes(jsonl({
        R"({"type":"file-history-snapshot","snapshot":{"trackedFileBackups":{"b.md":{"version":3},"a.md":{"backupFileName":null},"/etc/hosts":{"version":9},"~/.zshrc":{"version":9},"":{"version":9}}}})",
        R"({"type":"file-history-delta","trackingPath":"b.md"})",
        R"({"type":"file-history-delta","trackingPath":"c.md"})",
        R"({"type":"file-history-delta","trackingPath":5})",
        R"({"type":"file-history-snapshot","snapshot":{"trackedFileBackups":{"neg.md":{"version":-4},"t.md":{"version":true},"s.md":{"version":"7"},"f.md":{"version":2.9},"x.md":3}}})",
        R"({"type":"file-history-snapshot","snapshot":{"trackedFileBackups":[]}})",
        R"({"type":"file-history-snapshot","trackedFileBackups":{"top.md":{"version":5}}})",
        // A path written twice counts with its last value.
        R"({"type":"file-history-snapshot","snapshot":{"trackedFileBackups":{"dup.md":{"version":8},"dup.md":{"version":1}}}})",
    }));
    // Versions: b 3, a 1, c 1, f 2, neg 0, s 1, t 1, x 1, dup 1; ties by first appearance, and paths of
    // one snapshot appear in key order.
    EXPECT_EQ(chat.editedFiles,
              (std::vector<std::string>{"b.md", "f.md", "a.md", "c.md", "s.md", "t.md", "x.md", "dup.md", "neg.md"}));
    // Each of the five snapshot lines is counted by type, including those that add no path.
    EXPECT_EQ(chat.health.at("type:file-history-snapshot"), 5);
}

TEST(RecordKinds, SnapshotPathsAreTakenInCanonicalOrder) {
    // "e" + combining acute composes to U+00E9 and sorts with it, after "f" (U+0066), not right after "e".
    const ChatLog chat = parseBytes(jsonl({
        R"({"type":"file-history-snapshot","snapshot":{"trackedFileBackups":{"f":{},"e\u0301x":{},"\u00e9":{},"e":{},"Z":{}}}})",
    }));
    // Sorting uses the composed form, but each path keeps the bytes it was written with.
    EXPECT_EQ(chat.editedFiles, (std::vector<std::string>{"Z", "e", "f", "\xC3\xA9", "e\xCC\x81x"}));
}

TEST(RecordKinds, RecordEditKeepsTheHighestVersionAndFirstOrder) {
    EditMap edits;
    ClaudeCodeReader::recordEdit("a", 2, edits);
    ClaudeCodeReader::recordEdit("b", -3, edits);
    ClaudeCodeReader::recordEdit("a", 1, edits);
    ClaudeCodeReader::recordEdit("/abs", 5, edits);
    ClaudeCodeReader::recordEdit("~/home", 5, edits);
    ClaudeCodeReader::recordEdit("", 5, edits);
    ClaudeCodeReader::recordEdit("b", 2, edits);
    // The value pairs the highest version with the index of first appearance: a keeps 2 over its
    // later 1, b's -3 is lifted to 2 by its later entry while b keeps index 1, and the absolute, ~
    // and empty paths take no index.
    EXPECT_EQ(edits, (EditMap{{"a", {2, 0}}, {"b", {2, 1}}}));
    // The list is ordered by version, then by first appearance.
    EXPECT_EQ(ClaudeCodeReader::editedFiles(edits), (std::vector<std::string>{"a", "b"}));
}

TEST(RecordKinds, CompactBoundariesAttachmentsAndCostState) {
    // The last cost-state line, with a string startTime and empty modelUsage, gives no record.
    const ChatLog chat = parseBytes(jsonl({
        R"({"type":"system","subtype":"compact_boundary","timestamp":"2025-03-01T12:00:00Z"})",
        R"({"type":"system","subtype":"compact_boundary"})",
        R"({"type":"system","subtype":"turn_duration","timestamp":"2025-03-01T12:00:01Z"})",
        R"({"type":"cost-state","startTime":1000,"modelUsage":{"m":{"costUSD":0.5}}})",
        R"({"type":"attachment","attachment":{"type":"date","x":"\u00e9"}})",
        R"({"type":"attachment"})",
        R"({"type":"cost-state","timestamp":"2025-03-01T13:00:00Z","startTime":1000,"modelUsage":{"m":{"costUSD":0.6}}})",
        R"({"type":"cost-state","startTime":1000,"modelUsage":{"m":{"costUSD":0.6}}})",
        R"({"type":"cost-state","startTime":1000,"modelUsage":{"m":{"costUSD":0.6}}})",
        R"({"type":"cost-state","startTime":1000,"modelUsage":{"m":{"costUSD":0.5}}})",
        R"({"type":"cost-state","startTime":1000,"modelUsage":{"m":{"costUSD":0.6}}})",
        R"({"type":"cost-state","startTime":"1000","modelUsage":{}})",
    }));
    // Only a compact_boundary with a readable time makes a marker; the turn_duration line makes
    // none but still sets the time the next record gets.
    EXPECT_EQ(chat.compactMarkers, (std::vector<Instant>{*Instant::parse("2025-03-01T12:00:00Z")}));
    // {"type": "date", "x": "\u00e9"} is 31 characters; a missing attachment measures as null (4).
    EXPECT_EQ(chat.composition, (Counters{{"auto_attachments", 35}}));
    // The time a record gets is that of the latest earlier line with one, never its own.
    const int64_t t1 = Instant::parse("2025-03-01T12:00:01Z")->micros;
    // The cost-state line carrying this time still gets t1; t2 is used only from the record after
    // it on.
    const int64_t t2 = Instant::parse("2025-03-01T13:00:00Z")->micros;
    // A record equal to the one just kept is dropped; one equal to an earlier record is kept.
    EXPECT_EQ(chat.costRecords, (std::vector<CostRecord>{{1000, t1, {{"m", 0.5}}, {{"m", 0}}},
                                                         {1000, t1, {{"m", 0.6}}, {{"m", 0}}},
                                                         {1000, t2, {{"m", 0.6}}, {{"m", 0}}},
                                                         {1000, t2, {{"m", 0.5}}, {{"m", 0}}},
                                                         {1000, t2, {{"m", 0.6}}, {{"m", 0}}}}));
}

TEST(RecordKinds, OnlyLinesBeforeTheFirstAssistantLineMakeTheStartLoad) {
    // A skill listing with four content characters counts as skills with an empty name and a size
    // of 4.
    const std::string attachment = R"({"type":"attachment","attachment":{"type":"skill_listing","content":"abcd"}})";
    EXPECT_EQ(parseBytes(jsonl({attachment})).startup,
              (StartupLoad{{{StartupLoad::Kind::skills, "", 4}}}));
    // An assistant line without usage makes no reply but still ends the start.
    EXPECT_EQ(parseBytes(jsonl({R"({"type":"assistant"})", attachment})).startup, StartupLoad{});
    // Attachments after the first assistant line are left out, even when that line has an empty
    // message.
    EXPECT_EQ(parseBytes(jsonl({attachment, R"({"type":"assistant","message":{}})", attachment})).startup,
              (StartupLoad{{{StartupLoad::Kind::skills, "", 4}}}));
    // Lines without a type pass through and add nothing.
    EXPECT_EQ(parseBytes(jsonl({R"({"attachment":{"type":"skill_listing","content":"abcd"}})", attachment})).startup,
              (StartupLoad{{{StartupLoad::Kind::skills, "", 4}}}));
}

}  // namespace
}  // namespace plovik

/*
 * Checks the log reader on small JSONL logs built in memory and on folders written to temporary
 * directories. Assistant lines are checked as they become replies, covering id fallback, merged
 * repeats, skipped lines, usage fields, time order, gaps, compactions and counts too large to add.
 * Folder listing and readAll are checked for what they list, link following and code-point order.
 * The first-prompt cases cover tag removal, white space and the 200-character cut. The in-memory
 * cases go through parseBytes from the test support, which takes the bytes, the options and an
 * optional relative path. The tag-removal scan is checked against an ICU regular expression and
 * against a long run of unclosed tags.
 */
#include "core/common/Errors.h"
#include "core/common/Text.h"
#include "core/logs/ClaudeCodeReader.h"
#include "tests/core/logs/LogTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace plovik {
namespace {

using test::jsonl;
using test::options;
using test::parseBytes;
using test::TempDir;
using Mode = ParseOptions::Mode;

// An assistant line with the given message id ("" for none), time and usage members.
std::string assistant(std::string_view id, std::string_view timestamp, std::string_view usage,
                      std::string_view model = "claude-opus-4") {
    // Builds the JSON by plain concatenation with no escaping, so callers pass a timestamp, id and
    // model without quotes or backslashes, and usage as ready-made object members; an empty usage
    // gives the empty object {}.
    std::string line = R"({"type":"assistant","timestamp":")" + std::string(timestamp) + R"(","message":{)";
    // An empty id leaves the message without an id member, so the reader has to fall back to
    // requestId, uuid or no id at all.
    if (!id.empty()) line += R"("id":")" + std::string(id) + R"(",)";
    line += R"("model":")" + std::string(model) + R"(","content":[{"type":"text","text":"ok"}],"usage":{)" +
            std::string(usage) + "}}}";
    return line;
}

// All three lines carry the id m1, so they merge into one reply, and only its first line sets
// input and output.
TEST(ClaudeCodeReader, RepeatedMessageIdsMakeOneReplyWhoseOutputGrowsOnlyInAccurateMode) {
    const std::string log = jsonl({
        assistant("m1", "2025-03-01T12:00:00Z", R"("input_tokens":3,"output_tokens":10)"),
        assistant("m1", "2025-03-01T12:00:01Z", R"("input_tokens":99,"output_tokens":250)"),
        assistant("m1", "2025-03-01T12:00:02Z", R"("output_tokens":100)"),
    });
    // In reference mode the later m1 lines change nothing, so outputLast stays at the first line's
    // 10.
    const ChatLog reference = parseBytes(log, options(Mode::reference));
    ASSERT_EQ(reference.replies.size(), 1u);
    EXPECT_EQ(reference.replies[0].input, 3);
    EXPECT_EQ(reference.replies[0].output, 10);
    EXPECT_EQ(reference.replies[0].outputLast, 10);

    // In accurate mode outputLast becomes 250, the largest of 10, 250 and 100, so the smaller
    // third line does not lower it. The ai_text total of 6 is the two-character text ok on each of
    // the three lines.
    const ChatLog accurate = parseBytes(log, options(Mode::accurate));
    ASSERT_EQ(accurate.replies.size(), 1u);
    EXPECT_EQ(accurate.replies[0].input, 3);
    EXPECT_EQ(accurate.replies[0].output, 10);
    EXPECT_EQ(accurate.replies[0].outputLast, 250);
    // Every line's content blocks count, also those that repeat a reply.
    EXPECT_EQ(accurate.composition.at("ai_text"), 6);
}

// The first line has both requestId r1 and uuid u1 and is keyed r1, so requestId wins over uuid.
// The fifth line's r1 then joins that reply. The third and fourth lines have no id at all and
// share one reply.
TEST(ClaudeCodeReader, ReplyIdsFallBackToRequestIdThenUuidAndLinesWithoutAnyIdShareOne) {
    const std::string log = jsonl({
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:00Z","requestId":"r1","uuid":"u1","message":{"usage":{"output_tokens":1}}})",
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:01Z","uuid":"u2","message":{"usage":{"output_tokens":2}}})",
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:02Z","message":{"usage":{"output_tokens":3}}})",
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:03Z","message":{"usage":{"output_tokens":7}}})",
        R"({"type":"assistant","timestamp":"2025-03-01T12:00:04Z","requestId":"r1","message":{"usage":{"output_tokens":9}}})",
    });
    // Default options track the largest output, as r1's outputLast of 9 shows. Replies come out in
    // time order: r1 at 12:00:00, u2 at 12:00:01, then the id-less reply at 12:00:02.
    const ChatLog chat = parseBytes(log);
    ASSERT_EQ(chat.replies.size(), 3u);
    EXPECT_EQ(chat.replies[0].id, "r1");
    EXPECT_EQ(chat.replies[0].outputLast, 9);
    EXPECT_EQ(chat.replies[1].id, "u2");
    // The id-less reply keeps its first line's output of 3 and takes 7 from the fourth line as its
    // largest output.
    EXPECT_EQ(chat.replies[2].id, std::nullopt);
    EXPECT_EQ(chat.replies[2].output, 3);
    EXPECT_EQ(chat.replies[2].outputLast, 7);
}

// replies is the count in accurate mode with synthetic lines left out, and repliesWithSynthetic is
// the count in reference mode with them kept. Only the first case differs between the two.
TEST(ClaudeCodeReader, LinesThatMakeNoReply) {
    // A line whose model is <synthetic> is kept only when the second options flag asks for it.
    const std::string synthetic = assistant("s1", "2025-03-01T12:00:00Z", R"("output_tokens":0)", "<synthetic>");
    const struct {
        std::string name;
        std::string log;
        size_t replies;
        size_t repliesWithSynthetic;
    } cases[] = {
        {"synthetic model", jsonl({synthetic}), 0, 1},
        {"no usage", jsonl({R"({"type":"assistant","timestamp":"2025-03-01T12:00:00Z","message":{"id":"a"}})"}), 0, 0},
        {"empty usage", jsonl({assistant("a", "2025-03-01T12:00:00Z", "")}), 0, 0},
        {"usage not an object", jsonl({R"({"type":"assistant","timestamp":"2025-03-01T12:00:00Z","message":{"id":"a","usage":[1]}})"}), 0, 0},
        // The first line's id stays seen although its time does not read, so the second repeats it.
        {"unreadable time, then the same id",
         jsonl({assistant("a", "2025-03-01", R"("output_tokens":5)"),
                assistant("a", "2025-03-01T12:00:00Z", R"("output_tokens":6)")}),
         0, 0},
        {"time not a text", jsonl({R"({"type":"assistant","timestamp":5,"message":{"id":"a","usage":{"output_tokens":1}}})"}), 0, 0},
        {"type not assistant", jsonl({R"({"type":"Assistant","timestamp":"2025-03-01T12:00:00Z","message":{"id":"a","usage":{"output_tokens":1}}})"}), 0, 0},
    };
    // Each log is read twice, flipping mode and flag together, to show that the mode alone never
    // decides whether a line becomes a reply.
    for (const auto& c : cases) {
        EXPECT_EQ(parseBytes(c.log, options(Mode::accurate, false)).replies.size(), c.replies) << c.name;
        EXPECT_EQ(parseBytes(c.log, options(Mode::reference, true)).replies.size(), c.repliesWithSynthetic) << c.name;
    }
    // The content of a synthetic line counts either way.
    EXPECT_EQ(parseBytes(jsonl({synthetic})).composition.at("ai_text"), 2);
}

// The offset +01:00 is subtracted to reach UTC. Members the reader does not know, such as ignored,
// are skipped without making the line bad.
TEST(ClaudeCodeReader, ReadsEveryUsageField) {
    const ChatLog chat = parseBytes(jsonl({assistant(
        "m", "2025-03-01T12:34:56.5+01:00",
        R"("input_tokens":1,"cache_read_input_tokens":20,"cache_creation_input_tokens":300,"cache_creation":{"ephemeral_1h_input_tokens":100,"ephemeral_5m_input_tokens":200},"output_tokens":4.9,"speed":"fast","inference_geo":"us","server_tool_use":{"web_search_requests":true},"ignored":{"x":1})",
        "claude-opus-4-7")}));
    ASSERT_EQ(chat.replies.size(), 1u);
    Reply expected;
    expected.id = "m";
    expected.t = Instant{1740828896500000};  // 11:34:56.5 UTC
    expected.model = "claude-opus-4-7";
    expected.input = 1;
    expected.cacheRead = 20;
    expected.cacheWrite = 300;
    expected.cacheWrite1h = 100;
    // The output count 4.9 is read as 4: the fraction is dropped, not rounded.
    expected.output = 4;
    expected.outputLast = 4;
    // context is input + cacheRead + cacheWrite = 1 + 20 + 300 = 321; output is not part of it.
    expected.context = 321;
    expected.speed = "fast";
    expected.geo = "us";
    // A web_search_requests of true counts as one search.
    expected.webSearches = 1;
    EXPECT_EQ(chat.replies[0], expected);
}

// File order is c, a, d, e. Sorting by time gives a, c, d, e; c and d share 12:01:30 and keep
// their file order, so the sort is stable.
TEST(ClaudeCodeReader, SortsRepliesByTimeAndDerivesGapsAndCompactions) {
    const std::string log = jsonl({
        assistant("c", "2025-03-01T12:01:30Z", R"("cache_read_input_tokens":59999)"),
        assistant("a", "2025-03-01T12:00:00Z", R"("input_tokens":100000)"),
        assistant("d", "2025-03-01T12:01:30Z", R"("cache_creation_input_tokens":100000)"),
        assistant("e", "2025-03-01T12:03:30Z", R"("input_tokens":30000,"cache_read_input_tokens":30000)"),
    });
    const ChatLog chat = parseBytes(log);
    ASSERT_EQ(chat.replies.size(), 4u);
    // gap is the minutes since the previous reply: c is 90 s after a, giving 1.5. The first reply
    // has no gap. compaction is set when context falls below 0.6 times the previous reply's
    // context.
    const struct {
        std::string id;
        int64_t context;
        std::optional<double> gap;
        bool compaction;
    } expected[] = {
        {"a", 100000, std::nullopt, false},
        {"c", 59999, 1.5, true},   // 100000 x 0.6 > 59999
        {"d", 100000, 0.0, false},  // same time as c: file order kept
        {"e", 60000, 2.0, false},  // 100000 x 0.6 is not above 60000
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(chat.replies[i].id, expected[i].id);
        EXPECT_EQ(chat.replies[i].context, expected[i].context);
        EXPECT_EQ(chat.replies[i].gap, expected[i].gap);
        EXPECT_EQ(chat.replies[i].compaction, expected[i].compaction);
        EXPECT_EQ(chat.replies[i].ttlMinutes, 60);
        EXPECT_EQ(chat.replies[i].resave, std::nullopt);
    }
}

// Counts near the 64-bit limits are no counts: each of their lines is a bad line, the repeat of a line that was
// bad too. The largest counts a reply can have sum to its context without wrapping.
TEST(ClaudeCodeReader, CountsNearTheLimitsAreBadLinesAndTheLargestSumWhole) {
    // Line a's input plus cacheRead would exceed int64, and b and c carry negative counts or sums
    // past the limit. Each of these four lines counts as bad, including the repeat of b. Only d is
    // read.
    const ChatLog chat = parseBytes(jsonl({
        assistant("a", "2025-03-01T12:00:00Z",
                  R"("input_tokens":9223372036854775807,"cache_read_input_tokens":9223372036854775807,"output_tokens":-9223372036854775808)"),
        assistant("b", "2025-03-01T12:00:01Z", R"("input_tokens":-9223372036854775808,"cache_read_input_tokens":-5)"),
        assistant("b", "2025-03-01T12:00:01Z", R"("output_tokens":9223372036854775807)"),
        assistant("c", "2025-03-01T12:00:02Z",
                  R"("input_tokens":9223372036854775807,"cache_read_input_tokens":1,"cache_creation_input_tokens":-10)"),
        assistant("d", "2025-03-01T12:00:03Z",
                  R"("input_tokens":1000000000,"cache_read_input_tokens":1000000000,"cache_creation_input_tokens":1000000000,"output_tokens":1000000000)"),
    }));
    // A bad line is counted under bad_lines and not under its type, so lines = bad_lines +
    // type:assistant = 4 + 1.
    EXPECT_EQ(chat.health, (std::map<std::string, int64_t>{{"lines", 5}, {"bad_lines", 4}, {"type:assistant", 1}}));
    ASSERT_EQ(chat.replies.size(), 1u);
    EXPECT_EQ(chat.replies[0].id, "d");
    // 3 × 10^9 is beyond the 32-bit range, so the context sum is kept in 64 bits.
    EXPECT_EQ(chat.replies[0].context, 3000000000);
    EXPECT_EQ(chat.replies[0].outputLast, 1000000000);
}

TEST(ClaudeCodeReader, EmptyFileAndUnfinishedLastLine) {
    // An empty input adds no health keys at all, not even lines with a count of 0.
    const ChatLog empty = parseBytes("");
    EXPECT_TRUE(empty.replies.empty());
    EXPECT_EQ(empty.bytesRead, 0u);
    EXPECT_TRUE(empty.health.empty());
    EXPECT_TRUE(empty.composition.empty());

    const std::string first = assistant("a", "2025-03-01T12:00:00Z", R"("output_tokens":1)");
    const std::string log = first + "\n" + assistant("b", "2025-03-01T12:00:01Z", R"("output_tokens":1)");
    // The third options flag holds back a last line that has no line end. Only a is read, and
    // bytesRead stops just after its LF.
    const ChatLog held = parseBytes(log, options(Mode::accurate, false, true));
    EXPECT_EQ(held.replies.size(), 1u);
    EXPECT_EQ(held.health.at("lines"), 1);
    EXPECT_EQ(held.bytesRead, first.size() + 1);
    // With the flag off the unfinished line b is read too. bytesRead still counts only through the
    // last line end, so a caller reading on from bytesRead sees b again.
    const ChatLog all = parseBytes(log, options(Mode::accurate, false, false));
    EXPECT_EQ(all.replies.size(), 2u);
    EXPECT_EQ(all.health.at("lines"), 2);
    EXPECT_EQ(all.bytesRead, first.size() + 1);
}

TEST(ClaudeCodeReader, FillsTheIdentityFromTheRelativePath) {
    // In this path the id is the first 15 characters of the file name and the parent is the first
    // 8 of the session folder. The project is the first path component, and the subagents folder
    // marks a helper.
    const ChatLog chat = parseBytes("", options(), "-home-me-app/0123456789/subagents/agent-abcdef0123456789.jsonl");
    EXPECT_EQ(chat.file, "-home-me-app/0123456789/subagents/agent-abcdef0123456789.jsonl");
    EXPECT_EQ(chat.id, "agent-abcdef012");
    EXPECT_EQ(chat.parent, "01234567");
    EXPECT_EQ(chat.project, "-home-me-app");
    EXPECT_TRUE(chat.isHelper);
}

// ---- listing ----------------------------------------------------------------------------------------

std::vector<std::string> listed(const std::filesystem::path& root) {
    std::vector<std::string> list;
    ClaudeCodeReader::listJSONL(root, "", list);
    std::sort(list.begin(), list.end());
    return list;
}

// The expected list leaves out hidden names and hidden folders, the upper-case .JSONL, and
// .jsonl.bak. A folder named folder.jsonl is entered, not listed. A name that is not valid UTF-8
// is kept.
TEST(ClaudeCodeReader, ListsJsonlFilesOfVisibleFoldersFollowingLinks) {
    TempDir dir;
    const auto& root = dir.path();
    dir.write("a.jsonl", "");
    dir.write(".hidden.jsonl", "");
    dir.write(".git/x.jsonl", "");
    dir.write("sub/x.jsonl", "");
    dir.write("sub/x.JSONL", "");
    dir.write("sub/x.jsonl.bak", "");
    dir.write("sub/deeper/y.jsonl", "");
    dir.write("folder.jsonl/z.jsonl", "");
    dir.write(std::string("bad\xFFname.jsonl"), "");
    std::filesystem::create_directory_symlink(root / "sub" / "deeper", root / "linked");  // listed twice
    std::filesystem::create_directory_symlink(root, root / "sub" / "loop");                 // a cycle
    std::filesystem::create_symlink(root / "gone.jsonl", root / "dangling.jsonl");
    std::filesystem::create_symlink(root / "a.jsonl", root / "alias.jsonl");

    // The folder behind linked is listed under both paths. The loop back to root adds nothing. The
    // dangling link is dropped, while the link to a file is listed under its own name.
    EXPECT_EQ(listed(root), (std::vector<std::string>{"a.jsonl", "alias.jsonl", "bad\xFFname.jsonl",
                                                      "folder.jsonl/z.jsonl", "linked/y.jsonl", "sub/deeper/y.jsonl",
                                                      "sub/x.jsonl"}));

    std::vector<std::string> withPrefix;
    // A non-empty prefix is joined to each found path with a slash.
    ClaudeCodeReader::listJSONL(root / "sub" / "deeper", "p", withPrefix);
    EXPECT_EQ(withPrefix, (std::vector<std::string>{"p/y.jsonl"}));

    std::vector<std::string> none;
    // A root that does not exist, or that is a file, adds nothing and throws nothing.
    ClaudeCodeReader::listJSONL(root / "missing", "", none);
    ClaudeCodeReader::listJSONL(root / "a.jsonl", "", none);
    EXPECT_TRUE(none.empty());
}

// From a/to-b the link to-a leads back to a, which is already on the path being walked, so it is
// not entered. A folder reached by a link whose target is not on that path is listed again, as
// b/two.jsonl is under a/to-b.
TEST(ClaudeCodeReader, ALinkCycleThroughTwoFoldersEnds) {
    TempDir dir;
    dir.write("a/one.jsonl", "");
    dir.write("b/two.jsonl", "");
    std::filesystem::create_directory_symlink(dir.path() / "b", dir.path() / "a" / "to-b");
    std::filesystem::create_directory_symlink(dir.path() / "a", dir.path() / "b" / "to-a");
    EXPECT_EQ(listed(dir.path()), (std::vector<std::string>{"a/one.jsonl", "a/to-b/two.jsonl", "b/to-a/one.jsonl",
                                                            "b/two.jsonl"}));
}

// The order equals plain byte order of the UTF-8 text: Z (U+005A) sorts before a, and - (U+002D)
// sorts before / (U+002F). Equal strings give false, as a strict ordering must.
TEST(CodePointLess, OrdersByUnicodeScalars) {
    const struct {
        std::string a;
        std::string b;
        bool less;
    } cases[] = {
        {"Z.jsonl", "a.jsonl", true},
        {"a-b.jsonl", "a/b.jsonl", true},
        {"ab", "abc", true},
        {"abc", "ab", false},
        {"abc", "abc", false},
        {"", "a", true},
        {"", "", false},
        {"x\xEF\xBF\xBD", "x\xF0\x9F\x98\x80", true},  // U+FFFD before U+1F600, unlike UTF-16 order
        {"\xEF\xBD\xA1", "\xF0\x90\x80\x80", true},      // U+FF61 before U+10000
        {"\xC3\xA9", "e\xCC\x81", false},                // no normalization: U+00E9 after e
    };
    for (const auto& c : cases) EXPECT_EQ(codePointLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// readAll returns chats in codePointLess order of their relative paths. Because - sorts before /,
// a-b.jsonl comes before the folder file a/b.jsonl, and chats[3] is b.jsonl with its one reply.
TEST(ClaudeCodeReader, ReadAllParsesEveryChatInCodePointOrder) {
    TempDir dir;
    dir.write("b.jsonl", jsonl({assistant("x", "2025-03-01T12:00:00Z", R"("output_tokens":1)")}));
    dir.write("Z.jsonl", "");
    dir.write("a-b.jsonl", "");
    dir.write("a/b.jsonl", "");
    const std::vector<ChatLog> chats = ClaudeCodeReader(options()).readAll(dir.path());
    std::vector<std::string> files;
    for (const ChatLog& chat : chats) files.push_back(chat.file);
    EXPECT_EQ(files, (std::vector<std::string>{"Z.jsonl", "a-b.jsonl", "a/b.jsonl", "b.jsonl"}));
    EXPECT_EQ(chats[3].replies.size(), 1u);
    // chatFiles lists the same paths in the same order as readAll.
    EXPECT_EQ(ClaudeCodeReader::chatFiles(dir.path()), files);

    TempDir emptyDir;
    EXPECT_TRUE(ClaudeCodeReader(options()).readAll(emptyDir.path()).empty());
}

// A Unix socket named b.jsonl is listed like a log but cannot be opened. readAll throws a
// FileError that carries the socket's path and the system message, after reading a.jsonl first.
TEST(ClaudeCodeReader, ReadAllFailsWithTheFirstUnreadableFile) {
    TempDir dir;
    dir.write("a.jsonl", "");
    const std::filesystem::path socketPath = dir.path() / "b.jsonl";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    // The zero-initialised address supplies the terminating zero after the copied path bytes.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::copy_n(socketPath.c_str(), socketPath.string().size(), address.sun_path);
    // bind creates the socket file at socketPath, inside the temporary folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    try {
        ClaudeCodeReader(options()).readAll(dir.path());
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.path(), socketPath.string());
        EXPECT_EQ(error.systemMessage(), "No such device or address");
    }
    ::close(sock);
}

// ---- first prompt -----------------------------------------------------------------------------------

TEST(ClaudeCodeReader, FirstPromptIsOneLineOfTheTextWithoutTags) {
    // Runs of white space become one space and the ends are trimmed. The text is cut to 200
    // user-perceived characters. An empty result gives no prompt, and so does every case here
    // whose text still begins with a tag after removal.
    const std::string a199(199, 'a');
    const struct {
        std::string text;
        std::optional<std::string> prompt;
    } cases[] = {
        {"  <command-name>/clear</command-name>\n  Fix the\tbuild  ", "Fix the build"},
        {"<ide_selection>int x = 1;\nint y;</ide_selection>", std::nullopt},
        {"<b>bold</b> text", std::nullopt},
        {"", std::nullopt},
        {" \r\n\t ", std::nullopt},
        {std::string(300, 'x'), std::string(200, 'x')},
        {"<system-reminder>a\nb</system-reminder>hello <local-command-stdout>out</local-command-stdout>world",
         "hello world"},
        {"<System-Reminder>x</System-Reminder> hi", std::nullopt},  // case-sensitive tag names
        {"<ide_a>x</ide_b> go", std::nullopt},                      // the closing tag must match
        {"<command-message>a</command-message><command-args>b</command-args>do it", "do it"},
        // White_Space separates (CR LF, NO-BREAK SPACE, EM SPACE); ZERO WIDTH SPACE and U+001F do not.
        {"a\r\nb\xC2\xA0" "c\xE2\x80\x83" "d\xE2\x80\x8B" "e\x1F" "f", "a b c d\xE2\x80\x8B" "e\x1F" "f"},
        // 200 user-perceived characters: the last one is e with a combining accent (two scalars).
        {a199 + "e\xCC\x81zz", a199 + "e\xCC\x81"},
        {std::string(198, 'a') + "\r\nzz", std::string(198, 'a') + " z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClaudeCodeReader::firstPrompt(c.text), c.prompt) << testing::PrintToString(c.text);
    }
}

// Texts are random joins of the pieces below, and removeTags must give exactly what the ICU
// pattern's removeAll gives. The backreference \1 makes the closing tag match the opening name,
// and .*? ends each match at the first such closing tag.
TEST(ClaudeCodeReader, RemovingTagsMatchesTheRegularExpression) {
    // The same pattern run by ICU is the reference for the linear scan.
    const Text::Regex pattern("<(ide_[a-z_]+|system-reminder|command-[a-z-]+|local-command-[a-z]+)>.*?</\\1>", true);
    // The near misses are chosen for the pattern: <ide_> lacks a letter after the underscore,
    // <command--> matches because - is allowed, and <system-reminderx> and <IDE_A> do not match.
    // CR LF and multi-byte UTF-8 pieces check line breaks and non-ASCII text inside a match.
    const std::vector<std::string> pieces = {
        "<ide_a>", "</ide_a>", "<ide_a_b>", "</ide_a_b>", "<ide_>", "</ide_>", "<system-reminder>",
        "</system-reminder>", "<system-reminderx>", "<command-x-y>", "</command-x-y>", "<command-x>", "</command-x>",
        "<command-->", "</command-->", "<local-command-out>", "</local-command-out>", "<local-command-o-t>",
        "</local-command-o-t>", "<b>", "</b>", "<", "</", ">", "x", "\n", "\r\n", "\xC3\xA9", "\xF0\x9F\x98\x80",
        "ide_a>", "<IDE_A>", "<<ide_a>>",
    };
    // A fixed seed makes every run build the same 3000 texts, so a failure repeats with the same
    // text.
    std::mt19937 random(20250301);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    // Zero pieces is possible, which also checks the empty text.
    std::uniform_int_distribution<int> count(0, 24);
    int changed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = count(random); n > 0; --n) text += pieces[pick(random)];
        const std::string removed = pattern.removeAll(text);
        ASSERT_EQ(ClaudeCodeReader::removeTags(text), removed) << testing::PrintToString(text);
        // Adds 1 for each text where the pattern removed something.
        changed += removed != text;
    }
    EXPECT_GT(changed, 1000);  // the pieces make many matches, not only misses
}

TEST(ClaudeCodeReader, RemovingTagsStaysLinearOnUnclosedTags) {
    // A backtracking engine needs minutes for this; every opening tag is left as it stands.
    std::string text;
    // Even i adds <ide_a>x and odd i adds <command-x>y, giving 200000 opening tags. The single
    // closing </ide_a> at the end belongs to the very first tag, so the whole text is one match
    // and becomes empty.
    for (int i = 0; i < 200000; ++i) text += i % 2 ? "<command-x>y" : "<ide_a>x";
    text += "</ide_a>";
    EXPECT_EQ(ClaudeCodeReader::removeTags(text), "");
    // Cuts the eight bytes of </ide_a>. No opening tag has its closing tag any more, so nothing is
    // removed; a scan that searched ahead from every opening tag would take time quadratic in the
    // length.
    text.resize(text.size() - 8);
    EXPECT_EQ(ClaudeCodeReader::removeTags(text), text);
}

}  // namespace
}  // namespace plovik

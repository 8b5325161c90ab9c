#include "core/common/Json.h"
#include "core/logs/LogLineHandler.h"
#include "core/logs/PlanLimits.h"
#include "core/nudges/NudgeConfig.h"
#include "tests/core/nudges/NudgeTestSupport.h"
#include "tests/core/nudges/ScriptRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sys/stat.h>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::LogReply;
using test::readFile;
using test::ScriptRun;
using test::writeFile;

constexpr const char* kPath = "PATH=/usr/local/bin:/usr/bin:/bin";

std::string replaced(std::string text, std::string_view from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The text in single quotes for the shell.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// A folder of the tools the scripts use, without jq.
fs::path toolsWithoutJq(const fs::path& folder) {
    fs::create_directories(folder);
    for (const char* tool : {"tac", "grep", "tail", "mkdir", "rmdir", "find", "rm", "mv", "cat"}) {
        for (const char* dir : {"/usr/bin/", "/bin/"}) {
            if (fs::exists(std::string(dir) + tool)) {
                fs::create_symlink(std::string(dir) + tool, folder / tool);
                break;
            }
        }
    }
    return folder;
}

void expectNoPlainText(const ScriptRun& run);

class NudgeScripts : public ::testing::Test {
protected:
    void SetUp() override {
        m_home.installer().install(true);
        const auto settings = test::parsedObject(m_home.settingsText());
        m_statusLine = *SettingsJson::asString(SettingsJson::find(*SettingsJson::asObject(SettingsJson::find(settings, "statusLine")), "command"));
        m_guard = *SettingsJson::asString(SettingsJson::find(*SettingsJson::asObject(&NudgeInstaller::ourGuardHooks(settings).at(0)), "command"));
        fs::create_directories(m_work);
    }

    void configure(const std::function<void(NudgeConfig&)>& change) const {
        NudgeConfig config = NudgeConfig::load(configFile());
        change(config);
        config.save(configFile());
    }

    // A chat log whose newest reply comes last; a user line and a helper reply after it must not count.
    fs::path writeLog(const std::vector<LogReply>& replies) const {
        const Instant now = Instant::now();
        std::string log = "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":\"start\"}}\n";
        for (const LogReply& reply : replies) log += test::logLine(reply, now);
        log += "{\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"content\":\"\\\"usage\\\": 9\"}]}}\n";
        log += test::logLine({.input = 1, .cacheRead = 900'000, .minutesAgo = 0, .sidechain = true}, now);
        const fs::path file = m_home.claude() / "projects/-home-user-shop/5d1e0c7a.jsonl";
        writeFile(file, log);
        return file;
    }

    static std::string statusInput(const fs::path& transcript) {
        return replaced(readFile(test::testData("nudges/statusline-limits.json")), "TRANSCRIPT", transcript.string());
    }
    static std::string promptInput(const fs::path& transcript, const std::string& prompt = "") {
        std::string input = replaced(readFile(test::testData("nudges/prompt-submit.json")), "TRANSCRIPT", transcript.string());
        if (!prompt.empty()) input = replaced(input, "Let's go on with the \\\"parser\\\": add the tests", prompt);
        return input;
    }

    ScriptRun run(const std::string& command, std::string_view input, const char* path = kPath) const {
        return test::runShell(command, input, {"HOME=" + m_home.claude().parent_path().string(), path, "LANG=C.UTF-8"}, m_work);
    }
    ScriptRun statusLine(std::string_view input, const char* path = kPath) const { return run(m_statusLine, input, path); }
    ScriptRun guard(std::string_view input, const char* path = kPath) const { return run(m_guard, input, path); }

    fs::path configFile() const { return m_home.plovik() / "nudge.json"; }
    fs::path limitsFile() const { return m_home.state() / "limits.jsonl"; }
    // The guard's note for the chat of the test inputs.
    fs::path stopNote() const { return m_home.state() / "guard-stop-5d1e0c7a-8f3b-4c2e-9a61-2b7f4e0d9c13.json"; }
    void clearStopNotes() const {
        if (!fs::is_directory(m_home.state())) return;
        for (const auto& entry : fs::directory_iterator(m_home.state()))
            if (entry.path().filename().string().starts_with("guard-stop")) fs::remove(entry.path());
    }

    test::ClaudeHome m_home;
    test::TempDir m_scratch{"plovik-work"};
    fs::path m_work = m_scratch / "work";
    std::string m_statusLine;
    std::string m_guard;
};

TEST_F(NudgeScripts, StatusLineShowsModelSizeLevelDollarsAndLimits) {
    configure([](NudgeConfig& c) { c.colors = false; });
    const NudgeConfig config = NudgeConfig::load(configFile());
    struct Case {
        LogReply reply;
        std::string size;
    };
    const Case cases[] = {
        {{.input = 500, .cacheRead = 58'000, .cacheWrite5m = 1'999}, "\u25CF 60K"},
        {{.input = 3, .cacheRead = 99'000, .cacheWrite1h = 997}, "\u25CF AMBER 100K: finish this task, then hand off"},
        {{.input = 0, .cacheRead = 149'999}, "\u25CF AMBER 149K: finish this task, then hand off"},
        {{.input = 1, .cacheRead = 150'000, .cacheWrite1h = 9'999}, "\u25CF RED 160K: write a hand-off, then /clear"},
    };
    for (const Case& c : cases) {
        const ScriptRun run = statusLine(statusInput(writeLog({{.input = 5, .cacheRead = 400'000, .minutesAgo = 3}, c.reply})));
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "Opus 5.5 | " + c.size + " | $1.44 | 5h 24% \u00B7 7d 41%\n");
        // The nudges screen's preview shows the same size text.
        EXPECT_NE(run.out.find(config.statusLineText((c.reply.input + c.reply.cacheRead + c.reply.cacheWrite5m + c.reply.cacheWrite1h) / 1000)),
                  std::string::npos);
    }

    // Claude Code's own samples carry no limit figures; their log is not there (a chat without replies yet).
    const ScriptRun sample = statusLine(readFile(test::realData("ccusage/statusline-test-opus4.json")));
    EXPECT_EQ(sample.out, "Opus 4.1 | \u25CF 0K | $0.09\n");
    EXPECT_EQ(statusLine(readFile(test::realData("ccusage/statusline-test.json"))).out, "Sonnet 4 | \u25CF 0K | $0.06\n");
}

TEST_F(NudgeScripts, StatusLineReadsARealLog) {
    configure([](NudgeConfig& c) { c.colors = false, c.idleWarn = false; });
    // The newest main-chat reply: 1 input + 98,729 cache read + 7,330 cache write = 106,060 tokens.
    const std::string input = replaced(readFile(test::realData("ccusage/statusline-test.json")),
                                       "/Users/ryoppippi/.config/claude/projects/-Users-ryoppippi-ghq-github-com-ccusage-ccusage/73cc9f9a-2775-4418-beec-bc36b62a1c6f.jsonl",
                                       test::realData("spotter/4d5611e5-241a-462a-8d15-5122611a9569.jsonl").string());
    EXPECT_EQ(statusLine(input).out, "Sonnet 4 | \u25CF AMBER 106K: finish this task, then hand off | $0.06\n");
}

// While a helper agent runs, the log fills with its lines and with progress lines quoting its replies, each
// with token counts of its own; the main chat's newest reply may lie far behind them.
TEST_F(NudgeScripts, StatusLineFindsTheMainReplyBehindHelperAndProgressLines) {
    configure([](NudgeConfig& c) { c.colors = false, c.idleWarn = false; });
    const Instant now = Instant::now();
    const std::string helper = test::logLine({.input = 3, .cacheRead = 20'000, .minutesAgo = 0, .model = "claude-haiku-4-5", .sidechain = true}, now);
    const auto progress = [&](size_t padding) {
        return "{\"type\":\"progress\",\"isSidechain\":false,\"timestamp\":\"" + test::logTime(now) +
               "\",\"data\":{\"type\":\"agent_progress\",\"message\":{\"type\":\"assistant\",\"timestamp\":\"" +
               test::logTime(now) + "\",\"message\":{\"model\":\"claude-haiku-4-5\",\"usage\":{\"input_tokens\":5,"
               "\"cache_read_input_tokens\":30000}}},\"text\":\"" + std::string(padding, 'x') + "\"}}\n";
    };
    struct Case {
        const char* what;
        size_t lines;    // helper and progress lines, in turn, after the reply
        size_t padding;  // bytes of text in each progress line
    };
    const Case cases[] = {
        {"25 lines", 25, 100},
        // Far more than the end that is read first: the read goes further back.
        {"5 MB of lines", 500, 20'000},
    };
    for (const Case& c : cases) {
        std::string log = test::logLine({.input = 7, .cacheRead = 171'000, .cacheWrite5m = 1'234, .minutesAgo = 2}, now);
        for (size_t i = 0; i < c.lines; ++i) log += i % 2 ? helper : progress(c.padding);
        const fs::path file = m_home.claude() / "projects/-home-user-shop/busy.jsonl";
        writeFile(file, log);
        EXPECT_EQ(statusLine(statusInput(file)).out, "Opus 5.5 | \u25CF RED 172K: write a hand-off, then /clear | $1.44 | 5h 24% \u00B7 7d 41%\n")
            << c.what;
    }
}

// An image that Claude reads, a pasted screenshot or a document makes a log line of several MB, often the last one
// for a while. The scripts pass over such lines without reading them whole, within 64 MiB of memory whatever
// their size, and still find the reply before them; behind too many of them the size is unknown.
TEST_F(NudgeScripts, ChatSizeIsFoundPastLinesTooLongToBeAReply) {
    configure([](NudgeConfig& c) { c.colors = false, c.idleWarn = false; });
    const Instant now = Instant::now();
    const auto image = [&](size_t bytes) {
        return "{\"type\":\"user\",\"timestamp\":\"" + test::logTime(now) +
               "\",\"message\":{\"role\":\"user\",\"content\":[{\"type\":"
               "\"tool_result\",\"content\":[{\"type\":\"image\",\"source\":{\"type\":\"base64\",\"data\":\"" +
               std::string(bytes, 'A') + "\"}}]}]}}\n";
    };
    const std::string reply =
        test::logLine({.input = 7, .cacheRead = 171'000, .cacheWrite5m = 1'234, .minutesAgo = 2}, now);
    const std::string helper = test::logLine(
        {.input = 3, .cacheRead = 20'000, .minutesAgo = 0, .model = "claude-haiku-4-5", .sidechain = true}, now);
    std::string earlier;  // a chat's earlier lines, more than the few that a fresh chat has
    for (int i = 0; i < 40; ++i) earlier += test::logLine({.input = 1, .cacheRead = 1'000 + i, .minutesAgo = 30}, now);
    const std::string found =
        "Opus 5.5 | \u25CF RED 172K: write a hand-off, then /clear | $1.44 | 5h 24% \u00B7 7d 41%\n";
    const std::string unknown = "Opus 5.5 | Plovik cannot read this chat log | $1.44 | 5h 24% \u00B7 7d 41%\n";
    const std::string empty = "Opus 5.5 | \u25CF 0K | $1.44 | 5h 24% \u00B7 7d 41%\n";
    struct Case {
        const char* what;
        std::function<std::string()> log;
        std::string out;
    };
    const Case cases[] = {
        {"a 60 MB line last", [&] { return earlier + reply + image(60 << 20); }, found},
        {"twenty helper lines between the reply and a 20 MB line",
         [&] {
             std::string log = earlier + reply;
             for (int i = 0; i < 20; ++i) log += helper;
             return log + image(20 << 20);
         },
         found},
        {"a fresh chat: the reply, a 3 MB line and two helper lines",
         [&] { return reply + image(3 << 20) + helper + helper; }, found},
        {"a fresh chat: the reply and a 60 MB line", [&] { return reply + image(60 << 20); }, found},
        {"a fresh chat whose one line is 60 MB", [&] { return image(60 << 20); }, empty},
        {"three long lines in a row, then a helper line",
         [&] { return earlier + reply + image(400'000) + image(2 << 20) + image(300'000) + helper; }, found},
        {"nine long lines in a row",
         [&] {
             std::string log = earlier + reply;
             for (int i = 0; i < 9; ++i) log += image(300'000);
             return log;
         },
         unknown},
    };
    const fs::path file = m_home.claude() / "projects/-home-user-shop/images.jsonl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(file, c.log());
        EXPECT_EQ(run("ulimit -v 65536 && " + m_statusLine, statusInput(file)).out, c.out);
    }
    // The guard reads the same way: a big chat whose saved copy expired, behind a 60 MB line. (Another log: the
    // status line has noted a recent reply for this one.)
    const fs::path other = m_home.claude() / "projects/-home-user-shop/expired.jsonl";
    writeFile(other,
              earlier +
                  test::logLine({.input = 2, .cacheRead = 190'000, .cacheWrite1h = 9'998, .minutesAgo = 75}, now) +
                  image(60 << 20));
    const ScriptRun guarded = run("ulimit -v 65536 && " + m_guard, promptInput(other));
    expectNoPlainText(guarded);
    EXPECT_NE(guarded.out.find("this chat holds 200K tokens and you have been away 75 minutes"), std::string::npos)
        << guarded.out;
}

// The size the status line shows is the one the app reads from the same log: the newest reply of the main chat,
// on every tenth prefix of every real chat (helper lines within a main chat's file are the helper's, not the
// chat's). The installed library's reading is run over each prefix, one shell for many, four shells at a time:
// a whole status line for each of the thousand prefixes would take minutes.
// A reply whose usage holds a count that cannot be real is a bad line to the app, not a reply: the status line
// passes over it as well and shows the size of the reply before it.
TEST_F(NudgeScripts, StatusLinePassesOverRepliesWithImpossibleCounts) {
    configure([](NudgeConfig& c) { c.colors = false, c.idleWarn = false; });
    const Instant now = Instant::now();
    const std::string good = test::logLine({.input = 7, .cacheRead = 171'000, .cacheWrite5m = 1'234, .minutesAgo = 2}, now);
    const std::string ok = test::logLine({.input = 1, .cacheRead = 9'000, .minutesAgo = 1}, now);
    const std::string replaced = "\"input_tokens\":1,";
    const auto with = [&](const std::string& count) {
        std::string line = ok;
        line.replace(line.find(replaced), replaced.size(), "\"input_tokens\":" + count + ",");
        return line;
    };
    const fs::path file = m_home.claude() / "projects/-home-user-shop/impossible.jsonl";
    for (const char* count : {"-50000000", "1000000001", "9223372036854775807", "1e300", "-0.5"}) {
        SCOPED_TRACE(count);
        writeFile(file, good + with(count));
        EXPECT_EQ(statusLine(statusInput(file)).out,
                  "Opus 5.5 | \u25CF RED 172K: write a hand-off, then /clear | $1.44 | 5h 24% \u00B7 7d 41%\n");
    }
    // A billion itself is a count.
    writeFile(file, good + with("1000000000"));
    EXPECT_NE(statusLine(statusInput(file)).out.find(" 1000009K: "), std::string::npos);

    // More written to the cache for an hour than at all cannot be real either, the two compared as the app reads
    // them (cut toward zero); as much is a reply, of 1 + 9,000 + 1,000 tokens.
    const auto split = [&](const std::string& whole, const std::string& hour) {
        const std::string wholeKey = "\"cache_creation_input_tokens\":", hourKey = "\"ephemeral_1h_input_tokens\":";
        std::string line = ok;
        line.replace(line.find(wholeKey + "0,"), wholeKey.size() + 2, wholeKey + whole + ",");
        line.replace(line.find(hourKey + "0}"), hourKey.size() + 2, hourKey + hour + "}");
        return line;
    };
    const struct {
        std::string whole, hour, size;
    } splits[] = {
        {"1000", "1000000000", "RED 172K: write a hand-off, then /clear"},
        {"999.9", "1000", "RED 172K: write a hand-off, then /clear"},
        {"0", "1", "RED 172K: write a hand-off, then /clear"},
        {"1000", "1000", "10K"},
        {"1000.2", "1000.9", "10K"},
    };
    for (const auto& c : splits) {
        SCOPED_TRACE(c.whole + " " + c.hour);
        writeFile(file, good + split(c.whole, c.hour));
        EXPECT_EQ(statusLine(statusInput(file)).out,
                  "Opus 5.5 | \u25CF " + c.size + " | $1.44 | 5h 24% \u00B7 7d 41%\n");
    }
}

TEST_F(NudgeScripts, ChatSizeMatchesTheReaderOnEveryPrefixOfTheRealChats) {
    const fs::path root = test::realData("");
    std::vector<fs::path> chats;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".jsonl") chats.push_back(entry.path());
    ASSERT_GE(chats.size(), 20u);
    std::sort(chats.begin(), chats.end());

    const fs::path prefixes = m_scratch / "prefixes";
    fs::create_directories(prefixes);
    JsonDecoder decoder, handlerDecoder;
    std::vector<std::pair<std::string, int64_t>> expected;  // where the prefix ends, the reader's size
    for (const fs::path& chat : chats) {
        const std::vector<std::string> lines = linesOf(readFile(chat));
        // The reader takes the main chat's lines one by one; a copy of its state is finished at each prefix.
        LogLineHandler reader(ParseOptions::scanner(), "chat.jsonl", handlerDecoder);
        std::string prefix;
        std::string padded;  // the handler reads a line in place, with the decoder's padding readable after it
        for (size_t n = 0; n < lines.size(); ++n) {
            prefix += lines[n] + "\n";
            const JsonRef line = decoder.decode(lines[n]);
            const JsonRef sidechain = line.isObject() ? line.get("isSidechain") : JsonRef{};
            padded.assign(lines[n]).append(JsonDecoder::kPadding, ' ');
            if (!(sidechain.is(JsonKind::Bool) && sidechain.node()->boolean))
                reader.handle(std::string_view(padded.data(), lines[n].size()));
            if ((n + 1) % 10 != 0 && n + 1 != lines.size()) continue;
            writeFile(prefixes / (std::to_string(expected.size()) + ".jsonl"), prefix);
            const ChatLog log = LogLineHandler(reader).finish(prefix.size());
            expected.emplace_back(chat.lexically_relative(root).string() + " to line " + std::to_string(n + 1),
                                  log.replies.empty() ? 0 : log.replies.back().context);
        }
    }
    ASSERT_GT(expected.size(), 1000u);
    const std::string script = ". " + quoted((m_home.plovik() / "plovik-lib.sh").string()) +
                               "; input=; for f; do plovik_run \"$f\" \"$PLOVIK_JQ_LIB plovik_chat | .more // .c\"; "
                               "printf '%s\\n' \"$PLOVIK_OUT\" > \"$f.out\"; done";
    run("ls " + prefixes.string() + "/[0-9]*.jsonl | xargs -P 4 -n 40 bash -c " + quoted(script) + " sizes", "");
    size_t wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string out = readFile(prefixes / (std::to_string(i) + ".jsonl.out"));
        if (out != std::to_string(expected[i].second) + "\n" && ++wrong <= 10)
            ADD_FAILURE() << expected[i].first << ": " << out << " where the reader has " << expected[i].second;
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(NudgeScripts, StatusLineNotesAnExpiredSavedCopyOfABigChat) {
    configure([](NudgeConfig& c) { c.colors = false; });
    const NudgeConfig config = NudgeConfig::load(configFile());
    const std::string note = " | saved chat expired (75m): next reply re-saves\u2026 Hand off instead?";
    const LogReply big{.input = 2, .cacheRead = 190'000, .cacheWrite1h = 9'998, .minutesAgo = 75.4};
    EXPECT_EQ(statusLine(statusInput(writeLog({big}))).out,
              "Opus 5.5 | " + config.statusLineText(200) + note + " | $1.44 | 5h 24% \u00B7 7d 41%\n");

    struct Case {
        std::vector<LogReply> log;
        bool expired;
    };
    const Case cases[] = {
        {{{.cacheRead = 200'000, .cacheWrite1h = 10, .minutesAgo = 59}}, false},
        // Five-minute writes: the copy lasts five minutes.
        {{{.cacheRead = 200'000, .cacheWrite5m = 10, .minutesAgo = 7}}, true},
        // The newest reply wrote nothing: the lifetime of the newest write counts.
        {{{.cacheRead = 200'000, .cacheWrite1h = 10, .minutesAgo = 30}, {.cacheRead = 200'010, .minutesAgo = 20}}, false},
        {{{.cacheRead = 200'000, .cacheWrite5m = 10, .minutesAgo = 30}, {.cacheRead = 200'010, .minutesAgo = 20}}, true},
        // At or under the comeback size nothing is said.
        {{{.input = 0, .cacheRead = 100'000, .minutesAgo = 300}}, false},
        {{{.input = 0, .cacheRead = 100'001, .minutesAgo = 300}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusLine(statusInput(writeLog(c.log))).out.find("saved chat expired") != std::string::npos, c.expired)
            << c.log.back().minutesAgo;

    // Past a day, the time away is written in days.
    for (const auto& [minutes, shown] : {std::pair{1439.5, "(1439m)"}, std::pair{1440.5, "(1d)"}, std::pair{207478.0, "(144d)"}}) {
        LogReply away = big;
        away.minutesAgo = minutes;
        EXPECT_NE(statusLine(statusInput(writeLog({away}))).out.find(std::string("saved chat expired ") + shown), std::string::npos) << shown;
    }

    configure([](NudgeConfig& c) { c.idleWarn = false; });
    EXPECT_EQ(statusLine(statusInput(writeLog({big}))).out.find("expired"), std::string::npos);
    configure([](NudgeConfig& c) { c.idleWarn = true, c.comebackK = 200; });
    EXPECT_EQ(statusLine(statusInput(writeLog({big}))).out.find("expired"), std::string::npos);
}

TEST_F(NudgeScripts, StatusLineColoursItsLevels) {
    const LogReply big{.cacheRead = 199'990, .cacheWrite1h = 10, .minutesAgo = 90};
    EXPECT_EQ(statusLine(statusInput(writeLog({big}))).out,
              "Opus 5.5 | \x1b[31m\u25CF RED 200K: write a hand-off, then /clear\x1b[0m\x1b[31m | saved chat expired (90m): next "
              "reply re-saves\u2026 Hand off instead?\x1b[0m | $1.44 | 5h 24% \u00B7 7d 41%\n");
    EXPECT_TRUE(statusLine(statusInput(writeLog({{.cacheRead = 20'000}}))).out.starts_with("Opus 5.5 | \x1b[32m\u25CF 20K\x1b[0m |"));
}

TEST_F(NudgeScripts, StatusLineRecordsOneLimitsLineAMinute) {
    const fs::path log = writeLog({{.input = 1, .cacheRead = 120'000, .cacheWrite5m = 345}});
    statusLine(statusInput(log));
    statusLine(statusInput(log));
    auto samples = PlanLimits::readSamples(limitsFile());
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].session, "5d1e0c7a-8f3b-4c2e-9a61-2b7f4e0d9c13");
    EXPECT_EQ(samples[0].fiveHour, 23.5);
    EXPECT_EQ(samples[0].sevenDay, 41.2);
    EXPECT_EQ(samples[0].context, 120'346);
    EXPECT_LE(std::abs(samples[0].t.seconds() - Instant::now().seconds()), 30.0);

    // A minute later the next reading goes in.
    std::string line = readFile(limitsFile());
    const auto t = static_cast<int64_t>(samples[0].t.seconds());
    line = replaced(line, "{\"t\":" + std::to_string(t), "{\"t\":" + std::to_string(t - 60));
    writeFile(limitsFile(), line);
    statusLine(replaced(statusInput(log), "\"used_percentage\": 41.2", "\"used_percentage\": 42"));
    samples = PlanLimits::readSamples(limitsFile());
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].sevenDay, 42.0);

    // Several chats drawing their status lines at once still add one line.
    fs::remove(limitsFile());
    writeFile(m_work / "in.json", statusInput(log));
    run("for i in 1 2 3 4 5 6 7 8 9 10; do " + m_statusLine + " < in.json > /dev/null & done; wait", "");
    EXPECT_EQ(PlanLimits::readSamples(limitsFile()).size(), 1u);

    // Only with log_limits on, and only when Claude Code passes figures.
    fs::remove(limitsFile());
    statusLine(readFile(test::realData("ccusage/statusline-test-sonnet4.json")));
    EXPECT_FALSE(fs::exists(limitsFile()));
    configure([](NudgeConfig& c) { c.logLimits = false; });
    statusLine(statusInput(log));
    EXPECT_FALSE(fs::exists(limitsFile()));
}

// A cost shows only when it can be one, and a limit reading only from 0 to 1,000 %: anything else is neither shown
// nor written to limits.jsonl, which the app reads. A reading taken just as a stop comes passes 100 % and is shown
// and stored as any other; -0 is 0, without its minus sign.
TEST_F(NudgeScripts, StatusLineShowsAndStoresOnlyPossibleFigures) {
    configure([](NudgeConfig& c) { c.colors = false; });
    const fs::path log = writeLog({{.cacheRead = 50'000}});
    struct Case {
        const char* cost;
        const char* fiveHour;
        const char* sevenDay;
        std::string shown;  // what follows the size
        std::optional<double> storedFive, storedSeven;
    };
    const Case cases[] = {
        {"1.444", "23.5", "41.2", " | $1.44 | 5h 24% \u00B7 7d 41%", 23.5, 41.2},
        {"0", "0", "100", " | $0.00 | 5h 0% \u00B7 7d 100%", 0.0, 100.0},
        {"1e300", "-5", "41.2", " | 7d 41%", std::nullopt, 41.2},
        {"1e400", "1000.5", "1e400", "", std::nullopt, std::nullopt},
        {"-0.01", "23.5", "-1e-9", " | 5h 24%", 23.5, std::nullopt},
        {"90071992547409.92", "1e-300", "123456789012345678901234567890", " | 5h 0%", 1e-300, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cost) + " " + c.fiveHour + " " + c.sevenDay);
        fs::remove(limitsFile());
        std::string input =
            replaced(statusInput(log), "\"total_cost_usd\": 1.444", std::string("\"total_cost_usd\": ") + c.cost);
        input = replaced(input, "\"used_percentage\": 23.5", std::string("\"used_percentage\": ") + c.fiveHour);
        input = replaced(input, "\"used_percentage\": 41.2", std::string("\"used_percentage\": ") + c.sevenDay);
        EXPECT_EQ(statusLine(input).out, "Opus 5.5 | \u25CF 50K" + c.shown + "\n");
        const std::string stored = fs::exists(limitsFile()) ? readFile(limitsFile()) : "";
        if (!c.storedFive && !c.storedSeven) {
            EXPECT_EQ(stored, "");
            continue;
        }
        ASSERT_EQ(linesOf(stored).size(), 1u) << stored;
        EXPECT_EQ(stored.find("e+"), std::string::npos) << stored;
        const std::optional<LimitSample> sample = PlanLimits::parseSample(linesOf(stored)[0]);
        ASSERT_TRUE(sample) << stored;
        EXPECT_EQ(sample->fiveHour, c.storedFive);
        EXPECT_EQ(sample->sevenDay, c.storedSeven);
    }

    // The same reading in both members: what the line shows of each, and the figure it stores.
    const struct {
        std::string figure;
        std::string shown;   // the rounded percentage, empty for no reading
        std::string stored;  // as written to limits.jsonl
    } readings[] = {
        {"-5", "", ""},           {"-0", "0", "0"},      {"0", "0", "0"},
        {"99.5", "100", "99.5"},  {"100", "100", "100"}, {"103.5", "104", "103.5"},
        {"1000", "1000", "1000"}, {"1000.5", "", ""},    {"1e400", "", ""},
    };
    for (const auto& r : readings) {
        SCOPED_TRACE(r.figure);
        fs::remove(limitsFile());
        std::string input = replaced(statusInput(log), "\"used_percentage\": 23.5", "\"used_percentage\": " + r.figure);
        input = replaced(input, "\"used_percentage\": 41.2", "\"used_percentage\": " + r.figure);
        const std::string limits = r.shown.empty() ? "" : " | 5h " + r.shown + "% \u00B7 7d " + r.shown + "%";
        EXPECT_EQ(statusLine(input).out, "Opus 5.5 | \u25CF 50K | $1.44" + limits + "\n");
        const std::string stored = fs::exists(limitsFile()) ? readFile(limitsFile()) : "";
        if (r.stored.empty()) {
            EXPECT_EQ(stored, "");
            continue;
        }
        ASSERT_EQ(linesOf(stored).size(), 1u) << stored;
        EXPECT_NE(stored.find("\"five_hour\":" + r.stored + ",\"seven_day\":" + r.stored + ","), std::string::npos)
            << stored;
        const std::optional<LimitSample> sample = PlanLimits::parseSample(linesOf(stored)[0]);
        ASSERT_TRUE(sample) << stored;
        EXPECT_EQ(sample->fiveHour, std::stod(r.stored));
        EXPECT_EQ(sample->sevenDay, std::stod(r.stored));
    }
}

// A prompt of several MB (a pasted document) is not read whole: the guard decides on the fields before it and its
// head, lets a slash command or a message to a chat whose copy lasts through, and quotes the head in a stop.
TEST_F(NudgeScripts, GuardDecidesOnAHugePromptFromItsHead) {
    const fs::path expired = writeLog({{.input = 2, .cacheRead = 190'000, .cacheWrite1h = 9'998, .minutesAgo = 75}});
    std::string body;
    for (int i = 0; body.size() < 10'000'000; ++i) body += "line " + std::to_string(i) + "\\n";
    // Escapes cut at the 4096th character: a \u escape, and a character outside the BMP (two of them).
    const std::string escaped = std::string(4093, 'x') + "\\u00e9 and on" + body;
    const std::string surrogate = std::string(4090, 'x') + "\\ud83d\\ude00" + body;
    struct Case {
        const char* what;
        std::string prompt;
        std::string says;  // empty: the message goes through
    };
    const Case cases[] = {
        {"a stop quotes the head", body, "Your message:\\n" + body.substr(0, 4096) + "\u2026\"}"},
        {"a \\u escape cut", escaped, "Your message:\\n" + std::string(4093, 'x') + "\u2026\"}"},
        {"a surrogate pair cut", surrogate, "Your message:\\n" + std::string(4090, 'x') + "\u2026\"}"},
        {"a slash command", "  /compact " + body, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearStopNotes();
        const ScriptRun run = guard(promptInput(expired, c.prompt));
        expectNoPlainText(run);
        if (c.says.empty())
            EXPECT_EQ(run.out, "");
        else
            EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out.substr(0, 300);
    }
    // A chat whose saved copy lasts: through.
    EXPECT_EQ(guard(promptInput(writeLog({{.cacheRead = 190'000, .cacheWrite1h = 10, .minutesAgo = 20}}), body)).out,
              "");
}

TEST_F(NudgeScripts, StatusLineFailsSoft) {
    const fs::path noJq = toolsWithoutJq(m_scratch / "bin");
    const std::string noJqPath = "PATH=" + noJq.string();
    const std::string input = statusInput(writeLog({{.cacheRead = 50'000}}));
    EXPECT_EQ(statusLine(input, noJqPath.c_str()).out, "Plovik status line: install jq to see the chat size\n");
    EXPECT_EQ(statusLine("not json").out, "Plovik status line: no status input from Claude Code\n");

    configure([](NudgeConfig& c) { c.colors = false; });
    const fs::path folder = m_home.claude() / "projects/a-folder.jsonl";
    fs::create_directories(folder);
    EXPECT_EQ(statusLine(statusInput(folder)).out, "Opus 5.5 | Plovik cannot read this chat log | $1.44 | 5h 24% \u00B7 7d 41%\n");

    // An unreadable or broken thresholds file gives the defaults, coloured.
    for (const char* broken : {"{\"red_k\": ", "[]"}) {
        writeFile(configFile(), broken);
        EXPECT_TRUE(statusLine(input).out.starts_with("Opus 5.5 | \x1b[32m\u25CF 50K\x1b[0m |")) << broken;
    }
}

// The guard's output is nothing, or one JSON object holding only fields that Claude Code shows to the user.
void expectNoPlainText(const ScriptRun& run) {
    EXPECT_EQ(run.exitCode, 0);
    if (run.out.empty()) return;
    ASSERT_TRUE(run.out.ends_with("}\n") && run.out.find('\n') == run.out.size() - 1) << run.out;
    const auto object = test::parsedObject(run.out);
    for (const auto& [key, value] : object)
        EXPECT_TRUE(key == "decision" || key == "reason" || key == "systemMessage") << key;
}

TEST_F(NudgeScripts, GuardStopsTheFirstMessageOfAnExpensiveComebackOnce) {
    // 200,000 tokens on Opus 5.5 written again for an hour's lifetime at $8 a million: $1.60.
    const fs::path log = writeLog({{.input = 2, .cacheRead = 190'000, .cacheWrite1h = 9'998, .minutesAgo = 75.4}});
    const ScriptRun first = guard(promptInput(log));
    expectNoPlainText(first);
    const auto stop = test::parsedObject(first.out);
    EXPECT_EQ(*SettingsJson::asString(SettingsJson::find(stop, "decision")), "block");
    EXPECT_EQ(*SettingsJson::asString(SettingsJson::find(stop, "reason")),
              "Plovik stopped this message: this chat holds 200K tokens and you have been away 75 minutes, longer than its "
              "saved copy lasts (60 minutes), so the next reply re-saves all of it: about $1.60.\n"
              "Cheaper: ask for a hand-off note, then /clear and go on in a fresh chat.\n"
              "To go ahead anyway, send it again within 10 minutes.\n\n"
              "Your message:\nLet's go on with the \"parser\": add the tests");
    EXPECT_TRUE(fs::exists(stopNote()));

    // Sent again within the window: through, and the note is spent.
    const ScriptRun again = guard(promptInput(log));
    expectNoPlainText(again);
    EXPECT_EQ(again.out, "");
    EXPECT_FALSE(fs::exists(stopNote()));

    // Slash commands always go through.
    EXPECT_EQ(guard(promptInput(log, "/clear")).out, "");
    EXPECT_EQ(guard(promptInput(log, "  /compact keep the plan")).out, "");

    // A stop in another chat, or one older than the window, does not let this message through.
    const ScriptRun third = guard(promptInput(log));
    expectNoPlainText(third);
    ASSERT_NE(third.out, "");
    std::string note = readFile(stopNote());
    writeFile(stopNote(), replaced(note, "5d1e0c7a-8f3b-4c2e-9a61-2b7f4e0d9c13", "another-chat"));
    EXPECT_NE(guard(promptInput(log)).out, "");
    note = readFile(stopNote());
    const size_t at = note.find("\"t\":") + 4;
    const int64_t t = std::stoll(note.substr(at));
    writeFile(stopNote(), note.substr(0, at) + std::to_string(t - 11 * 60) + "}\n");
    EXPECT_NE(guard(promptInput(log)).out, "");

    // A window of no time would stop this chat for good: it counts as a minute.
    configure([](NudgeConfig& c) { c.guardWindowMin = 0; });
    fs::remove(stopNote());
    EXPECT_NE(guard(promptInput(log)).out.find("send it again within 1 minute.\\n"), std::string::npos);
    EXPECT_EQ(guard(promptInput(log)).out, "");
}

// Each chat has its own note: a stop in one chat does not spend or replace the stop of another.
TEST_F(NudgeScripts, GuardLetsTheMessageOfEachStoppedChatThrough) {
    const fs::path log = writeLog({{.input = 2, .cacheRead = 190'000, .cacheWrite1h = 9'998, .minutesAgo = 75.4}});
    const auto chat = [&](const std::string& session) {
        return replaced(promptInput(log), "5d1e0c7a-8f3b-4c2e-9a61-2b7f4e0d9c13", session);
    };
    for (const char* session : {"chat-a", "chat-b"})
        EXPECT_NE(guard(chat(session)).out.find("\"decision\":\"block\""), std::string::npos) << session;
    for (const char* session : {"chat-a", "chat-b"}) EXPECT_EQ(guard(chat(session)).out, "") << session;
    // Spent: the next comeback message of either chat is stopped again.
    EXPECT_NE(guard(chat("chat-a")).out, "");

    // Notes older than the window are cleared when the guard stops a message, and so are the temporary copies
    // that a guard stopped halfway left; one being written now stays.
    const fs::path old = m_home.state() / "guard-stop-chat-old.json";
    const fs::path leftOver = m_home.state() / "guard-stop-chat-old.json.4242", beingWritten = m_home.state() / "guard-stop-chat-d.json.4343";
    writeFile(old, "{\"chat\":\"chat-old\",\"t\":1000}\n");
    writeFile(leftOver, "{\"chat\":");
    writeFile(beingWritten, "{\"chat\":");
    const fs::file_time_type hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(old, hourAgo);
    fs::last_write_time(leftOver, fs::file_time_type::clock::now() - std::chrono::minutes(3));
    EXPECT_NE(guard(chat("chat-c")).out, "");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(leftOver));
    EXPECT_TRUE(fs::exists(beingWritten));
    EXPECT_TRUE(fs::exists(m_home.state() / "guard-stop-chat-c.json"));
}

// The guard prices the re-save from the table Plovik installed beside it: the longest prefix of the model's name,
// the lifetime of the chat's cache writes; no dollar figure for a model the table lacks.
TEST_F(NudgeScripts, GuardPricesFromTheInstalledTable) {
    struct Case {
        std::string model;
        LogReply reply;
        std::string cost;  // empty: no dollar figure
    };
    const Case cases[] = {
        // 200,000 tokens at $10 a million for an hour's lifetime, $6.25 for five minutes.
        {"claude-opus-4-8", {.input = 0, .cacheRead = 200'000, .cacheWrite1h = 1, .minutesAgo = 90}, "$2.00"},
        {"claude-opus-4-8-20260101", {.input = 0, .cacheRead = 200'000, .cacheWrite5m = 1, .minutesAgo = 30}, "$1.25"},
        {"claude-fable-5", {.input = 0, .cacheRead = 200'000, .cacheWrite1h = 1, .minutesAgo = 90}, "$4.00"},
        // Above 100,000 tokens Haiku 5.5 costs five times as much: 0.2 × 5 × 0.2.
        {"claude-haiku-5-5", {.input = 0, .cacheRead = 200'000, .cacheWrite1h = 1, .minutesAgo = 90}, "$0.20"},
        {"claude-opus-4-9", {.input = 0, .cacheRead = 200'000, .cacheWrite1h = 1, .minutesAgo = 90}, ""},
        {"gpt-5", {.input = 0, .cacheRead = 200'000, .cacheWrite1h = 1, .minutesAgo = 90}, ""},
    };
    configure([](NudgeConfig& c) { c.guardMode = NudgeConfig::GuardMode::warn; });
    for (const Case& c : cases) {
        LogReply reply = c.reply;
        reply.model = c.model;
        const std::string out = guard(promptInput(writeLog({reply}))).out;
        if (c.cost.empty()) EXPECT_NE(out.find("re-saves all of it. Next time"), std::string::npos) << c.model << out;
        else EXPECT_NE(out.find("re-saves all of it: about " + c.cost + ". Next time"), std::string::npos) << c.model << out;
    }
    // Without the table (removed by hand), no dollar figure at all.
    fs::remove(m_home.plovik() / "prices.json");
    EXPECT_NE(guard(promptInput(writeLog({cases[0].reply}))).out.find("re-saves all of it. Next time"), std::string::npos);
}

// The status line notes each chat's newest reply, and the guard lets a message through on that note alone
// only when it proves no saved copy has expired: a reply at most five minutes old, or a note written after the
// log's last change whose reply is within its copy's lifetime. Every other note leaves the decision to the log,
// which here holds a big chat whose hour-long copy expired 75 minutes ago.
TEST_F(NudgeScripts, GuardTrustsOnlyAReplyNoteThatProvesTheCopyLasts) {
    const fs::path log = writeLog({{.input = 2, .cacheRead = 190'000, .cacheWrite1h = 9'998, .minutesAgo = 75}});
    configure([](NudgeConfig& c) { c.guardMode = NudgeConfig::GuardMode::warn; });
    const fs::path note = m_home.state() / "reply-5d1e0c7a-8f3b-4c2e-9a61-2b7f4e0d9c13.txt";

    // The status line's own note of this chat: the reply's time, its copy's lifetime and the log.
    ASSERT_EQ(statusLine(statusInput(log)).exitCode, 0);
    const std::string noted = readFile(note);
    const int64_t now = Instant::now().micros / 1'000'000;
    EXPECT_NEAR(static_cast<double>(std::stoll(noted)), static_cast<double>(now - 75 * 60), 2.0);
    EXPECT_EQ(noted.substr(noted.find(' ')), " 60 " + log.string() + "\n");
    EXPECT_NE(guard(promptInput(log)).out, "");

    struct Case {
        const char* what;
        std::string note;
        bool noteIsNewer;  // written after the log's last change
        bool acts;
    };
    const auto line = [&](int64_t minutesAgo, int ttl, const fs::path& path) {
        return std::to_string(now - minutesAgo * 60) + " " + std::to_string(ttl) + " " + path.string() + "\n";
    };
    const Case cases[] = {
        {"a reply two minutes old", line(2, 60, log), true, false},
        {"a reply two minutes old, the log written since", line(2, 60, log), false, false},
        {"within the hour, nothing written since", line(30, 60, log), true, false},
        {"within the hour, the log written since", line(30, 60, log), false, true},
        {"past a five-minute copy", line(30, 5, log), true, true},
        {"another chat's log", line(2, 60, m_work / "other.jsonl"), true, true},
        {"a time that is no number", "soon 60 " + log.string() + "\n", true, true},
        {"an empty note", "", true, true},
    };
    const auto then = fs::file_time_type::clock::now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(note, c.note);
        fs::last_write_time(note, c.noteIsNewer ? then : then - std::chrono::minutes(1));
        fs::last_write_time(log, c.noteIsNewer ? then - std::chrono::minutes(1) : then);
        const ScriptRun run = guard(promptInput(log));
        expectNoPlainText(run);
        EXPECT_EQ(!run.out.empty(), c.acts) << run.out;
    }
}

TEST_F(NudgeScripts, GuardActsOnlyOnBigChatsWhoseCopyExpired) {
    struct Case {
        LogReply reply;
        const char* away;  // the time away the stop names; none: the message goes through
    };
    const Case cases[] = {
        {{.cacheRead = 300'000, .cacheWrite1h = 5, .minutesAgo = 50}, nullptr},
        {{.cacheRead = 300'000, .cacheWrite5m = 5, .minutesAgo = 6}, "6 minutes"},
        {{.input = 0, .cacheRead = 100'000, .cacheWrite5m = 0, .minutesAgo = 500}, nullptr},
        {{.cacheRead = 150'000, .minutesAgo = 500, .model = "claude-unknown"}, "500 minutes"},
        // Past a day, days.
        {{.cacheRead = 150'000, .minutesAgo = 1439.5}, "1439 minutes"},
        {{.cacheRead = 150'000, .minutesAgo = 2879.5}, "1 day"},
        {{.cacheRead = 150'000, .minutesAgo = 163 * 1440 + 7}, "163 days"},
    };
    for (const Case& c : cases) {
        fs::remove(stopNote());
        const ScriptRun run = guard(promptInput(writeLog({c.reply})));
        expectNoPlainText(run);
        if (!c.away) EXPECT_EQ(run.out, "") << c.reply.minutesAgo;
        else EXPECT_NE(run.out.find(std::string("you have been away ") + c.away + ", longer"), std::string::npos) << run.out;
    }
    // A model without a price: the size, no dollar figure.
    fs::remove(stopNote());
    EXPECT_NE(guard(promptInput(writeLog({cases[3].reply}))).out.find("re-saves all of it.\\n"), std::string::npos);
    // A chat without replies yet.
    EXPECT_EQ(guard(promptInput(m_home.claude() / "projects/new.jsonl")).out, "");
}

TEST_F(NudgeScripts, GuardModesAndSoftFailures) {
    const fs::path log = writeLog({{.cacheRead = 250'000, .cacheWrite5m = 1, .minutesAgo = 30}});

    configure([](NudgeConfig& c) { c.guardMode = NudgeConfig::GuardMode::warn; });
    for (int i = 0; i < 2; ++i) {
        const ScriptRun warned = guard(promptInput(log));
        expectNoPlainText(warned);
        const auto object = test::parsedObject(warned.out);
        ASSERT_EQ(object.size(), 1u);
        EXPECT_EQ(*SettingsJson::asString(SettingsJson::find(object, "systemMessage")),
                  "Plovik: this chat holds 250K tokens and you have been away 30 minutes, longer than its saved copy lasts "
                  "(5 minutes), so this reply re-saves all of it: about $1.25. Next time, ask for a hand-off note, then /clear.");
    }
    configure([](NudgeConfig& c) { c.guardMode = NudgeConfig::GuardMode::off; });
    EXPECT_EQ(guard(promptInput(log)).out, "");

    configure([](NudgeConfig& c) { c.guardMode = NudgeConfig::GuardMode::blockOnce; });
    const fs::path noJq = toolsWithoutJq(m_scratch / "bin");
    const std::string noJqPath = "PATH=" + noJq.string();
    const ScriptRun withoutJq = guard(promptInput(log), noJqPath.c_str());
    EXPECT_EQ(withoutJq.exitCode, 0);
    EXPECT_EQ(withoutJq.out, "");
    expectNoPlainText(guard("not json"));
    EXPECT_EQ(guard("not json").out, "");

    // When the note that lets the resend through cannot be kept, the guard only warns: it never stops a
    // message it could not let through afterwards.
    fs::rename(m_home.state(), m_home.plovik() / "state-moved");
    writeFile(m_home.state(), "a file where the state folder should be");
    const ScriptRun unkept = guard(promptInput(log));
    expectNoPlainText(unkept);
    EXPECT_NE(unkept.out.find("\"systemMessage\""), std::string::npos);
    EXPECT_EQ(unkept.out.find("\"decision\""), std::string::npos);
}

// Inputs neither script expects, each given to both: the status line still prints one line and exits 0, and
// the guard prints nothing or its block, never anything else, and never blocks on its own error. The chat
// log holds a big chat whose saved copy expired, so a guard that reads it stops the message.
TEST_F(NudgeScripts, OddInputsGiveOneLineAndNeverAStrayBlock) {
    // Logs are written as each case runs, so that the time away stays 90 minutes however long the test takes.
    const auto bigChat = [] { return test::logLine({.input = 2, .cacheRead = 190'000, .cacheWrite1h = 9'998, .minutesAgo = 90}, Instant::now()); };
    const std::string redLine = "\u25CF RED 200K: write a hand-off, then /clear | saved chat expired (90m): next reply re-saves\u2026 Hand off instead?";
    const std::string noInput = "Plovik status line: no status input from Claude Code\n";
    // Claude Code's input for a chat whose log is at `path` ("LOG" stands for the chat log), with more fields.
    const auto chat = [](const std::string& more = "", const std::string& path = "LOG", const std::string& prompt = "go on") {
        return R"({"session_id": "s1", "transcript_path": ")" + path + R"(", "prompt": ")" + prompt + "\"" + more + "}";
    };
    const std::string longPrompt(200'000, 'a');  // past the 128 KiB a single argument may hold
    std::string hugePrompt;  // past the blocks in which the scripts read their input, every part told apart
    for (int i = 0; hugePrompt.size() < 2'500'000; ++i) hugePrompt += std::to_string(i) + ' ';
    const fs::path fifo = m_scratch / "chat.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);

    struct Case {
        const char* what;
        std::string input;
        std::string statusLine;      // the whole output
        std::string guardSays;       // a text of the guard's block; empty: the guard says nothing
        std::string config = R"({"colors": false})";  // nudge.json; empty: a folder in its place
        std::function<std::string()> log = {};  // the chat log; none: the big chat above
    };
    const std::vector<Case> cases = {
        {"empty input", "", noInput, ""},
        {"JSON that is no object", R"(["LOG"])", noInput, ""},
        {"null", "null", noInput, ""},
        {"no fields", "{}", "\u25CF 0K\n", ""},
        {"fields of the wrong types",
         R"({"transcript_path": 5, "model": ["x"], "cost": 1, "rate_limits": {"five_hour": 5}, "prompt": 7})", "\u25CF 0K\n", ""},
        {"other fields of the wrong types", R"({"transcript_path": "LOG", "model": 5, "cost": "1", "rate_limits": [1], "prompt": 7})",
         redLine + "\n", "\"decision\":\"block\""},
        {"a log that is a folder", chat("", "FOLDER"), "Plovik cannot read this chat log\n", ""},
        {"a log that is a pipe", chat("", "FIFO"), "Plovik cannot read this chat log\n", ""},
        // A count beyond the 64-bit range makes the line no reply, as the app reads it: the chat has none.
        {"token counts beyond 64 bits", chat(), "\u25CF 0K\n", "", R"({"colors": false})", [] {
             const std::string line = test::logLine({.input = 7, .cacheRead = 8, .cacheWrite1h = 150'000, .minutesAgo = 90}, Instant::now());
             return replaced(replaced(line, "\"input_tokens\":7", "\"input_tokens\":1e400"), "\"cache_read_input_tokens\":8",
                             "\"cache_read_input_tokens\":123456789012345678901234567890");
         }},
        // Figures no cost or limit can have are left out.
        {"huge dollars and percentage", chat(R"(, "cost": {"total_cost_usd": 1e400}, "rate_limits": {"five_hour": {"used_percentage": 123456789012345678901234567890}})"),
         redLine + "\n", "\"decision\":\"block\""},
        {"negative dollars, NaN percentage", chat(R"(, "cost": {"total_cost_usd": -1.444}, "rate_limits": {"seven_day": {"used_percentage": NaN}})"),
         redLine + "\n", "\"decision\":\"block\""},
        {"a model name with line feeds and an escape",
         chat(R"(, "model": {"display_name": "Opus\u001b[2J\n4\nx[$(touch injected)]"}, "rate_limits": {"five_hour": {"used_percentage": 5}})"),
         "Opus[2J4x[$(touch injected)] | " + redLine + " | 5h 5%\n", "\"decision\":\"block\""},
        // A stop quotes a long prompt's first 4096 characters back.
        {"a prompt of 200 KB", chat("", "LOG", longPrompt), redLine + "\n",
         "Your message:\\n" + longPrompt.substr(0, 4096) + "\u2026\"}"},
        {"a prompt of 2.5 MB", chat("", "LOG", hugePrompt), redLine + "\n",
         "Your message:\\n" + hugePrompt.substr(0, 4096) + "\u2026\"}"},
        // The scripts pass jq's results to the shell as fields split at the unit separator: one inside a text
        // from Claude Code must not split it.
        {"unit separators in the model, session and prompt",
         R"({"session_id": "s\u001f1", "transcript_path": "LOG", "prompt": "go\u001fon", "model": {"display_name": "Opus\u001f5"},
             "rate_limits": {"five_hour": {"used_percentage": 5}}})",
         "Opus5 | " + redLine + " | 5h 5%\n", "Your message:\\ngo\\u001fon\"}"},
        // nudge.json that cannot be read, or that the app reads as no JSON, gives the defaults, coloured.
        {"nudge.json a folder", chat(),
         "\x1b[31m\u25CF RED 200K: write a hand-off, then /clear\x1b[0m\x1b[31m | saved chat expired (90m): next reply re-saves\u2026 Hand off instead?\x1b[0m\n",
         "\"decision\":\"block\"", ""},
        {"nudge.json holding NaN", chat(),
         "\x1b[31m\u25CF RED 200K: write a hand-off, then /clear\x1b[0m\x1b[31m | saved chat expired (90m): next reply re-saves\u2026 Hand off instead?\x1b[0m\n",
         "\"decision\":\"block\"", R"({"guard": "off", "colors": false, "red_k": NaN})"},
        {"nudge.json with huge thresholds", chat(), "\u25CF RED 200K: write a hand-off, then /clear\n", "",
         R"({"colors": false, "red_k": -1e400, "comeback_k": 1e400, "guard_window_min": 99999999999999999999})"},
    };
    const fs::path log = m_home.claude() / "projects/-home-user-shop/odd.jsonl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(log, c.log ? c.log() : bigChat());
        fs::remove_all(configFile());
        if (c.config.empty()) fs::create_directories(configFile());
        else writeFile(configFile(), c.config);
        writeFile(limitsFile(), "{\"t\":1000,\"five_hour\":1}\n");  // an old reading: the next one is due
        clearStopNotes();
        std::string input = replaced(c.input, "\"LOG\"", "\"" + log.string() + "\"");
        input = replaced(input, "\"FOLDER\"", "\"" + m_work.string() + "\"");
        input = replaced(input, "\"FIFO\"", "\"" + fifo.string() + "\"");

        // A script that waits for ever is stopped, and fails the case.
        const ScriptRun status = run("timeout -s KILL 20 " + m_statusLine, input);
        EXPECT_EQ(status.exitCode, 0);
        EXPECT_EQ(status.out, c.statusLine);
        // A reading of the limits goes in whole, on its own line.
        for (const std::string& line : linesOf(readFile(limitsFile()))) EXPECT_TRUE(PlanLimits::parseSample(line)) << line;

        const ScriptRun guarded = run("timeout -s KILL 20 " + m_guard, input);
        expectNoPlainText(guarded);
        if (c.guardSays.empty()) EXPECT_EQ(guarded.out, "");
        else EXPECT_NE(guarded.out.find(c.guardSays), std::string::npos) << guarded.out;
    }
    EXPECT_FALSE(fs::exists(m_work / "injected"));
}

TEST(NudgeScriptsInstalled, RunFromAFolderWhosePathNeedsQuoting) {
    test::TempDir scratch;
    const fs::path claude = scratch / "it's my h\u00F4me/.claude";
    fs::create_directories(claude);
    NudgeInstaller(claude, test::shippedNudgeFiles()).install(true);
    const auto settings = test::parsedObject(test::readFile(claude / "settings.json"));
    const std::string command =
        *SettingsJson::asString(SettingsJson::find(*SettingsJson::asObject(SettingsJson::find(settings, "statusLine")), "command"));
    EXPECT_EQ(command, "/bin/bash '" + scratch.path().string() + "/it'\\''s my h\u00F4me/.claude/plovik/plovik-statusline.sh'");

    NudgeConfig config = NudgeConfig::load(claude / "plovik/nudge.json");
    config.colors = false;
    config.save(claude / "plovik/nudge.json");
    const fs::path log = claude / "projects/-home-user-shop/chat.jsonl";
    writeFile(log, test::logLine({.input = 1, .cacheRead = 70'000}, Instant::now()));
    const std::string input = replaced(readFile(test::testData("nudges/statusline-limits.json")), "TRANSCRIPT", log.string());
    fs::create_directories(scratch / "work");
    const ScriptRun run = test::runShell(command, input, {"HOME=" + claude.parent_path().string(), kPath}, scratch / "work");
    EXPECT_EQ(run.out, "Opus 5.5 | \u25CF 70K | $1.44 | 5h 24% \u00B7 7d 41%\n");
    EXPECT_EQ(PlanLimits::readSamples(claude / "plovik/state/limits.jsonl").size(), 1u);
}

}  // namespace
}  // namespace plovik

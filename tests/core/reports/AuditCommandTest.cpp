// The plovik-audit program, run as a user runs it: golden documents of hand-made folders, real logs checked
// against counts made without the program, bad command lines and unreadable files.
//
// The expected.json files under tests/data/audit were written by tests/data/audit/reference_audit.py, a
// separate Python implementation of the same rules (`python3 reference_audit.py regenerate`); the figures
// asserted one by one below were worked out by hand from the fixture logs.

#include "core/common/Json.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {
namespace {

namespace fs = std::filesystem;

const fs::path kAuditData = fs::path(PLOVIK_TEST_DATA) / "audit";
const fs::path kRealData = PLOVIK_REALDATA;

using test::readFile;
using test::TempDir;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program in `cwd` with the arguments; standard output and error go to files so neither can block.
Outcome runAudit(const std::vector<std::string>& args, const fs::path& cwd = kAuditData) {
    TempDir capture;
    const fs::path outPath = capture.path() / "out";
    const fs::path errPath = capture.path() / "err";
    std::vector<char*> argv;
    std::string program = PLOVIK_AUDIT_BIN;
    argv.push_back(program.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    Outcome run;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

std::vector<std::string> argsOfCase(const std::string& name) {
    std::vector<std::string> args;
    std::istringstream lines(readFile(kAuditData / name / "args"));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) args.push_back(line);
    return args;
}

// A decoded document with lookups by path: object keys, or "#n" for element n of an array.
class Document {
public:
    explicit Document(const std::string& text) : m_root(m_decoder.decode(text)) {
        if (!m_root.isObject()) throw std::runtime_error("the output is not a JSON object");
    }
    JsonRef at(std::initializer_list<std::string_view> path) const {
        JsonRef current = m_root;
        for (std::string_view step : path) {
            if (step.starts_with("#")) {
                size_t index = std::stoul(std::string(step.substr(1)));
                JsonRef found;
                for (JsonRef element : current.children())
                    if (index-- == 0) found = element;
                current = found;
            } else {
                current = current.get(step);
            }
            if (!current.exists()) throw std::out_of_range("no member " + std::string(step));
        }
        return current;
    }
    int64_t integer(std::initializer_list<std::string_view> path) const {
        const JsonRef value = at(path);
        if (!value.is(JsonKind::Int)) throw std::runtime_error("not an integer");
        return value.node()->integer;
    }
    double number(std::initializer_list<std::string_view> path) const {
        const JsonRef value = at(path);
        if (!value.is(JsonKind::Double)) throw std::runtime_error("not a double");
        return value.node()->number;
    }
    std::string text(std::initializer_list<std::string_view> path) const { return std::string(*at(path).asText()); }
    bool isNull(std::initializer_list<std::string_view> path) const { return at(path).is(JsonKind::Null); }
    std::vector<std::string> keys(std::initializer_list<std::string_view> path) const {
        std::vector<std::string> keys;
        for (JsonRef member : at(path).children()) keys.emplace_back(member.key());
        return keys;
    }
    size_t size(std::initializer_list<std::string_view> path) const { return at(path).children().size(); }

private:
    JsonDecoder m_decoder;
    JsonRef m_root;
};

Document documentOfCase(const std::string& name) {
    const Outcome run = runAudit(argsOfCase(name));
    EXPECT_EQ(run.status, 0) << run.err;
    return Document(run.out);
}

TEST(AuditCommand, PrintsTheGoldenDocumentOfEachCase) {
    std::vector<std::string> cases;
    for (const auto& entry : fs::directory_iterator(kAuditData))
        if (fs::exists(entry.path() / "args")) cases.push_back(entry.path().filename().string());
    std::sort(cases.begin(), cases.end());
    ASSERT_EQ(cases, (std::vector<std::string>{"empty", "missing", "mixed", "mixed-split", "mixed-synthetic",
                                               "mixed-window"}));
    ASSERT_FALSE(fs::exists(kAuditData / "missing" / "logs"));
    for (const std::string& name : cases) {
        const Outcome run = runAudit(argsOfCase(name));
        EXPECT_EQ(run.status, 0) << name << ": " << run.err;
        EXPECT_EQ(run.err, "") << name;
        EXPECT_EQ(run.out, readFile(kAuditData / name / "expected.json")) << name;
    }
}

// The fixture "mixed" holds, in reading order: C (-home-ana-blog/11111111-…3, two replies late on 28 February
// UTC), B (-home-ana-blog/22222222-…, images and a compaction), A (-home-ana-shop/11111111-…1, the same short
// id as C: gap boundaries, model switches, repeated ids, typed messages without time or text) and H (A's
// helper), plus a hidden .jsonl and a .txt file that are not chat logs.
TEST(AuditCommand, MixedFolderFiguresWorkedOutByHand) {
    const Document d = documentOfCase("mixed");
    EXPECT_EQ(d.integer({"chat_files"}), 4);
    // C 2 + B 6 + A 11 (13 message ids with usage: msg_a7's first line has no time, msg_a10 is synthetic;
    // msg_a2's second line is a repeat) + H 2; all but H's are main replies.
    EXPECT_EQ(d.integer({"summary", "replies"}), 21);
    EXPECT_EQ(d.integer({"summary", "main_replies"}), 19);
    // Cache writes: C 2000 + 500, B 40000 + 1000 + 500 + 10000 + 200 + 100, A 1000 + 20 + 500 + 100 + 400 + 800
    // + 160000 + 300 + 170000 + 500, H 200000 + 1000; the one-hour part is B's 40000 and A's 100000.
    EXPECT_EQ(d.integer({"summary", "tokens", "cache_write"}), 588920);
    EXPECT_EQ(d.integer({"summary", "tokens", "cache_write_1h"}), 140000);
    // Typed text: "hello blog" 10, "see" 3, "look at this" 12, A's "hello" 5 (the reminder tag and the spaces
    // around it are not typed) and "last thing today" 16, H's "seven!!" 7. A's message without a time (36
    // characters) is never counted; its image-only message has 0 characters.
    EXPECT_EQ(d.integer({"summary", "typed_messages"}), 6);
    EXPECT_EQ(d.integer({"summary", "typed_chars"}), 53);
    EXPECT_EQ(d.integer({"summary", "typed_tokens_est"}), 13);
    EXPECT_EQ(d.number({"summary", "replies_per_typed_message"}), 3.5);
    // Gaps of exactly 5 (A's msg_a4) and 15 minutes (C), exactly 30 (msg_a5), exactly 60 and 60.5 (msg_a6, msg_a8),
    // exactly 120 (msg_a9) and 437.98 (msg_a12). msg_a4 writes exactly half of its context of 1000: no re-save.
    EXPECT_EQ(d.integer({"gap_groups", "5-30m", "replies"}), 2);
    EXPECT_EQ(d.number({"gap_groups", "5-30m", "pct_resaved_over_half"}), 0.0);
    EXPECT_EQ(d.integer({"gap_groups", "30-60m", "replies"}), 1);
    EXPECT_EQ(d.integer({"gap_groups", "1-2h", "replies"}), 2);
    EXPECT_EQ(d.integer({"gap_groups", ">2h", "replies"}), 2);
    // msg_a13 at 22:00:00 UTC is midnight of 28 February in +02:00, alone on that day: 199500 of 200000 tokens
    // read (99.75 %) and 500 written (0.25 %), both exact ties that "%.1f" sends to the even digit.
    EXPECT_EQ(d.keys({"daily"}), (std::vector<std::string>{"2025-02-27", "2025-02-28", "2025-03-01"}));
    EXPECT_EQ(d.integer({"daily", "2025-02-28", "replies"}), 1);
    EXPECT_EQ(d.number({"daily", "2025-02-28", "token_shares_pct", "cache_read"}), 99.8);
    EXPECT_EQ(d.number({"daily", "2025-02-28", "token_shares_pct", "cache_write"}), 0.2);
    // A has the most tokens. Models sonnet, sonnet, sonnet, opus, none, sonnet…: three switches writing
    // 500 + 100 + 400; comebacks msg_a8, msg_a9, msg_a12 writing 800 + 160000 + 170000.
    EXPECT_EQ(d.text({"chats", "#0", "project"}), "-home-ana-shop");
    EXPECT_EQ(d.integer({"chats", "#0", "model_switches"}), 3);
    EXPECT_EQ(d.integer({"chats", "#0", "model_switch_resave"}), 1000);
    EXPECT_EQ(d.integer({"chats", "#0", "comeback_resave"}), 330800);
    EXPECT_EQ(d.integer({"chats", "#0", "models", "null"}), 1);
    // B's cost: 81003 + 5750 + 31125 + 14003 + 1750.3 + 1645.3 = 135276.6, truncated.
    EXPECT_EQ(d.text({"chats", "#1", "chat"}), "22222222");
    EXPECT_EQ(d.integer({"chats", "#1", "cost_units"}), 135276);
    EXPECT_EQ(d.integer({"chats", "#1", "compactions"}), 1);
    EXPECT_EQ(d.text({"chats", "#2", "parent"}), "11111111");
    EXPECT_EQ(d.text({"chats", "#3", "first"}), "2025-03-01T01:30:00+02:00");
    // B's 1000 x 1000 image (1333 tokens) is re-read by its three replies before the compaction; the tool's
    // 200 x 100 image (26 tokens) at the time of msg_b5 only by msg_b6; the GIF has no size. C and A share
    // the id 11111111: 26 tokens re-read once in C and nine times in A.
    EXPECT_EQ(d.integer({"images", "22222222:typed", "carried_rereads"}), 3999);
    EXPECT_EQ(d.integer({"images", "22222222:tool", "unknown_dims"}), 1);
    EXPECT_EQ(d.integer({"images", "22222222:tool", "carried_rereads"}), 26);
    EXPECT_EQ(d.integer({"images", "11111111:typed", "count"}), 2);
    EXPECT_EQ(d.integer({"images", "11111111:typed", "carried_rereads"}), 260);
    // C's composition entry is replaced by A's in its place, ahead of B's. A: user text 53 + 36 + 16, other
    // user text 14 + 16, an attachment of 40 JSON characters, 38 of text, 18 of thinking, 27 of tool calls,
    // 18 of tool output and one image of 3600.
    EXPECT_EQ(d.keys({"composition"}), (std::vector<std::string>{"11111111", "22222222"}));
    EXPECT_EQ(d.integer({"composition", "11111111", "total_chars"}), 3876);
    const auto shares = d.keys({"composition", "11111111", "shares_pct"});
    EXPECT_LT(std::find(shares.begin(), shares.end(), "ai_thinking"),
              std::find(shares.begin(), shares.end(), "tool_output"));
    EXPECT_EQ(d.keys({"composition", "11111111", "tool_output_by_tool_pct"}), (std::vector<std::string>{"Bash", "?"}));
    // First replies: A in February (1003), C (2010, in March once in +02:00) and B (40003) in March.
    EXPECT_EQ(d.keys({"starting_weight_all_time"}), (std::vector<std::string>{"main", "helpers"}));
    EXPECT_EQ(d.integer({"starting_weight_all_time", "main", "2025-03", "median"}), 21006);
    EXPECT_EQ(d.integer({"format_health", "lines"}), 44);
    EXPECT_EQ(d.integer({"format_health", "bad_lines"}), 2);
    EXPECT_EQ(d.integer({"format_health", "type:None"}), 1);
}

TEST(AuditCommand, WindowSplitAndSyntheticCasesWorkedOutByHand) {
    // The split is msg_a9's time: it counts after. Before: A's seven replies up to msg_a8 and H's two.
    const Document split = documentOfCase("mixed-split");
    EXPECT_EQ(split.text({"before_after", "split"}), "2025-02-27T14:40:29.940Z");
    EXPECT_EQ(split.integer({"before_after", "before", "replies"}), 9);
    EXPECT_EQ(split.integer({"before_after", "after", "replies"}), 12);
    EXPECT_EQ(split.integer({"before_after", "before", "typed_chars"}), 5 + 7);
    EXPECT_EQ(split.integer({"before_after", "after", "comebacks_main"}), 2);

    // Since is msg_a4's time written in +02:00 (counted); until, read as UTC, is msg_b4's time (not counted).
    const Document window = documentOfCase("mixed-window");
    EXPECT_EQ(window.integer({"summary", "replies"}), 8 + 3 + 2);
    EXPECT_EQ(window.text({"chats", "#0", "first"}), "2025-02-27T12:09:59.940000+02:00");
    EXPECT_EQ(window.integer({"chats", "#1", "replies"}), 3);
    EXPECT_EQ(window.size({"chats"}), 3u);  // H has no reply in the window…
    EXPECT_EQ(window.integer({"starting_weight_all_time", "helpers", "2025-02", "chats"}), 1);  // …but still starts
    EXPECT_EQ(window.integer({"images", "22222222:tool", "count"}), 1);
    EXPECT_EQ(window.integer({"images", "22222222:typed", "carried_rereads"}), 3999);
    EXPECT_EQ(window.integer({"summary", "typed_chars"}), 16 + 10 + 3 + 12);

    // The offset text is echoed as given; the synthetic reply counts but switches no model.
    const Document synthetic = documentOfCase("mixed-synthetic");
    EXPECT_EQ(synthetic.text({"tz"}), "2:00");
    EXPECT_EQ(synthetic.integer({"summary", "replies"}), 22);
    EXPECT_EQ(synthetic.integer({"chats", "#0", "models", "<synthetic>"}), 1);
    EXPECT_EQ(synthetic.integer({"chats", "#0", "model_switches"}), 3);
    EXPECT_EQ(synthetic.integer({"gap_groups", "<5m", "replies"}), 11);

    for (const std::string name : {"empty", "missing"}) {
        const Document none = documentOfCase(name);
        EXPECT_EQ(none.integer({"chat_files"}), 0) << name;
        EXPECT_TRUE(none.isNull({"summary", "token_shares_pct", "typed"})) << name;
        EXPECT_TRUE(none.isNull({"summary", "cost_per_reply"})) << name;
        EXPECT_TRUE(none.isNull({"gap_groups", ">2h", "pct_of_all_resaving"})) << name;
        EXPECT_EQ(none.size({"chats"}), 0u) << name;
        EXPECT_EQ(none.keys({}).size(), 14u) << name;
    }
}

TEST(AuditCommand, ThreadCountDoesNotChangeTheDocument) {
    for (const auto& [folder, cwd] :
         {std::pair{std::string("mixed/logs"), kAuditData}, std::pair{std::string("."), kRealData}}) {
        const Outcome one = runAudit({folder, "--threads", "1", "--split", "2025-03-01T00:00:00Z"}, cwd);
        const Outcome eight = runAudit({folder, "--threads", "8", "--split", "2025-03-01T00:00:00Z"}, cwd);
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(eight.status, 0) << eight.err;
        EXPECT_GT(one.out.size(), 1000u);
        EXPECT_EQ(one.out, eight.out) << folder;
    }
}

// Counts made without the program, by jq over the logs, reading repeated message ids as the report does:
// per file, the first assistant line of each id (message.id, else requestId, else uuid) whose usage is a
// non-empty object and whose model is not <synthetic>; it is a reply when that first line has a timestamp.
//
//   find DIR -name '*.jsonl' -not -path '*/.*' -type f | sort | while read -r f; do
//     jq -R -n '[inputs | fromjson? | objects] | reduce .[] as $l ({seen: {}, r: []};
//       if $l.type == "assistant" and ($l.message.usage | type) == "object" and ($l.message.usage | length) > 0
//          and $l.message.model != "<synthetic>" then
//         (($l.message.id | strings) // ($l.requestId | strings) // ($l.uuid | strings) // "-none-") as $id
//         | if .seen[$id] then . else .seen[$id] = true
//           | if ($l.timestamp | type) == "string" then .r += [$l.message.usage] else . end end
//       else . end) | .r[]' "$f"
//   done | jq -s '{replies: length, input: (map(.input_tokens // 0) | add // 0),
//     cache_read: (map(.cache_read_input_tokens // 0) | add // 0),
//     cache_write: (map(.cache_creation_input_tokens // 0) | add // 0),
//     cache_write_1h: (map(.cache_creation.ephemeral_1h_input_tokens // 0) | add // 0),
//     output: (map(.output_tokens // 0) | add // 0)}'
//
// and the number of files from the same find. (ccusage's lines carry no "type", so none is a reply.)
TEST(AuditCommand, RealLogsMatchCountsMadeWithoutTheProgram) {
    struct Case {
        std::string folder;
        int64_t files, replies, input, cacheRead, cacheWrite, cacheWrite1h, output;
    };
    const Case cases[] = {
        {"ccusage", 3, 0, 0, 0, 0, 0, 0},
        {"claude-code-viewer", 5, 199, 1240, 4075332, 198421, 0, 52566},
        {"recent", 9, 1024, 67519, 173282866, 2371615, 2121163, 778808},
        {"sniffly", 4, 90, 293, 4302385, 206624, 0, 15711},
        {"spotter", 6, 169, 1866, 12914585, 616848, 57373, 8688},
    };
    for (const Case& c : cases) {
        const Outcome run = runAudit({c.folder}, kRealData);
        ASSERT_EQ(run.status, 0) << c.folder << ": " << run.err;
        const Document d(run.out);
        EXPECT_EQ(d.integer({"chat_files"}), c.files) << c.folder;
        EXPECT_EQ(d.integer({"summary", "replies"}), c.replies) << c.folder;
        EXPECT_EQ(d.integer({"summary", "tokens", "input"}), c.input) << c.folder;
        EXPECT_EQ(d.integer({"summary", "tokens", "cache_read"}), c.cacheRead) << c.folder;
        EXPECT_EQ(d.integer({"summary", "tokens", "cache_write"}), c.cacheWrite) << c.folder;
        EXPECT_EQ(d.integer({"summary", "tokens", "cache_write_1h"}), c.cacheWrite1h) << c.folder;
        EXPECT_EQ(d.integer({"summary", "tokens", "output"}), c.output) << c.folder;
        EXPECT_EQ(d.integer({"summary", "tokens", "total"}), c.input + c.cacheRead + c.cacheWrite + c.output);
    }
}

// The report reads the logs as the app does: a reply whose usage holds a count below 0 or above a billion, or a
// 1-hour cache write above the whole cache write, is a bad line, and the rest of its chat is counted. The good
// replies cost 10 + 5 x 20 and 30 + 5 x 40 units; a cache write costs 2 units a token for an hour, 1.25 for 5 minutes.
TEST(AuditCommand, ImpossibleTokenCountsAreBadLinesInTheReport) {
    const std::string typed =
        R"({"type":"user","timestamp":"2025-03-01T12:00:00Z","origin":{"kind":"human"},"message":{"content":"hi"}})";
    const auto reply = [](const std::string& id, const std::string& minute, const std::string& usage) {
        return R"({"type":"assistant","timestamp":"2025-03-01T12:)" + minute + R"(:00Z","message":{"id":")" + id +
               R"(","usage":{)" + usage + "}}}\n";
    };
    const struct {
        std::string usage;
        int64_t replies, input, output, costUnits, badLines;
        int64_t cacheWrite = 0, cacheWrite1h = 0;
    } cases[] = {
        {R"("input_tokens":-50000000)", 2, 40, 60, 340, 1},
        {R"("input_tokens":9223372036854775807)", 2, 40, 60, 340, 1},
        {R"("output_tokens":1000000001)", 2, 40, 60, 340, 1},
        {R"("input_tokens":123456789012345678901234567890)", 2, 40, 60, 340, 1},
        {R"("input_tokens":1000000000,"output_tokens":999999999)", 3, 1000000040, 1000000059, 6000000335, 0},
        {R"("input_tokens":1000,"cache_creation_input_tokens":1000,"cache_creation":{"ephemeral_1h_input_tokens":1000000000})",
         2, 40, 60, 340, 1},
        {R"("cache_creation_input_tokens":999.9,"cache_creation":{"ephemeral_1h_input_tokens":1000})", 2, 40, 60, 340,
         1},
        {R"("cache_creation_input_tokens":1000,"cache_creation":{"ephemeral_1h_input_tokens":1000})", 3, 40, 60, 2340,
         0, 1000, 1000},
        {R"("cache_creation_input_tokens":1000.7,"cache_creation":{"ephemeral_1h_input_tokens":400.2})", 3, 40, 60,
         1890, 0, 1000, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage);
        TempDir folder;
        folder.write("-home-me-app/0123456789abcdef.jsonl",
                     typed + "\n" + reply("a", "01", R"("input_tokens":10,"output_tokens":20)") +
                         reply("b", "02", c.usage) + reply("c", "03", R"("input_tokens":30,"output_tokens":40)"));
        const Outcome run = runAudit({folder.path().string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const Document d(run.out);
        EXPECT_EQ(d.integer({"summary", "replies"}), c.replies);
        EXPECT_EQ(d.integer({"summary", "tokens", "input"}), c.input);
        EXPECT_EQ(d.integer({"summary", "tokens", "output"}), c.output);
        EXPECT_EQ(d.integer({"summary", "tokens", "cache_write"}), c.cacheWrite);
        EXPECT_EQ(d.integer({"summary", "tokens", "cache_write_1h"}), c.cacheWrite1h);
        EXPECT_EQ(d.integer({"summary", "tokens", "cache_write_5m"}), c.cacheWrite - c.cacheWrite1h);
        EXPECT_EQ(d.integer({"summary", "cost_units"}), c.costUnits);
        EXPECT_EQ(d.integer({"summary", "cost_per_typed_message"}), c.costUnits);
        EXPECT_EQ(d.integer({"chats", "#0", "cost_units"}), c.costUnits);
        EXPECT_EQ(d.integer({"format_health", "lines"}), 4);
        EXPECT_EQ(d.integer({"format_health", "type:assistant"}), 3 - c.badLines);
        if (c.badLines > 0) {
            EXPECT_EQ(d.integer({"format_health", "bad_lines"}), c.badLines);
        } else {
            EXPECT_EQ(d.keys({"format_health"}), (std::vector<std::string>{"lines", "type:assistant", "type:user"}));
        }
    }
}

TEST(AuditCommand, BadCommandLinesPrintOneLineAndNoDocument) {
    const Outcome help = runAudit({"--help"});
    ASSERT_EQ(help.status, 0);
    ASSERT_TRUE(help.out.starts_with("Usage: plovik-audit FOLDER")) << help.out;
    EXPECT_EQ(help.err, "");
    const std::string& usage = help.out;

    struct Case {
        std::vector<std::string> args;
        std::string err;  // "usage" for the usage text
    };
    const Case cases[] = {
        {{}, "usage"},
        {{"mixed/logs", "--tz"}, "usage"},
        {{"mixed/logs", "--bogus"}, "usage"},
        {{"mixed/logs", "--tz=+01:00"}, "usage"},
        {{"mixed/logs", "other/logs"}, "usage"},
        {{"--include-synthetic"}, "usage"},
        {{"mixed/logs", "--tz", "x"}, "--tz x\n"},
        {{"mixed/logs", "--tz", "25:00"}, "--tz 25:00\n"},
        {{"mixed/logs", "--tz", "x", "--since", "y"}, "--tz x\n"},
        {{"mixed/logs", "--since", "yesterday"}, "yesterday\n"},
        {{"mixed/logs", "--until", "2025-03-01"}, "2025-03-01\n"},
        {{"mixed/logs", "--split", "later"}, "later\n"},
        {{"missing/logs", "--split", "later"}, "later\n"},
        {{"mixed/logs", "--threads", "0"}, "--threads 0\n"},
        {{"mixed/logs", "--threads", "two"}, "--threads two\n"},
    };
    for (const Case& c : cases) {
        const Outcome run = runAudit(c.args);
        const std::string shown = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err, c.err == "usage" ? usage : c.err) << shown;
    }

    // A value that starts with "-" is still the option's value; "--" ends the options.
    const Outcome west = runAudit({"mixed/logs", "--tz", "-05:00"});
    EXPECT_EQ(west.status, 0) << west.err;
    EXPECT_EQ(Document(west.out).text({"tz"}), "-05:00");
    const Outcome dashed = runAudit({"--", "mixed/logs"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
}

// A Unix socket cannot be opened as a file, also not by root (a FIFO would block the reader instead).
void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    ASSERT_LT(text.size(), sizeof(address.sun_path));
    std::copy(text.begin(), text.end(), address.sun_path);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
}

TEST(AuditCommand, UnreadableLogFileFailsFirstInReadingOrder) {
    TempDir folder;
    const std::string line =
        R"({"type":"assistant","timestamp":"2025-03-01T10:00:00Z","message":{"id":"m","usage":{"input_tokens":1}}})";
    for (char name = 'a'; name <= 'z'; ++name) {
        if (name == 'd' || name == 'k') continue;
        std::ofstream(folder.path() / (std::string(1, name) + ".jsonl")) << line << "\n";
    }
    makeSocket(folder.path() / "k.jsonl");
    makeSocket(folder.path() / "d.jsonl");

    // Reading comes before the arguments are checked, and the first failing file in reading order is the one
    // reported, whichever finishes first.
    for (const std::string threads : {"1", "8", "8", "8"}) {
        const Outcome run = runAudit({folder.path().string(), "--threads", threads, "--tz", "bad"});
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find((folder.path() / "d.jsonl").string()), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("k.jsonl"), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    fs::remove(folder.path() / "d.jsonl");
    fs::remove(folder.path() / "k.jsonl");
    const Outcome fine = runAudit({folder.path().string(), "--threads", "8"});
    EXPECT_EQ(fine.status, 0) << fine.err;
    EXPECT_EQ(Document(fine.out).integer({"summary", "replies"}), 24);
}

}  // namespace
}  // namespace plovik

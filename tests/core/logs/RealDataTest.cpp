// Real Claude Code logs read end to end. Every expected number here was worked out independently of the
// reader, with short python3 scripts over the same files (json.loads per line; replies keyed by the
// message id, else requestId, else uuid, first line wins, "<synthetic>" and lines without usage left out;
// lengths as len() and len(json.dumps()); first prompts with re and the regex module's \X for characters;
// command names by the first word, plus the subcommand for git). No text of the logs appears here:
// first prompts are compared by their length in scalars and a 64-bit FNV-1a hash of their UTF-8 bytes.
#include "core/common/PythonCompat.h"
#include "core/logs/ClaudeCodeReader.h"
#include "tests/core/logs/LogTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <thread>
#include <string>
#include <vector>

namespace plovik {
namespace {

using test::options;
using test::realData;
using Counters = std::map<std::string, int64_t>;
using Mode = ParseOptions::Mode;

uint64_t fnv1a(std::string_view bytes) {
    // 64-bit FNV-1a with the standard offset basis and prime. Each byte is XORed in and the
    // product wraps modulo 2^64.
    uint64_t hash = 0xcbf29ce484222325ULL;
    // Reading the bytes as unsigned char keeps UTF-8 bytes above 0x7F from sign-extending before
    // the XOR.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

ChatLog read(const std::string& root, const std::string& relative, ParseOptions opts = options()) {
    // relative becomes the chat's file and identity, so it has to be the path below the data root,
    // not the full path.
    return ClaudeCodeReader(opts).parseFile(realData(root) / relative, relative);
}

TEST(RealData, EveryLogReadsWithHealthyCounters) {
    // (file, lines, bad lines, bytes through the last line end): lines split at LF, CR and CR LF, bad
    // lines those json.loads refuses or that are no object.
    const struct {
        std::string file;
        int64_t lines;
        int64_t bad;
        uint64_t bytes;
    } expected[] = {
        {"ccusage/fixtures/claude/projects/project-alpha/session-alpha/chat.jsonl", 3, 0, 982},
        {"ccusage/fixtures/claude/projects/project-beta/session-beta/chat.jsonl", 2, 0, 639},
        {"ccusage/test-transcript.jsonl", 4, 0, 204},  // 350 bytes; the last line has no line end
        {"claude-code-viewer/sample-project/1af7fc5e-8455-4414-9ccd-011d40f70b2a.jsonl", 29, 0, 26595},
        {"claude-code-viewer/sample-project/5c0375b4-57a5-4f26-b12d-d022ee4e51b7.jsonl", 53, 0, 125342},
        {"claude-code-viewer/sample-project/agent-test-hash-123.jsonl", 2, 0, 1002},
        {"claude-code-viewer/sample-project/agent-test-hash-456.jsonl", 2, 0, 1002},
        {"claude-code-viewer/sample-project/fe5e1c67-53e7-4862-81ae-d0e013e3270b.jsonl", 438, 0, 774477},
        {"recent/projects/-Users-alex-workspace-entire-graph/fc71f2f6-8d80-49fa-a756-bb1cb91bcb84.jsonl", 829, 0, 1525693},
        {"recent/projects/-Users-thomi-Projects-entire-graph/0f469ab8-bece-40b3-b3b8-c37e9ea7bc4b.jsonl", 907, 0, 1336212},
        {"recent/projects/-Users-thomi-Projects-entire-graph/592b4ec7-7cdf-488f-b533-6896caff1619.jsonl", 347, 0, 644435},
        {"recent/projects/-Users-thomi-Projects-entire-graph/b999d973-9ecc-4595-b942-80bbea73f417.jsonl", 619, 0, 1072404},
        {"recent/projects/-Users-thomi-Projects-entire-graph/ffb41e2c-bfb1-4956-bf84-39d6c1eb0af8.jsonl", 770, 0, 1305583},
        {"recent/projects/-Users-thomi-Projects-entire-graph/fffff083-8032-496a-81ae-244c3c25ea0f.jsonl", 2050, 0, 2782535},
        {"recent/projects/-Users-thomi-Projects-entire-sem/09e82c6a-87c1-4cac-b38f-0ef49e46781d.jsonl", 248, 0, 354379},
        {"recent/projects/-Users-thomi-Projects-entire-sem/3535d4da-9e32-4c85-a203-63a84eabcd32.jsonl", 2873, 0, 3749933},
        {"recent/projects/-Users-thomi-Projects-entire-sem/39e938fb-d4c2-4ade-b8c8-b06db3c9d7f5.jsonl", 47, 0, 297072},
        {"sniffly/-Users-chip-dev-ai-music/ba79134d-b6e9-4867-af0c-6941038c9e4b.jsonl", 76, 0, 107781},
        {"sniffly/-Users-chip-dev-ai-music/d3ad4cdc-5657-435d-98fa-0035d53e383d.jsonl", 137, 0, 880816},
        {"sniffly/-Users-chip-dev-ai-music/fed8ce56-bc79-401f-a83e-af084253362f.jsonl", 21, 0, 17932},
        {"sniffly/-Users-chip-dev-ai-music/ff71dbed-a4f2-4284-a4fc-fe2fb90de929.jsonl", 1, 0, 122},
        {"spotter/4d5611e5-241a-462a-8d15-5122611a9569.jsonl", 1512, 0, 3158801},
        {"spotter/4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-a2898e3.jsonl", 144, 0, 296675},
        {"spotter/4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-acompact-e1f845.jsonl", 5, 0, 31159},
        {"spotter/short.jsonl", 15, 0, 10491},
        {"spotter/subagent.jsonl", 96, 0, 236724},
        {"spotter/tool_heavy.jsonl", 39, 0, 39279},
    };
    // Synthetic lines are kept and unfinished last lines are read. The rows above are in the same
    // code-point order that readAll returns.
    const std::vector<ChatLog> chats =
        ClaudeCodeReader(options(Mode::reference, true, false)).readAll(std::filesystem::path(PLOVIK_REALDATA));
    // The table needs exactly one row per log under the data root, so adding a data file means
    // adding its row here in sorted order.
    ASSERT_EQ(chats.size(), std::size(expected));
    for (size_t i = 0; i < chats.size(); ++i) {
        const ChatLog& chat = chats[i];
        SCOPED_TRACE(chat.file);
        EXPECT_EQ(chat.file, expected[i].file);
        // A file with no lines has no lines or bad_lines key, so a missing key counts as 0.
        const int64_t lines = chat.health.count("lines") ? chat.health.at("lines") : 0;
        const int64_t bad = chat.health.count("bad_lines") ? chat.health.at("bad_lines") : 0;
        EXPECT_EQ(lines, expected[i].lines);
        EXPECT_EQ(bad, expected[i].bad);
        int64_t typed = 0;
        for (const auto& [key, count] : chat.health)
            if (key.starts_with("type:")) typed += count;
        // Each line is either bad or counted under exactly one type: key, so the two always add up
        // to lines.
        EXPECT_EQ(lines, bad + typed);
        EXPECT_EQ(chat.bytesRead, expected[i].bytes);
        // Replies are sorted by time, so neighbours may tie but never go backwards.
        for (size_t r = 1; r < chat.replies.size(); ++r) EXPECT_LE(chat.replies[r - 1].t, chat.replies[r].t);
        // Only the recent logs carry the origin that marks a typed prompt.
        if (!chat.file.starts_with("recent/")) {
            EXPECT_TRUE(chat.typed.empty());
            EXPECT_EQ(chat.firstPrompt, std::nullopt);
        }
    }
}

// The totals for one log, summed over its replies and typed messages. root picks the data folder
// and file is the path below it, which also becomes the chat's identity.
struct ReplyFacts {
    std::string root;
    std::string file;
    size_t replies;
    int64_t input;
    int64_t cacheRead;
    int64_t cacheWrite;
    int64_t output;      // first line of each reply
    int64_t outputLast;  // largest output of the reply's lines
    // The number of replies flagged as a compaction.
    int64_t compactions;
    size_t typed;
    // The sum of chars over the chat's typed messages.
    int64_t typedChars;
    int64_t promptLength;  // scalars; -1 for no first prompt
    // fnv1a of the first prompt's UTF-8 bytes; 0 where there is none.
    uint64_t promptHash;
};

TEST(RealData, RepliesTypedMessagesAndFirstPromptsMatchIndependentCounts) {
    const std::vector<ReplyFacts> facts = {
        {"spotter", "4d5611e5-241a-462a-8d15-5122611a9569.jsonl", 139, 177, 11618567, 479537, 7933, 28755, 1, 0, 0, -1, 0},
        {"spotter", "4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-a2898e3.jsonl", 12, 53, 604156, 71257, 136, 136,
         0, 0, 0, -1, 0},
        {"spotter", "4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-acompact-e1f845.jsonl", 1, 3, 164830, 8681, 8,
         8, 0, 0, 0, -1, 0},
        {"spotter", "short.jsonl", 1, 3, 11515, 13835, 13, 13, 0, 0, 0, -1, 0},
        {"sniffly", "-Users-chip-dev-ai-music/d3ad4cdc-5657-435d-98fa-0035d53e383d.jsonl", 62, 114, 3754072, 174552,
         14281, 16769, 0, 0, 0, -1, 0},
        {"claude-code-viewer", "sample-project/fe5e1c67-53e7-4862-81ae-d0e013e3270b.jsonl", 170, 818, 3647854, 137976,
         49780, 51933, 1, 0, 0, -1, 0},
        {"recent/projects", "-Users-alex-workspace-entire-graph/fc71f2f6-8d80-49fa-a756-bb1cb91bcb84.jsonl", 128, 253,
         19800016, 478278, 83299, 83299, 0, 8, 395, 71, 0x4533713d91fee3faULL},
        {"recent/projects", "-Users-thomi-Projects-entire-graph/0f469ab8-bece-40b3-b3b8-c37e9ea7bc4b.jsonl", 102, 204,
         11618363, 177239, 72921, 72921, 0, 1, 898, 200, 0x767ed7d6f8bbe6c0ULL},
        {"recent/projects", "-Users-thomi-Projects-entire-graph/592b4ec7-7cdf-488f-b533-6896caff1619.jsonl", 40, 80,
         2985056, 172897, 30646, 30646, 0, 3, 289, 191, 0xa2cbcdd6ab03e9f8ULL},
        {"recent/projects", "-Users-thomi-Projects-entire-graph/b999d973-9ecc-4595-b942-80bbea73f417.jsonl", 66, 132,
         6297082, 181614, 75088, 75088, 0, 1, 250, 200, 0xab0be6c063022476ULL},
        {"recent/projects", "-Users-thomi-Projects-entire-graph/ffb41e2c-bfb1-4956-bf84-39d6c1eb0af8.jsonl", 98, 196,
         11812266, 173530, 72292, 72292, 0, 2, 1292, 200, 0xfee2d19758651843ULL},
        {"recent/projects", "-Users-thomi-Projects-entire-graph/fffff083-8032-496a-81ae-244c3c25ea0f.jsonl", 232, 463,
         42175321, 377154, 178528, 178528, 0, 25, 576, 13, 0xcd5ea01803b1e0edULL},
        {"recent/projects", "-Users-thomi-Projects-entire-sem/09e82c6a-87c1-4cac-b38f-0ef49e46781d.jsonl", 31, 7116,
         1442275, 46660, 17339, 17339, 0, 0, 0, -1, 0},
        {"recent/projects", "-Users-thomi-Projects-entire-sem/3535d4da-9e32-4c85-a203-63a84eabcd32.jsonl", 318, 59061,
         76731533, 711436, 239706, 239706, 0, 6, 10203, 200, 0x83e6de2e12781178ULL},
        {"recent/projects", "-Users-thomi-Projects-entire-sem/39e938fb-d4c2-4ade-b8c8-b06db3c9d7f5.jsonl", 9, 14,
         420954, 52807, 8989, 8989, 0, 0, 0, -1, 0},
    };
    for (const ReplyFacts& f : facts) {
        SCOPED_TRACE(f.file);
        // Every file is read in both modes, and only outputLast may differ between them.
        for (Mode mode : {Mode::reference, Mode::accurate}) {
            const ChatLog chat = read(f.root, f.file, options(mode));
            ASSERT_EQ(chat.replies.size(), f.replies);
            int64_t input = 0, cacheRead = 0, cacheWrite = 0, output = 0, outputLast = 0, compactions = 0;
            for (const Reply& r : chat.replies) {
                input += r.input;
                cacheRead += r.cacheRead;
                cacheWrite += r.cacheWrite;
                output += r.output;
                outputLast += r.outputLast;
                compactions += r.compaction ? 1 : 0;
            }
            EXPECT_EQ(input, f.input);
            EXPECT_EQ(cacheRead, f.cacheRead);
            EXPECT_EQ(cacheWrite, f.cacheWrite);
            EXPECT_EQ(output, f.output);
            // In reference mode later lines never change a reply, so its outputLast equals its
            // output. In accurate mode the two sums differ for the first, fifth and sixth files.
            EXPECT_EQ(outputLast, mode == Mode::accurate ? f.outputLast : f.output);
            EXPECT_EQ(compactions, f.compactions);
            EXPECT_EQ(chat.typed.size(), f.typed);
            int64_t typedChars = 0;
            for (const TypedMessage& m : chat.typed) typedChars += m.chars;
            EXPECT_EQ(typedChars, f.typedChars);
            if (f.promptLength < 0) {
                EXPECT_EQ(chat.firstPrompt, std::nullopt);
            } else {
                ASSERT_TRUE(chat.firstPrompt);
                // PythonCompat::len counts Unicode scalars, as Python's len does on a str.
                EXPECT_EQ(PythonCompat::len(*chat.firstPrompt), f.promptLength);
                EXPECT_EQ(fnv1a(*chat.firstPrompt), f.promptHash);
            }
        }
    }
    // One API-error reply of the synthetic model is left out unless asked for.
    EXPECT_EQ(read("recent/projects", facts[11].file, options(Mode::accurate, true)).replies.size(), 233u);
}

TEST(RealData, ChatWithHelpersCountsItsCompositionAndShellCommands) {
    const std::string main = "4d5611e5-241a-462a-8d15-5122611a9569.jsonl";
    const std::string helper = "4d5611e5-241a-462a-8d15-5122611a9569/subagents/agent-a2898e3.jsonl";
    const ChatLog mainChat = read("spotter", main);
    const ChatLog helperChat = read("spotter", helper);

    // A chat is a helper because its path runs through subagents.
    EXPECT_FALSE(mainChat.isHelper);
    // The main chat's id is the first 8 characters of its file name, and the helper's is the first
    // 15 characters of its own name.
    EXPECT_EQ(mainChat.id, "4d5611e5");
    EXPECT_EQ(mainChat.parent, std::nullopt);
    EXPECT_TRUE(helperChat.isHelper);
    EXPECT_EQ(helperChat.id, "agent-a2898e3.j");
    EXPECT_EQ(helperChat.parent, "4d5611e5");
    EXPECT_EQ(helperChat.project, mainChat.project);
    // The key joins the session folder to the helper's file name without .jsonl, and subagents
    // does not appear in it.
    EXPECT_EQ(ChatIdentity(helper).key, "4d5611e5-241a-462a-8d15-5122611a9569/agent-a2898e3");

    EXPECT_EQ(mainChat.composition, (Counters{{"ai_text", 11627},
                                              {"ai_thinking", 7419},
                                              {"ai_tool_calls", 116720},
                                              {"other_user_text", 16327},
                                              {"tool:AskUserQuestion", 245},
                                              {"tool:Bash", 51214},
                                              {"tool:Edit", 4184},
                                              {"tool:Grep", 6018},
                                              {"tool:Read", 288932},
                                              {"tool:Task", 15988},
                                              {"tool:TaskOutput", 17246},
                                              {"tool:Write", 45117},
                                              {"tool_output", 428944}}));
    // (chars, runs, trimmed) per name; all 67 Bash results, 51214 characters.
    EXPECT_EQ(mainChat.commands, (std::map<std::string, CommandStat>{{"bd", {23115, 17, 2}},
                                                                     {"git add", {5301, 7, 0}},
                                                                     {"git commit", {6463, 2, 0}},
                                                                     {"git diff", {591, 1, 1}},
                                                                     {"git log", {347, 1, 1}},
                                                                     {"git ls-files", {30, 1, 0}},
                                                                     {"git push", {622, 2, 0}},
                                                                     {"git status", {1161, 2, 0}},
                                                                     {"ls", {106, 1, 0}},
                                                                     {"mix", {13099, 32, 27}},
                                                                     {"tail", {379, 1, 0}}}));
    // One compact marker, matching the single compaction counted for this file in the reply facts.
    EXPECT_EQ(mainChat.compactMarkers.size(), 1u);
    EXPECT_EQ(mainChat.health.at("type:file-history-snapshot"), 14);
    EXPECT_EQ(mainChat.editedFiles.size(), 11u);
    std::string joined;
    // The edited paths are joined by LF in their stored order and hashed, so their order counts
    // too.
    for (const std::string& path : mainChat.editedFiles) joined += (joined.empty() ? "" : "\n") + path;
    EXPECT_EQ(fnv1a(joined), 0xe978287d1a28c09fULL);

    EXPECT_EQ(helperChat.composition, (Counters{{"ai_text", 16369},
                                                {"ai_tool_calls", 3174},
                                                {"other_user_text", 954},
                                                {"tool:Bash", 3682},
                                                {"tool:Glob", 1703},
                                                {"tool:Grep", 842},
                                                {"tool:Read", 150588},
                                                {"tool_output", 156815}}));
    // As in the main chat, the chars add up to tool:Bash: 3186 + 496 = 3682.
    EXPECT_EQ(helperChat.commands,
              (std::map<std::string, CommandStat>{{"find", {3186, 4, 3}}, {"ls", {496, 1, 0}}}));
}

// Shell commands that set a variable from a command substitution (SHA=$(git rev-parse HEAD)) are named by the
// command inside it; every name of the real logs is a program, with its subcommand where it has one.
TEST(RealData, CommandSubstitutionsAreNamedByTheirCommand) {
    const ChatLog chat =
        read("recent", "projects/-Users-alex-workspace-entire-graph/fc71f2f6-8d80-49fa-a756-bb1cb91bcb84.jsonl");
    EXPECT_TRUE(chat.commands.contains("git rev-parse"));
    EXPECT_TRUE(chat.commands.contains("gh api"));
    // No name may keep the assignment or substitution syntax, and rev-parse must not appear
    // without its program.
    for (const auto& [name, stat] : chat.commands) {
        EXPECT_NE(name, "rev-parse");
        EXPECT_EQ(name.find_first_of("()$=`"), std::string::npos) << name;
    }
}

TEST(RealData, EditedFilesOfRecentLogs) {
    // File-history deltas arrive with the newer versions; counts and FNV-1a of the paths joined by LF.
    const struct {
        std::string file;
        size_t count;
        uint64_t hash;
    } cases[] = {
        {"-Users-thomi-Projects-entire-graph/fffff083-8032-496a-81ae-244c3c25ea0f.jsonl", 4, 0xe391607f9801d99dULL},
        {"-Users-thomi-Projects-entire-graph/0f469ab8-bece-40b3-b3b8-c37e9ea7bc4b.jsonl", 8, 0xe966539944290f42ULL},
    };
    for (const auto& c : cases) {
        const ChatLog chat = read("recent/projects", c.file);
        // The project is the first component of the path below recent/projects.
        EXPECT_EQ(chat.project, c.file.substr(0, c.file.find('/')));
        EXPECT_EQ(chat.editedFiles.size(), c.count) << c.file;
        std::string joined;
        for (const std::string& path : chat.editedFiles) joined += (joined.empty() ? "" : "\n") + path;
        EXPECT_EQ(fnv1a(joined), c.hash) << c.file;
    }
}

TEST(RealData, FilesReadOnSeveralThreadsAtOnceGiveTheSameChats) {
    // A single const reader is shared by every thread, so parseFile must give the same chat no
    // matter what other calls run at the same time.
    const ClaudeCodeReader reader(options());
    const std::filesystem::path root = realData("spotter");
    const std::vector<std::string> files = ClaudeCodeReader::chatFiles(root);
    std::vector<ChatLog> alone;
    // Each file is read once in a row first, and these are the results to compare against.
    for (const std::string& file : files) alone.push_back(reader.parseFile(root / file, file));

    std::vector<std::vector<ChatLog>> together(4);
    {
        std::vector<std::jthread> threads;
        for (size_t t = 0; t < together.size(); ++t) {
            // t is captured by value so each thread keeps its own index. Only thread t writes
            // together[t].
            threads.emplace_back([&, t] {
                // Each thread starts at another file so that different files are read at the same time.
                for (size_t i = 0; i < files.size(); ++i) {
                    const std::string& file = files[(i + t) % files.size()];
                    together[t].push_back(reader.parseFile(root / file, file));
                }
            });
        }
    }
    for (size_t t = 0; t < together.size(); ++t) {
        // Thread t read file (i + t) mod n at position i, so it is compared with the single-thread
        // result for that same file.
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(together[t][i], alone[(i + t) % files.size()]);
    }
}

}  // namespace
}  // namespace plovik

/*
 * Checks how a session log's opening lines become a StartupLoad: a list of parts, each a kind, a
 * name and a character count, kept in first-seen order. loadOf repeats the reader's loop, handing
 * each decoded line to absorb until the first assistant line. It carries one flag across lines so
 * that only the first usable request shape counts. The tests pin add's merging, textLength's
 * measuring, the request shape, each attachment kind, and a recorded session against sizes worked
 * out beforehand.
 */
#include "core/logs/StartupLoadReader.h"

#include "core/common/Json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace plovik {
namespace {

using Kind = StartupLoad::Kind;
using Part = StartupLoad::Part;

// Feeds the lines before the first assistant line to the start load, as the reader does.
StartupLoad loadOf(const std::vector<std::string>& lines) {
    JsonDecoder decoder;
    StartupLoad load;
    // Shared by all lines: once absorb has taken a usable request shape, later shapes add nothing,
    // as the third shape in the request-shape test shows.
    bool requestShapeSeen = false;
    for (const std::string& text : lines) {
        const JsonRef line = decoder.decode(text);
        // Lines that do not decode to an object are skipped before their type is read.
        if (!line.isObject()) continue;
        const std::optional<std::string_view> type = line.text("type");
        // A missing type compares unequal to "assistant", so untyped lines still reach absorb,
        // which counts nothing for them.
        if (type == std::string_view("assistant")) break;
        absorb(load, line, type, requestShapeSeen);
    }
    return load;
}

int64_t textLengthOf(std::string_view json) {
    JsonDecoder decoder;
    return textLength(decoder.decode(json));
}

// Parts merge only when kind and name both match, and names compare case-sensitively: agents gives
// 5 + 7 = 12 and github tools 10 + 1 = 11, while GitHub stays apart. Counts of zero or below add
// no part, so gitlab never appears, and a merged part keeps the place of its first add.
TEST(StartupLoad, AddMergesByKindAndNameAndIgnoresEmptyParts) {
    StartupLoad load;
    add(load, Kind::agents, "", 5);
    add(load, Kind::mcpTools, "github", 10);
    add(load, Kind::mcpTools, "gitlab", 0);
    add(load, Kind::mcpTools, "gitlab", -4);
    add(load, Kind::agents, "", 7);
    add(load, Kind::mcpInstructions, "github", 3);
    add(load, Kind::mcpTools, "github", 1);
    add(load, Kind::mcpTools, "GitHub", 2);
    const std::vector<Part> expected = {{Kind::agents, "", 12},
                                        {Kind::mcpTools, "github", 11},
                                        {Kind::mcpInstructions, "github", 3},
                                        {Kind::mcpTools, "GitHub", 2}};
    EXPECT_EQ(load.parts, expected);
    // Adding the largest int64_t to 12 stays at that maximum instead of wrapping.
    add(load, Kind::agents, "", std::numeric_limits<int64_t>::max());
    EXPECT_EQ(load.parts[0].chars, std::numeric_limits<int64_t>::max());
}

// Strings count decoded characters, and an escaped surrogate pair counts as one. Lists join their
// items' lengths with one character between them: ["a",["bc","d"]] is 1 + 1 + (2 + 1 + 1) = 6 and
// [12, null] is 2 + 1 + 4 = 7. Other values count their JSON text, {"a": 1} with ": " giving 8,
// while 1.5e3 counts 6, not its five typed characters.
TEST(StartupLoad, TextLengthCountsScalarsAndJoinsListsWithOneCharacter) {
    const std::pair<const char*, int64_t> cases[] = {
        {R"(["ab","cde"])", 6},       {R"("ab\ncde")", 6},       {R"("h\u00e9\ud83d\ude00")", 3},
        {R"([])", 0},                 {R"([""])", 0},            {R"(["",""])", 1},
        {R"(["a",["bc","d"]])", 6},   {R"([12, null])", 7},      {R"(12)", 2},
        {R"({"a": 1})", 8},           {R"(true)", 4},            {R"(null)", 4},
        {R"(1.5e3)", 6},              {R"(["\u00e9"])", 1},
    };
    for (const auto& [json, expected] : cases) {
        SCOPED_TRACE(json);
        EXPECT_EQ(textLengthOf(json), expected);
    }
    // A default JsonRef measures 0.
    EXPECT_EQ(textLength(JsonRef()), 0);
}

TEST(StartupLoad, RequestShapeCountsSystemPromptAndToolDefinitions) {
    // Tool sizes are the tools' JSON texts as Python's json.dumps writes them (", " and ": " separators).
    const std::string tools = R"({"name":"Read","d":"x"})";              // {"name": "Read", "d": "x"}: 26
    const std::string github1 = R"({"name":"mcp__github__create_issue"})";  // 37
    const std::string local = R"({"name":"mcp__local"})";                 // 22
    const std::string github2 = R"({"name":"mcp__github__x","n":[1,2]})";   // 39
    const std::string bare = R"({"name":"mcp__"})";                       // 17
    const std::string unnamed = R"({"description":"\u00e9"})";             // {"description": "\u00e9"}: 25
    // The first shape is not an object and is passed over without using up the one shape that
    // counts; the second is measured and the third ignored.
    const StartupLoad load = loadOf({
        R"({"type":"api-request-shape","shape":"not an object"})",
        R"({"type":"api-request-shape","shape":{"system":[{"text":"You are"},{"text":""},{"type":"x"},)"
        R"({"text":"h\u00e9!"}],"tools":[)" +
            tools + "," + github1 + "," + local + "," + github2 + "," + bare + "," + unnamed + "]}}",
        R"({"type":"api-request-shape","shape":{"system":[{"text":"ignored"}]}})",
    });
    // System texts add with no separator, 7 + 0 + 3 = 10, and the element without text adds
    // nothing. Tools with no name, or no mcp__ prefix, are built-in. After mcp__ the server name
    // is the text up to the next "__", so mcp__local is local and mcp__ alone has an empty name.
    const std::vector<Part> expected = {{Kind::systemPrompt, "", 10},
                                        {Kind::builtInTools, "", 26 + 25},
                                        {Kind::mcpTools, "github", 37 + 39},
                                        {Kind::mcpTools, "local", 22},
                                        {Kind::mcpTools, "", 17}};
    EXPECT_EQ(load.parts, expected);
}

TEST(StartupLoad, RequestShapeListsThatAreNotListsOfObjectsCountNothing) {
    // A system given as a string and tools given as an object count nothing.
    EXPECT_TRUE(loadOf({R"({"type":"api-request-shape","shape":{"system":"You are a helper","tools":{"a":1}}})"})
                    .isEmpty());
    // One non-object element discards its whole list: "abc" is not counted because "x" sits beside
    // it, and [[]] adds no tool.
    EXPECT_TRUE(loadOf({R"({"type":"api-request-shape","shape":{"system":[{"text":"abc"},"x"],"tools":[[]]}})"})
                    .isEmpty());
    // A usable shape counts once even when it adds nothing.
    EXPECT_TRUE(loadOf({R"({"type":"api-request-shape","shape":{}})",
                        R"({"type":"api-request-shape","shape":{"system":[{"text":"abc"}]}})"})
                    .isEmpty());
}

TEST(StartupLoad, AttachmentsFillTheirParts) {
    // Both entries for /work/app/CLAUDE.md merge to 4 + 2 = 6, and a file without a path counts
    // under an empty name. The two agent deltas give 6 each: a list joined with one character, and
    // a text whose line feed counts as one.
    const StartupLoad load = loadOf({
        R"({"type":"attachment","attachment":{"type":"instructions","files":[)"
        R"({"path":"/work/app/CLAUDE.md","content":"abcd","type":"Project"},)"
        R"({"path":"/home/u/.claude/projects/x/memory/MEMORY.md","content":"mem","type":"AutoMem"},)"
        R"({"path":"/work/app/CLAUDE.md","content":"ef"},{"content":"no path"}]}})",
        R"({"type":"attachment","attachment":{"type":"skill_listing","content":"skills\u00e9"}})",
        R"({"type":"attachment","attachment":{"type":"agent_listing_delta","addedLines":["ab","cde"]}})",
        R"({"type":"attachment","attachment":{"type":"agent_listing_delta","addedLines":"ab\ncde"}})",
        R"({"type":"attachment","attachment":{"type":"mcp_instructions_delta","addedNames":["a","b"],)"
        R"("addedBlocks":["xx","yyy","zzzz"]}})",
        R"({"type":"attachment","attachment":{"type":"mcp_instructions_delta","addedNames":["a",1],)"
        R"("addedBlocks":["q"]}})",
        R"({"type":"attachment","attachment":{"type":"mcp_instructions_delta","addedNames":["c"],"addedBlocks":"r"}})",
        R"({"type":"attachment","attachment":{"type":"deferred_tools_delta","addedLines":["T1","T2"]}})",
        R"({"type":"attachment","attachment":{"type":"date","content":"2025-01-01"}})",
        R"({"type":"attachment","attachment":{"type":"credential_org"}})",
        R"({"type":"attachment","attachment":{"type":"command_permissions","allowed":["x"]}})",
        R"({"type":"attachment","attachment":{"type":"auto_mode"}})",
        R"({"type":"attachment","attachment":{"type":"prompt_snapshot","p":"y"}})",
        R"({"type":"attachment","attachment":{"type":"hook_success","out":"ok"}})",  // 37
        R"({"type":"attachment","attachment":{"type":7}})",                          // {"type": 7}: 11
        R"({"type":"attachment","attachment":{}})",                                  // {}: 2
        R"({"type":"attachment","attachment":"text"})",
        R"({"type":"attachment"})",
        R"({"type":"user","message":{"role":"user","content":"hello"}})",
        R"({"type":"system","content":"x"})",
        R"({"attachment":{"type":"skill_listing","content":"untyped line"}})",
        R"({"type":"assistant","message":{"usage":{"input_tokens":1}}})",
        R"({"type":"attachment","attachment":{"type":"skill_listing","content":"after the first reply"}})",
    });
    // MCP block sizes go to the name at the same index, so a gets 2, b gets 3 and the unnamed zzzz
    // goes to "". A name that is not text sends q there too, 4 + 1 = 5, and blocks given as text
    // count nothing. Date, credential, permission, mode and snapshot attachments add nothing; any
    // other object counts its JSON text as session, 37 + 11 + 2.
    const std::vector<Part> expected = {{Kind::instructionFile, "/work/app/CLAUDE.md", 6},
                                        {Kind::memoryIndex, "/home/u/.claude/projects/x/memory/MEMORY.md", 3},
                                        {Kind::instructionFile, "", 7},
                                        {Kind::skills, "", 7},
                                        {Kind::agents, "", 12},
                                        {Kind::mcpInstructions, "a", 2},
                                        {Kind::mcpInstructions, "b", 3},
                                        {Kind::mcpInstructions, "", 5},
                                        {Kind::deferredTools, "", 5},
                                        {Kind::session, "", 37 + 11 + 2}};
    EXPECT_EQ(load.parts, expected);
}

// An assistant line first ends the loop at once, so the attachment after it is never seen.
TEST(StartupLoad, AFirstAssistantLineLeavesTheLoadEmpty) {
    EXPECT_TRUE(loadOf({R"({"type":"assistant"})",
                        R"({"type":"attachment","attachment":{"type":"skill_listing","content":"abc"}})"})
                    .isEmpty());
}

// A real session's start (several listing deltas, MCP server instructions, hook attachments), checked
// against sizes worked out with a short Python script over the same file.
TEST(StartupLoad, RealSessionStart) {
    std::ifstream file(PLOVIK_REALDATA
                       "/recent/projects/-Users-alex-workspace-entire-graph/fc71f2f6-8d80-49fa-a756-bb1cb91bcb84.jsonl",
                       std::ios::binary);
    // Stops the test when the recorded log cannot be opened.
    ASSERT_TRUE(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    const StartupLoad load = loadOf(lines);

    std::vector<Kind> kinds;
    int64_t mcpInstructions = 0;
    int mcpServers = 0;
    for (const Part& part : load.parts) {
        // Records only changes of kind, so matching the expected list also proves each kind's
        // parts lie together in that order.
        if (kinds.empty() || kinds.back() != part.kind) kinds.push_back(part.kind);
        if (part.kind == Kind::mcpInstructions) {
            mcpInstructions += part.chars;
            ++mcpServers;
            EXPECT_FALSE(part.name.empty());
        }
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::session, Kind::deferredTools, Kind::agents, Kind::mcpInstructions,
                                        Kind::skills}));
    EXPECT_EQ(load.parts[0], (Part{Kind::session, "", 8647}));
    EXPECT_EQ(load.parts[1], (Part{Kind::deferredTools, "", 33280}));
    EXPECT_EQ(load.parts[2], (Part{Kind::agents, "", 15120}));
    EXPECT_EQ(load.parts.back(), (Part{Kind::skills, "", 21747}));
    EXPECT_EQ(mcpServers, 10);
    EXPECT_EQ(mcpInstructions, 11582);
}

}  // namespace
}  // namespace plovik

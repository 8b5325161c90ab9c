/*
 * Checks how a chat's identity fields come from its log path alone, how the raw text names of the
 * log enums map both ways, a few figures derived from replies and start loads, and the JSON encode
 * and decode pairs for the records a chat carries. The decode tests pin both the shapes that are
 * accepted and the exact DecodeError messages, so any change to a decoder's strictness or wording
 * shows up here.
 */
#include "core/common/Errors.h"
#include "core/logs/ChatLog.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace plovik {
namespace {

// One row of the path table: the relative path given to ChatIdentity and each field it must yield,
// with parent empty for chats that are not helper logs.
struct IdentityCase {
    std::string path;
    std::string key;
    std::string id;
    std::optional<std::string> parent;
    std::string project;
    bool isHelper;
};

// The rules the table pins: the key is the file name with a case-sensitive .jsonl cut off,
// prefixed by the parent and a slash for helper logs; the id is the first 8 Unicode scalars of the
// file name, extension included, or 15 for helpers, so agent-a1b2.jsonl gives agent-a1b2.json; the
// project is the first component starting with a dash, which may be the file name itself, else
// (folder); a path is a helper only when a directory is named exactly subagents.
TEST(ChatIdentity, ComesFromTheRelativePathAlone) {
    const std::vector<IdentityCase> cases = {
        {"-Users-me-app/3f2a9c1e-0b1d-4c2e-9f00-5a6b7c8d9e0f.jsonl", "3f2a9c1e-0b1d-4c2e-9f00-5a6b7c8d9e0f", "3f2a9c1e",
         std::nullopt, "-Users-me-app", false},
        {"-Users-me-app/3f2a9c1e-0b1d-4c2e-9f00-5a6b7c8d9e0f/subagents/agent-a1b2c3d4e5f6a7b8.jsonl",
         "3f2a9c1e-0b1d-4c2e-9f00-5a6b7c8d9e0f/agent-a1b2c3d4e5f6a7b8", "agent-a1b2c3d4e", "3f2a9c1e", "-Users-me-app",
         true},
        // Claude Code on Linux encodes /home/ana/shop as -home-ana-shop.
        {"-home-ana-shop/0123abcd-ffff.jsonl", "0123abcd-ffff", "0123abcd", std::nullopt, "-home-ana-shop", false},
        {"abc.jsonl", "abc", "abc.json", std::nullopt, "(folder)", false},
        {"subagents/x.jsonl", "x", "x.jsonl", std::nullopt, "(folder)", true},
        {"-p/s/subagents/agent-a1b2.jsonl", "s/agent-a1b2", "agent-a1b2.json", "s", "-p", true},
        {"-p/my-subagents/x.jsonl", "x", "x.jsonl", std::nullopt, "-p", false},
        {"-p/notes.txt", "notes.txt", "notes.tx", std::nullopt, "-p", false},
        {"-p/NOTES.JSONL", "NOTES.JSONL", "NOTES.JS", std::nullopt, "-p", false},
        {"-first/-second/x.jsonl", "x", "x.jsonl", std::nullopt, "-first", false},
        {"work/-proj/a.jsonl", "a", "a.jsonl", std::nullopt, "-proj", false},
        {"-only-name.jsonl", "-only-name", "-only-na", std::nullopt, "-only-name.jsonl", false},
        {"", "", "", std::nullopt, "(folder)", false},
        {"a//b.jsonl", "b", "b.jsonl", std::nullopt, "(folder)", false},
        // The parent is the third component from the end, wherever "subagents" stands.
        {"subagents/a/b/c.jsonl", "a/c", "c.jsonl", "a", "(folder)", true},
        // Scalars, not bytes or visible characters: e + combining acute is two of the eight.
        {"-p/e\xCC\x81\xC3\xA9\xF0\x9F\x98\x80xyzwv.jsonl", "e\xCC\x81\xC3\xA9\xF0\x9F\x98\x80xyzwv",
         "e\xCC\x81\xC3\xA9\xF0\x9F\x98\x80xyzw", std::nullopt, "-p", false},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.path);
        ChatIdentity identity(c.path);
        EXPECT_EQ(identity.key, c.key);
        EXPECT_EQ(identity.id, c.id);
        EXPECT_EQ(identity.parent, c.parent);
        EXPECT_EQ(identity.project, c.project);
        EXPECT_EQ(identity.isHelper, c.isHelper);
    }
}

// The raw text of each enum value must survive toRaw and then the matching FromRaw parser
// unchanged, and parsing is exact: other casing, an empty string or a name that is no raw value
// gives nullopt.
TEST(ChatLogRawValues, RoundTripAndRejectOtherTexts) {
    for (ResaveCause cause : kAllResaveCauses) EXPECT_EQ(resaveCauseFromRaw(toRaw(cause)), cause);
    EXPECT_EQ(toRaw(ResaveCause::modelSwitch), "modelSwitch");
    EXPECT_EQ(resaveCauseFromRaw("Compaction"), std::nullopt);
    EXPECT_EQ(resaveCauseFromRaw(""), std::nullopt);

    EXPECT_EQ(imageSourceFromRaw("tool"), ImageRef::Source::tool);
    EXPECT_EQ(imageSourceFromRaw("image"), std::nullopt);
    EXPECT_EQ(toRaw(ImageRef::Source::typed), "typed");

    for (StartupLoad::Kind kind : kAllStartupKinds) EXPECT_EQ(startupKindFromRaw(toRaw(kind)), kind);
    EXPECT_EQ(startupKindFromRaw("plugins"), std::nullopt);

    // Limit kinds have raw names unlike their enum names, so fiveHour is five_hour and weekly is
    // seven_day, and a hyphenated spelling is rejected.
    EXPECT_EQ(toRaw(LimitHit::Kind::fiveHour), "five_hour");
    EXPECT_EQ(toRaw(LimitHit::Kind::weekly), "seven_day");
    EXPECT_EQ(limitKindFromRaw("five-hour"), std::nullopt);
    EXPECT_EQ(limitKindFromRaw("other"), LimitHit::Kind::other);
}

TEST(ChatLogValues, DerivedFigures) {
    Reply reply;
    reply.cacheWrite = 300;
    reply.cacheWrite1h = 100;
    // cacheWrite5m is what is left of cacheWrite after the one-hour part: 300 - 100 = 200.
    EXPECT_EQ(reply.cacheWrite5m(), 200);

    StartupLoad load;
    EXPECT_TRUE(load.isEmpty());
    EXPECT_EQ(load.estimatedTokens(), 0);
    load.parts = {{StartupLoad::Kind::instructionFile, "/work/app/CLAUDE.md", 4001},
                  {StartupLoad::Kind::systemPrompt, "", 3}};
    // A part's id joins its kind's raw name and its name with a bar, and keeps the bar when the
    // name is empty.
    EXPECT_EQ(load.parts[0].id(), "instructionFile|/work/app/CLAUDE.md");
    EXPECT_EQ(load.parts[1].id(), "systemPrompt|");
    EXPECT_EQ(load.totalChars(), 4004);
    // The sum is divided, not the parts: 1000 + 0 would be 1000.
    EXPECT_EQ(load.estimatedTokens(), 1001);
    // Per part the estimate is chars / 4 rounded down: 4001 gives 1000, and 3 gives 0.
    EXPECT_EQ(load.parts[0].estimatedTokens(), 1000);
}

// The encoders write keys in a fixed order and leave out empty optional fields, such as a cost
// record's at or a limit hit's resetsAt. Decoding takes keys in any order and reads an explicit
// null at as absent.
TEST(ChatLogJson, CarriedRecordsRoundTrip) {
    StartupLoad load;
    load.parts = {{StartupLoad::Kind::mcpTools, "github", 812}, {StartupLoad::Kind::session, "", 4}};
    EXPECT_EQ(encodeStartupLoad(load),
              R"({"parts":[{"kind":"mcpTools","name":"github","chars":812},{"kind":"session","name":"","chars":4}]})");
    EXPECT_EQ(decodeStartupLoad(encodeStartupLoad(load)), load);
    EXPECT_EQ(decodeStartupLoad(encodeStartupLoad(StartupLoad{})), StartupLoad{});

    CostRecord withAt{1700000000000, 1700000000123456, {{"claude-haiku-4-5", 0.25}, {"claude-opus-4", 1.5}},
                      {{"claude-haiku-4-5", 2}}};
    CostRecord withoutAt{12, std::nullopt, {}, {}};
    EXPECT_EQ(encodeCostRecords({withoutAt}), R"([{"run":12,"usd":{},"webSearches":{}}])");
    EXPECT_EQ(encodeCostRecords({withAt}),
              R"([{"run":1700000000000,"at":1700000000123456,"usd":{"claude-haiku-4-5":0.25,"claude-opus-4":1.5},)"
              R"("webSearches":{"claude-haiku-4-5":2}}])");
    EXPECT_EQ(decodeCostRecords(encodeCostRecords({withAt, withoutAt})), (std::vector<CostRecord>{withAt, withoutAt}));
    EXPECT_EQ(decodeCostRecords(R"([{"run":1,"at":null,"usd":{"m":3},"webSearches":{}}])"),
              (std::vector<CostRecord>{{1, std::nullopt, {{"m", 3.0}}, {}}}));

    std::map<std::string, CommandStat> commands = {{"git status", {120, 2, 1}}, {"npm test", {0, 1, 0}}};
    EXPECT_EQ(encodeCommands(commands),
              R"({"git status":{"chars":120,"runs":2,"trimmed":1},"npm test":{"chars":0,"runs":1,"trimmed":0}})");
    EXPECT_EQ(decodeCommands(encodeCommands(commands)), commands);
    EXPECT_EQ(decodeCommands("{}"), (std::map<std::string, CommandStat>{}));

    std::vector<LimitHit> hits = {{Instant{5}, LimitHit::Kind::fiveHour, Instant{9}},
                                  {Instant{7}, LimitHit::Kind::other, std::nullopt}};
    EXPECT_EQ(encodeLimitHits(hits), R"([{"t":5,"kind":"five_hour","resetsAt":9},{"t":7,"kind":"other"}])");
    EXPECT_EQ(decodeLimitHits(encodeLimitHits(hits)), hits);
    EXPECT_EQ(decodeLimitHits(R"([{"kind":"seven_day","resetsAt":3,"t":1}])"),
              (std::vector<LimitHit>{{Instant{1}, LimitHit::Kind::weekly, Instant{3}}}));

    EXPECT_EQ(encodeResaveCause(ResaveCause::modelSwitch), R"("modelSwitch")");
    EXPECT_EQ(decodeResaveCause(R"("expiry")"), ResaveCause::expiry);
}

TEST(ChatLogJson, AnInfiniteDollarFigureStillDecodes) {
    // A damaged cost-state line can hold 1e999, which the log reader takes as infinity; the stored form
    // must stay valid JSON so the chat can be loaded again.
    CostRecord record{1, std::nullopt, {{"m", std::numeric_limits<double>::infinity()}}, {}};
    const std::vector<CostRecord> back = decodeCostRecords(encodeCostRecords({record}));
    ASSERT_EQ(back.size(), 1u);
    // The round trip turns infinity into the largest finite double, so the stored text still
    // decodes.
    EXPECT_EQ(back[0].usd.at("m"), std::numeric_limits<double>::max());
}

// Each decoder throws DecodeError on any shape it does not expect: a wrong top-level type, a
// missing or mistyped field, an unknown kind, a fraction or out-of-range number where an integer
// belongs, or text after the JSON value.
TEST(ChatLogJson, MalformedStoredValuesThrowDecodeError) {
    const std::vector<std::string> startLoads = {
        "",
        "[]",
        R"({})",
        R"({"parts":{}})",
        R"({"parts":[{"kind":"plugins","name":"","chars":1}]})",
        R"({"parts":[{"kind":"skills","chars":1}]})",
        R"({"parts":[{"kind":"skills","name":"","chars":"1"}]})",
        R"({"parts":[{"kind":"skills","name":"","chars":1.5}]})",
        R"({"parts":[{"kind":"skills","name":"","chars":123456789012345678901234567890}]})",
        R"({"parts":[3]})",
        R"({"parts":[]} trailing)",
    };
    // The failing input is streamed into the message, so a case that stops throwing is named in
    // the output.
    for (const std::string& json : startLoads) EXPECT_THROW(decodeStartupLoad(json), DecodeError) << json;

    // Cost records need run, usd and webSearches; dollar values must be numbers, search counts
    // whole numbers, and at a number or null.
    const std::vector<std::string> costs = {
        R"({})",
        R"([{"usd":{},"webSearches":{}}])",
        R"([{"run":1,"webSearches":{}}])",
        R"([{"run":1,"usd":{}}])",
        R"([{"run":1,"usd":{"m":"1"},"webSearches":{}}])",
        R"([{"run":1,"usd":{},"webSearches":{"m":1.5}}])",
        R"([{"run":1,"at":"now","usd":{},"webSearches":{}}])",
    };
    for (const std::string& json : costs) EXPECT_THROW(decodeCostRecords(json), DecodeError) << json;

    // A command stat needs all three counts, and a Boolean does not pass as trimmed.
    const std::vector<std::string> commands = {
        R"([])", R"({"ls":{"chars":1,"runs":1}})", R"({"ls":{"chars":1,"runs":1,"trimmed":true}})", R"({"ls":3})"};
    for (const std::string& json : commands) EXPECT_THROW(decodeCommands(json), DecodeError) << json;

    // A limit hit needs t and a known kind; resetsAt may be missing but must be a number when
    // present.
    const std::vector<std::string> hits = {R"([{"t":1,"kind":"five-hour"}])", R"([{"kind":"other"}])",
                                           R"([{"t":1}])", R"([{"t":1,"kind":"other","resetsAt":"x"}])", R"({})"};
    for (const std::string& json : hits) EXPECT_THROW(decodeLimitHits(json), DecodeError) << json;

    // A resave cause must be a JSON string holding an exact raw name; an unquoted word or a number
    // is not one.
    for (const std::string json : {R"("Expiry")", R"(3)", R"(expiry)", R"("")"})
        EXPECT_THROW(decodeResaveCause(json), DecodeError) << json;
}

TEST(ChatLogJson, DecodeErrorsNameTheStoredValueAndTheKey) {
    // Runs the decoder and returns the DecodeError text, or a marker when nothing was thrown, so a
    // missing throw fails the comparison instead of escaping the test.
    auto messageOf = [](auto&& decode) -> std::string {
        try {
            decode();
        } catch (const DecodeError& e) {
            return e.what();
        }
        return "(no error)";
    };
    // Messages name the record being decoded and then the fault, such as the missing key or the
    // bad part.
    EXPECT_EQ(messageOf([] { decodeCostRecords(R"([{"usd":{},"webSearches":{}}])"); }),
              "The cost records could not be read: \"run\" is missing.");
    EXPECT_EQ(messageOf([] { decodeStartupLoad(R"({"parts":[3]})"); }),
              "The start load could not be read: a part is not a JSON object.");
}

}  // namespace
}  // namespace plovik

/*
 * Tests parseCostState, which turns one decoded cost-state object into a CostRecord of start time,
 * optional time stamp and per-model dollars and web searches, or nullopt for any object it cannot
 * read. Also tests isBackgroundModel, which picks out models by name.
 */
#include "core/logs/CostState.h"

#include <gtest/gtest.h>

#include <string>

using namespace plovik;

namespace {

// Decodes the text and checks that it parsed, so a nullopt result comes from parseCostState and
// not from the JSON decoder; at is passed through as the record's time stamp.
std::optional<CostRecord> parse(std::string_view json, std::optional<int64_t> at = std::nullopt) {
    JsonDecoder decoder;
    const JsonRef root = decoder.decode(json);
    EXPECT_TRUE(root.exists()) << json;
    return parseCostState(root, at);
}

}  // namespace

// Fields other than startTime and modelUsage are ignored, and a model without webSearchRequests
// counts 0 searches; costUSD alone gives the model's dollars.
TEST(CostState, ReadsRunDollarsAndSearchesPerModel) {
    const auto record = parse(R"({"type":"cost-state","startTime":1700000000123,"other":[1],
        "modelUsage":{"claude-haiku-4-5":{"costUSD":0.0123,"webSearchRequests":2,"inputTokens":5},
                      "claude-opus-4-1":{"costUSD":1.5}}})",
                              1700000000999000);
    ASSERT_TRUE(record);
    EXPECT_EQ(*record, (CostRecord{1700000000123,
                                   1700000000999000,
                                   {{"claude-haiku-4-5", 0.0123}, {"claude-opus-4-1", 1.5}},
                                   {{"claude-haiku-4-5", 2}, {"claude-opus-4-1", 0}}}));
    EXPECT_EQ(parse(R"({"startTime":5,"modelUsage":{}})"), (CostRecord{5, std::nullopt, {}, {}}));
}

// A record needs a readable startTime and an object modelUsage whose every value is an object; one
// bad model spoils the whole record, and the root must be an object.
TEST(CostState, GivesNoRecordForObjectsItCannotRead) {
    for (const char* json : {
             R"({})",
             R"({"modelUsage":{}})",
             R"({"startTime":"1700000000123","modelUsage":{}})",
             R"({"startTime":null,"modelUsage":{}})",
             R"({"startTime":1,"modelUsage":[]})",
             R"({"startTime":1})",
             R"({"startTime":1,"modelUsage":{"a":{"costUSD":1},"b":3}})",
             R"({"startTime":1,"modelUsage":{"a":{},"a":"x"}})",  // the last value of a repeated key counts
             R"([{"startTime":1,"modelUsage":{}}])",
         })
        EXPECT_EQ(parse(json), std::nullopt) << json;
}

TEST(CostState, ReadsNumbersByTheLogConventions) {
    struct Case {
        const char* startTime;
        int64_t run;
    };
    // Fractions are cut towards zero; Booleans count as 1 and 0; beyond 64 bits a start time counts as 0.
    for (const Case& c : {Case{"12.9", 12}, Case{"-12.9", -12}, Case{"true", 1}, Case{"false", 0}, Case{"1e30", 0},
                          Case{"99999999999999999999", 0}, Case{"9223372036854775807", INT64_MAX}}) {
        const auto record = parse(std::string(R"({"startTime":)") + c.startTime + R"(,"modelUsage":{}})");
        ASSERT_TRUE(record) << c.startTime;
        EXPECT_EQ(record->run, c.run) << c.startTime;
    }

    // Dollars are read only from numbers, so text and Booleans give 0; 1e400 gives 0 while a large
    // finite integer keeps its double value. Searches cut fractions toward zero and give 0 for
    // text, Booleans or values beyond 64 bits, and a repeated model keeps only its last entry.
    const auto record = parse(R"({"startTime":1,"modelUsage":{
        "text":{"costUSD":"1.5","webSearchRequests":"3"},
        "fraction":{"costUSD":2,"webSearchRequests":2.7},
        "huge":{"costUSD":1e400,"webSearchRequests":1e300},
        "big":{"costUSD":123456789012345678901234567890},
        "flag":{"costUSD":true,"webSearchRequests":true},
        "off":{"costUSD":false,"webSearchRequests":false},
        "twice":{"costUSD":1},"twice":{"costUSD":2}}})");
    ASSERT_TRUE(record);
    // Only the start time reads a Boolean: as dollars or searches it counts as 0.
    const std::map<std::string, double> usd = {{"big", 1.2345678901234568e29},
                                               {"flag", 0},
                                               {"fraction", 2},
                                               {"huge", 0},
                                               {"off", 0},
                                               {"text", 0},
                                               {"twice", 2}};
    const std::map<std::string, int64_t> searches = {{"big", 0},  {"flag", 0}, {"fraction", 2}, {"huge", 0},
                                                     {"off", 0}, {"text", 0}, {"twice", 0}};
    EXPECT_EQ(record->usd, usd);
    EXPECT_EQ(record->webSearches, searches);
}

// A model is background when its name, lower-cased by full Unicode rules, contains haiku; a broken
// spelling does not match, and neither does a character whose lower case adds a second scalar
// between the letters.
TEST(CostState, TellsBackgroundModelsByFullLowerCasing) {
    struct Case {
        const char* model;
        bool background;
    };
    for (const Case& c :
         {Case{"claude-haiku-4-5", true}, Case{"CLAUDE-HAIKU-4-5", true}, Case{"claude-3-5-Haiku-20241022", true},
          Case{"haiku", true}, Case{"claude-sonnet-5", false}, Case{"", false}, Case{"hai-ku", false},
          Case{"HAI\u212AU", true},   // the Kelvin sign lower-cases to "k"
          Case{"HA\u0130KU", false},  // dotted capital I becomes "i" and a combining dot
          Case{"\u00C9-haiku", true}})
        EXPECT_EQ(isBackgroundModel(c.model), c.background) << c.model;
}

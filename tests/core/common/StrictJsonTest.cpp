/*
 * Runs a fixed chain of StrictJson readers over sample texts, each breaking one rule. Each reader
 * throws a DecodeError naming the sample and the offending key. The readers run in order, so a
 * case stops at its first broken rule. messageOf turns the throw, or its absence, into text to
 * compare.
 */
#include "core/common/StrictJson.h"

#include <gtest/gtest.h>

#include <string>

namespace plovik {
namespace {

// Reads {"entry": {"n": number, "k": whole number, "s": text, "o"?: whole number}, "m": {name: number}}.
void readSample(std::string_view json) {
    constexpr std::string_view what = "sample";
    JsonDecoder decoder;
    // decode rejects text that is not JSON, and object rejects a root that is not an object.
    const JsonRef root = StrictJson::object(StrictJson::decode(decoder, json, what), what);
    const JsonRef entry = StrictJson::objectMember(root, "entry", what);
    StrictJson::number(entry, "n", what);
    StrictJson::integer(entry, "k", what);
    StrictJson::string(entry, "s", what);
    StrictJson::optionalInteger(entry, "o", what);
    // Every member of "m" must be a finite number. The message names the member's key, such as
    // "opus".
    for (JsonRef member : StrictJson::objectMember(root, "m", what).children()) StrictJson::asNumber(member, what);
}

// Catches only DecodeError, and gives "(no error)" when read returns normally.
std::string messageOf(auto&& read) {
    try {
        read();
    } catch (const DecodeError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(StrictJson, EveryFailureIsOneSentenceNamingTheValueAndTheKey) {
    struct Case {
        std::string json;
        std::string message;
    };
    // The first case shows that 2.0 passes as a whole number and that "o" may be absent. The last
    // shows that "o": null is accepted too.
    const Case cases[] = {
        {R"({"entry":{"n":1.5,"k":2.0,"s":"x"},"m":{"a":1}})", "(no error)"},
        {"{", "The sample could not be read: it is not valid JSON."},
        {"[]", "The sample could not be read: it is not a JSON object."},
        {R"({"m":{}})", "The sample could not be read: \"entry\" is missing."},
        {R"({"entry":[],"m":{}})", "The sample could not be read: \"entry\" is not a JSON object."},
        {R"({"entry":{"n":1e999,"k":1,"s":""},"m":{}})", "The sample could not be read: \"n\" is not a finite number."},
        {R"({"entry":{"n":1,"k":1.5,"s":""},"m":{}})", "The sample could not be read: \"k\" is not a whole number."},
        {R"({"entry":{"n":1,"k":1,"s":null},"m":{}})", "The sample could not be read: \"s\" is not a text."},
        {R"({"entry":{"n":1,"k":1,"s":"","o":"2"},"m":{}})", "The sample could not be read: \"o\" is not a whole number."},
        {R"({"entry":{"n":1,"k":1,"s":"","o":null},"m":{"opus":true}})",
         "The sample could not be read: \"opus\" is not a finite number."},
    };
    for (const Case& c : cases) EXPECT_EQ(messageOf([&] { readSample(c.json); }), c.message) << c.json;
}

}  // namespace
}  // namespace plovik

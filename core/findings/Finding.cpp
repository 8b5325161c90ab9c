/*
 * Holds how a finding ranks, the JSON round trip of the finding settings and the plain style for
 * money and token counts. Encoding writes every settings field, and decoding starts from the
 * defaults and overwrites a field only when its key holds a usable value, so a partial or
 * hand-edited object still yields a full set. The plain style is a function-local static, built on
 * first use and then shared by every caller.
 */
#include "core/findings/Finding.h"

#include "core/common/Errors.h"
#include "core/common/Json.h"
#include "core/common/StrictJson.h"
#include "core/findings/FindingRules.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>

namespace plovik {

namespace {

constexpr std::string_view kSettingsWhat = "finding settings";

// A value that integerOf rejects leaves the field as it was, which after the default construction
// in decodeFindingSettings is its default.
void readWhole(JsonRef object, std::string_view key, int64_t& field) {
    if (const auto value = StrictJson::integerOf(object.get(key))) field = *value;
}

void readNumber(JsonRef object, std::string_view key, double& field) {
    if (const auto value = StrictJson::finiteOf(object.get(key))) field = *value;
}

// At $100 or more the amount is rounded to whole dollars (1234.6 gives "$1235"); below it, two
// decimals are kept (12.3 gives "$12.30").
std::string plainUSD(double x) {
    // Appended rather than "$" + text, which GCC 12 misreads as an overlapping copy.
    std::string text = "$";
    text += x >= 100 ? wholeText(std::round(x)) : fixedText(x, 2);
    return text;
}

std::string plainTokens(int64_t n) {
    if (n < 1000) return fmt::format("{}", n);
    // Adding 500 before the integer division rounds to the nearest thousand: 149499 gives "149K"
    // and 149500 gives "150K".
    if (n < 1'000'000) return fmt::format("{}K", (n + 500) / 1000);  // halves away from zero; n is positive here
    // One decimal of millions: 2500000 gives "2.5M".
    return fixedText(static_cast<double>(n) / 1'000'000.0, 1) + "M";
}

}  // namespace

// Good news always sits at -1, below every saving of 0 or more. Without a saving, a tenth of the
// cost stands in, so a cost of $40 (key 4) ranks after a saving of $5.
double Finding::rankKey() const {
    if (tone == Tone::good) return -1;
    if (savingUSD) return *savingUSD;
    return 0.1 * costUSD;
}

JSONValue toJSONValue(const FindingSettings& s) {
    return JSONValue::object({
        {"repliesAfterRedLine", JSONValue::integer(s.repliesAfterRedLine)},
        {"runawayReplies", JSONValue::integer(s.runawayReplies)},
        {"heavyStartRise", JSONValue::number(s.heavyStartRise)},
        {"heavyStartMinChats", JSONValue::integer(s.heavyStartMinChats)},
        {"noisyShare", JSONValue::number(s.noisyShare)},
        {"noisyMinReplies", JSONValue::integer(s.noisyMinReplies)},
        {"noisyCut", JSONValue::number(s.noisyCut)},
        {"trendChange", JSONValue::number(s.trendChange)},
        {"handoffOutputTokens", JSONValue::integer(s.handoffOutputTokens)},
        {"defaultRestart", JSONValue::integer(s.defaultRestart)},
    });
}

std::string encodeFindingSettings(const FindingSettings& settings) {
    return toJSONValue(settings).compact();
}

FindingSettings decodeFindingSettings(std::string_view json) {
    JsonDecoder decoder;
    // Decoding only throws here; every key read below falls back to its default instead of
    // failing.
    const JsonRef root = StrictJson::object(StrictJson::decode(decoder, json, kSettingsWhat), kSettingsWhat);
    FindingSettings s;
    readWhole(root, "repliesAfterRedLine", s.repliesAfterRedLine);
    readWhole(root, "runawayReplies", s.runawayReplies);
    readNumber(root, "heavyStartRise", s.heavyStartRise);
    readWhole(root, "heavyStartMinChats", s.heavyStartMinChats);
    readNumber(root, "noisyShare", s.noisyShare);
    readWhole(root, "noisyMinReplies", s.noisyMinReplies);
    readNumber(root, "noisyCut", s.noisyCut);
    readNumber(root, "trendChange", s.trendChange);
    readWhole(root, "handoffOutputTokens", s.handoffOutputTokens);
    readWhole(root, "defaultRestart", s.defaultRestart);
    return s;
}

const FindingStyle& FindingStyle::plain() {
    // showsMoney keeps its default of true, since plainUSD always writes an amount.
    static const FindingStyle style{plainUSD, plainTokens};
    return style;
}

}  // namespace plovik

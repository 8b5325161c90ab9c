#include "core/logs/CostState.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

namespace plovik {

namespace {

bool isNumberOrBool(JsonRef value) {
    return value.isNumber() || value.is(JsonKind::Bool);
}

// Dollars as a double when the value is a number, else 0 (a Boolean too: only the start time reads one).
// A value without a finite double (beyond the double range) counts as missing: an infinity could not be
// stored as JSON.
double dollars(JsonRef value) {
    double d = 0;
    switch (value.kind()) {
        case JsonKind::Int:
            d = static_cast<double>(value.node()->integer);
            break;
        case JsonKind::Double:
            d = value.node()->number;
            break;
        case JsonKind::BigInt: {
            const std::string_view text = value.node()->text;
            if (std::from_chars(text.data(), text.data() + text.size(), d).ec != std::errc()) d = 0;
            break;
        }
        default:
            break;
    }
    return std::isfinite(d) ? d : 0;
}

// A count of searches when the value is a number, else 0 (a Boolean too).
int64_t searches(JsonRef value) {
    return value.isNumber() ? value.asCount() : 0;
}

bool containsHaiku(std::string_view lowered) {
    return lowered.find("haiku") != std::string_view::npos;
}

}  // namespace

std::optional<CostRecord> parseCostState(JsonRef line, std::optional<int64_t> atMicros) {
    if (!line.isObject()) return std::nullopt;
    const JsonRef startTime = line.get("startTime");
    if (!isNumberOrBool(startTime)) return std::nullopt;
    const JsonRef modelUsage = line.object("modelUsage");
    if (!modelUsage.exists()) return std::nullopt;

    // A model named twice is read with its last value, as a lookup by key would see it.
    std::map<std::string_view, JsonRef> models;
    for (const JsonRef member : modelUsage.children()) models.insert_or_assign(member.key(), member);
    if (!std::all_of(models.begin(), models.end(), [](const auto& entry) { return entry.second.isObject(); }))
        return std::nullopt;

    CostRecord record;
    record.run = line.count("startTime");  // a start time beyond the 64-bit range counts as 0
    record.at = atMicros;
    for (const auto& [name, model] : models) {
        record.usd.emplace(name, dollars(model.get("costUSD")));
        record.webSearches.emplace(name, searches(model.get("webSearchRequests")));
    }
    return record;
}

bool isBackgroundModel(std::string_view model) {
    const bool ascii =
        std::all_of(model.begin(), model.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string lowered(model);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return containsHaiku(lowered);
    }
    // Full Unicode lower-casing: the Kelvin sign, for one, lower-cases to an ASCII "k".
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(model.data(), static_cast<int32_t>(model.size())));
    text.toLower(icu::Locale::getRoot());
    std::string lowered;
    text.toUTF8String(lowered);
    return containsHaiku(lowered);
}

}  // namespace plovik

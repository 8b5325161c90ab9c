#pragma once

#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/common/RawValues.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// One row under a finding: a chat (or, for a project-wide finding, a project) and the figures behind it.
struct Evidence {
    std::optional<std::string> chat;  // the chat's file; nothing for a project row
    std::string project;              // the raw project key, not its display name
    std::string name;                 // what the row shows: the chat's title or the project's name
    std::optional<Instant> t;
    std::string detail;
    std::optional<double> usd;  // rows are sorted by it, highest first; nothing counts as 0
    std::string id;             // unique within the finding

    bool operator==(const Evidence&) const = default;
};

// One shell command behind the noisy-context finding, summed over its chats.
struct CommandUse {
    std::string name;
    int64_t chars = 0;
    int64_t runs = 0;
    int64_t trimmed = 0;  // runs whose output was filtered or quietened
    std::string fix;

    bool operator==(const CommandUse&) const = default;
};

// A judgement about one habit over a period, with its estimated saving.
struct Finding {
    enum class Kind { bigComeback, redLineOverrun, runaway, heavyStart, noisyContext, trend };
    enum class Tone { problem, good };

    Kind kind = Kind::bigComeback;
    Tone tone = Tone::problem;
    std::string title;
    std::string detail;
    std::string suggestion;
    std::optional<double> savingUSD;  // nothing when the finding cannot estimate one
    double costUSD = 0;               // what the habit cost in the period
    std::vector<Evidence> evidence;   // highest `usd` first
    std::string action;               // the short imperative the advice shows; may be empty
    std::optional<std::string> rule;  // a ready-made block for CLAUDE.md
    std::vector<CommandUse> commands;

    // What findings are ranked by: -1 for good news, else the saving, else a tenth of the cost. A saving of 0 is a
    // saving, so it ranks as 0.
    double rankKey() const;

    bool operator==(const Finding&) const = default;
};

inline constexpr RawTable<Finding::Kind, 6> kFindingKindRaw = {{
    {Finding::Kind::bigComeback, "F1"},
    {Finding::Kind::redLineOverrun, "F2"},
    {Finding::Kind::runaway, "F3"},
    {Finding::Kind::heavyStart, "F4"},
    {Finding::Kind::noisyContext, "F5"},
    {Finding::Kind::trend, "F6"},
}};
inline constexpr auto kAllFindingKinds = valuesOf(kFindingKindRaw);
inline std::string_view toRaw(Finding::Kind kind) { return rawOf(kFindingKindRaw, kind); }
inline std::optional<Finding::Kind> findingKindFromRaw(std::string_view raw) { return fromRawIn(kFindingKindRaw, raw); }

inline constexpr RawTable<Finding::Tone, 2> kFindingToneRaw = {{
    {Finding::Tone::problem, "problem"},
    {Finding::Tone::good, "good"},
}};
inline std::string_view toRaw(Finding::Tone tone) { return rawOf(kFindingToneRaw, tone); }
inline std::optional<Finding::Tone> findingToneFromRaw(std::string_view raw) { return fromRawIn(kFindingToneRaw, raw); }

// The thresholds that steer the findings. Kept as the user stored them; the *InUse accessors give the values the
// builders work with, so that a hand-edited value can never make a position negative or a median of nothing.
struct FindingSettings {
    int64_t repliesAfterRedLine = 10;
    int64_t runawayReplies = 300;
    double heavyStartRise = 0.2;
    int64_t heavyStartMinChats = 3;
    double noisyShare = 0.5;
    int64_t noisyMinReplies = 20;
    double noisyCut = 0.5;
    double trendChange = 0.1;
    int64_t handoffOutputTokens = 2000;
    int64_t defaultRestart = 30000;

    int64_t runawayRepliesInUse() const { return runawayReplies < 0 ? 0 : runawayReplies; }
    int64_t heavyStartMinChatsInUse() const { return heavyStartMinChats < 1 ? 1 : heavyStartMinChats; }

    bool operator==(const FindingSettings&) const = default;
};

// All ten keys, integers as integers and shares as floating-point numbers.
JSONValue toJSONValue(const FindingSettings& settings);
std::string encodeFindingSettings(const FindingSettings& settings);
// Each key on its own: a key that is missing, null, not a number, a fraction where a whole number is wanted or a
// whole number beyond 64 bits takes its default. Throws DecodeError only when the text is not JSON or not an object.
FindingSettings decodeFindingSettings(std::string_view json);

// How the findings write money and token counts into their texts; the caller chooses.
struct FindingStyle {
    std::function<std::string(double)> usd;
    std::function<std::string(int64_t)> tokens;
    // False when no amount can be shown at all (usd gives only a dash): a clause that is there only for an amount
    // is then left out.
    bool showsMoney = true;

    // Fixed plain dollars and K/M token counts, whatever the user's display: "$12.30", "$1235", "150K", "1.3M".
    static const FindingStyle& plain();
};

// The ranked advice of a period: what to do first, and what it would be worth.
struct Advice {
    struct Item {
        Finding::Kind kind = Finding::Kind::bigComeback;
        std::string action;
        std::string why;
        std::optional<double> savingUSD;
        bool operator==(const Item&) const = default;
    };
    std::string headline;
    std::vector<Item> items;

    bool operator==(const Advice&) const = default;
};

// The first `count` problem findings other than the trend, in the given (ranked) order, and a headline from the
// first of them and from the first trend finding.
Advice buildAdvice(const std::vector<Finding>& findings, int64_t count, const FindingStyle& style);

}  // namespace plovik

#pragma once

#include "core/analysis/BackgroundUse.h"
#include "core/analysis/PriceTable.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace plovik {

// The numbers of one stretch of time. Counts of replies, tokens, cost and re-saves cover main and helper
// chats; the size and habit figures cover main chats only.
struct PeriodSummary {
    struct Tokens {
        int64_t cacheRead = 0;
        int64_t cacheWrite1h = 0;
        int64_t cacheWrite5m = 0;
        int64_t input = 0;
        int64_t output = 0;

        int64_t cacheWrite() const;
        int64_t total() const;
        bool operator==(const Tokens&) const = default;
    };
    // Replies, the tokens they wrote to the cache again, and the dollars of that writing.
    struct Amount {
        int64_t count = 0;
        int64_t tokens = 0;
        double usd = 0;
        bool operator==(const Amount&) const = default;
    };
    struct Habits {
        int64_t redLineReplies = 0;  // main replies whose context is above the red line
        double redLineUSD = 0;
        Amount bigComebacks;
        int64_t chatsEnded = 0;      // main chats of enough replies whose last reply is in the period
        int64_t chatsKeptUnder = 0;  // of those, the ones never above the red line at any reply
        bool operator==(const Habits&) const = default;
    };

    int64_t replies = 0;
    int64_t mainReplies = 0;
    int64_t mainChats = 0;
    int64_t typedMessages = 0;  // with at least one character
    int64_t typedChars = 0;
    Tokens tokens;
    double costUnits = 0;
    CostBreakdown usd;
    int64_t unpricedReplies = 0;
    std::map<std::string, int64_t> unpricedModels;  // model name ("" for none) to its unpriced replies
    std::map<ResaveCause, Amount> resaves;  // a cause without re-saves has no entry
    std::optional<int64_t> medianContextMain;
    std::optional<int64_t> maxContextMain;
    int64_t mainOver300K = 0;
    Amount comebacks;
    Habits habits;
    BackgroundUse background;

    std::optional<double> usdPerTypedMessage() const;
    std::optional<double> costUnitsPerTypedMessage() const;
    std::optional<double> repliesPerTypedMessage() const;
    std::optional<double> redLineShare() const;
    std::optional<double> keptUnderRedLineShare() const;
    // The unpriced models, most replies first (ties by name), the first three by name and the rest counted:
    // "claude-x, claude-y, claude-z and 2 more"; empty when every reply is priced.
    std::string unpricedModelsText() const;

    bool operator==(const PeriodSummary&) const = default;
};

}  // namespace plovik

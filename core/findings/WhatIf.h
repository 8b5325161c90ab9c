#pragma once

#include "core/common/TimeWindow.h"
#include "core/findings/Finding.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace plovik {

class Analysis;

// Another way the user could have worked, replayed over the stored chats.
struct Habit {
    // Ask for a hand-off note and start a fresh chat once the chat is over `at` tokens.
    // (No member initializers: the variant needs the payloads default-constructible while Habit is incomplete.)
    struct HandOff {
        int64_t at;
        bool operator==(const HandOff&) const = default;
    };
    // After a break longer than `minutes`, start fresh when the chat is over `over` tokens.
    struct FreshAfterBreak {
        double minutes;
        int64_t over;
        bool operator==(const FreshAfterBreak&) const = default;
    };
    // Compact the chat once it is over `at` tokens.
    struct Compact {
        int64_t at;
        bool operator==(const Compact&) const = default;
    };

    std::variant<HandOff, FreshAfterBreak, Compact> value = HandOff{0};

    static Habit handOff(int64_t at) { return {HandOff{at}}; }
    static Habit freshAfterBreak(double minutes, int64_t over) { return {FreshAfterBreak{minutes, over}}; }
    static Habit compact(int64_t at) { return {Compact{at}}; }

    // Equal when the case and every payload are equal, minutes compared as numbers.
    bool operator==(const Habit&) const = default;
};

// The size a chat has right after a compaction, and how many compactions of the logs it was measured on.
struct AfterCompaction {
    int64_t size = 0;
    int64_t count = 0;
    bool operator==(const AfterCompaction&) const = default;
};

// The median context of the first replies after a compaction, over every chat (helper chats too) whatever its
// time, leaving out sizes of 0; `fallback` when the logs show none.
AfterCompaction afterCompactionSize(const Analysis& analysis, int64_t fallback);

// What a period cost, and what it would have cost under a habit.
struct WhatIfResult {
    // A chat in which the habit acted at least once.
    struct ChatEffect {
        std::string file;
        std::string project;  // the raw project key
        std::string name;     // the chat's title
        int64_t resets = 0;
        double actualUSD = 0;
        double savedUSD = 0;  // real minus simulated dollars; negative when the habit would have cost more
        bool operator==(const ChatEffect&) const = default;
    };
    // Smallest to largest, both included.
    struct Range {
        int64_t lower = 0;
        int64_t upper = 0;
        bool operator==(const Range&) const = default;
    };

    Habit habit;
    double actualUSD = 0;  // the priced replies of the period
    double simulatedUSD = 0;
    double actualUnits = 0;
    double simulatedUnits = 0;
    int64_t resets = 0;
    int64_t unpricedReplies = 0;     // left out of every sum
    std::vector<ChatEffect> chats;   // most saved first
    Range restartRange;              // the restart sizes of the replayed chats
    int64_t handoffOutput = 0;       // output tokens assumed for each act
    int64_t afterCompaction = 0;     // size assumed right after a compaction
    int64_t compactionsSeen = 0;

    // Replays every main chat with a reply in the period as if the user had followed `habit`. Of the settings only
    // handoffOutputTokens and defaultRestart are read. A pure function of its arguments, safe on any thread.
    static WhatIfResult replay(const Analysis& analysis, const Habit& habit, const TimeWindow& period,
                               const FindingSettings& settings);

    // The share of the real cost the habit would have saved; nothing when the period cost nothing.
    std::optional<double> savedShare() const;

    bool operator==(const WhatIfResult&) const = default;
};

}  // namespace plovik

template <>
struct std::hash<plovik::Habit> {
    size_t operator()(const plovik::Habit& habit) const noexcept {
        const size_t index = habit.value.index();
        const size_t payload = std::visit(
            [](const auto& h) -> size_t {
                using H = std::decay_t<decltype(h)>;
                if constexpr (std::is_same_v<H, plovik::Habit::FreshAfterBreak>)
                    return std::hash<double>{}(h.minutes) * 31 + std::hash<int64_t>{}(h.over);
                else
                    return std::hash<int64_t>{}(h.at);
            },
            habit.value);
        return payload * 3 + index;
    }
};

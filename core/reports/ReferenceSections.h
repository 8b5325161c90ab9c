#pragma once

#include "core/analysis/ReplyRules.h"
#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/common/TimeWindow.h"
#include "core/logs/ChatLog.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/reports/ReferenceTotals.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace plovik {

// Builds every part of the reference report while the chats arrive one at a time in reading order, keeping
// only what the report needs of each chat (never the chats themselves), so memory stays small whatever the
// size of the folder.
class ReferenceSections {
public:
    // Counts what lies in the window (since inclusive, until exclusive); days and months are taken in tz.
    ReferenceSections(FixedOffset tz, TimeWindow window, std::optional<Instant> split);

    void add(const ChatLog& chat);
    // The format counters of one chat (add() takes them too).
    void addHealth(const std::map<std::string, int64_t>& health);

    int64_t chatCount() const { return m_chatCount; }
    JSONValue summary() const { return m_summary.block(); }
    JSONValue gapGroups() const;
    JSONValue daily() const;
    JSONValue chatRows() const;
    JSONValue startingWeightAllTime() const;
    JSONValue images() const;
    JSONValue composition() const;
    JSONValue formatHealth() const;
    // The totals before and after the split time (only when one was given).
    JSONValue beforeAfter(const std::string& splitText) const;

private:
    struct GapGroup {
        int64_t replies = 0;
        int64_t resaving = 0;
        int64_t cacheWrite = 0;
    };
    struct ChatRow {
        int64_t totalTokens = 0;
        JSONValue row;
    };
    struct ImageAcc {
        int64_t count = 0;
        int64_t tokens = 0;
        int64_t unknown = 0;
        int64_t carried = 0;
    };
    struct CodePointOrder {
        bool operator()(const std::string& a, const std::string& b) const { return codePointLess(a, b); }
    };
    struct StandardOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    void addTotals(const ChatLog& chat);
    void addGapGroups(const ChatLog& chat);
    void addChatRow(const ChatLog& chat);
    void addStartingWeight(const ChatLog& chat);
    void addImages(const ChatLog& chat);
    void addComposition(const ChatLog& chat);

    FixedOffset m_tz;
    TimeWindow m_window;
    std::optional<Instant> m_split;
    int64_t m_chatCount = 0;

    ReferenceTotals m_summary;
    ReferenceTotals m_before;
    ReferenceTotals m_after;
    std::map<int64_t, ReferenceTotals> m_days;

    int64_t m_gapTotal = 0;
    std::array<GapGroup, kGapGroupNames.size()> m_gapGroups{};

    std::vector<ChatRow> m_chatRows;

    // Groups in order of first use, each mapping a month label to the first contexts of its chats.
    std::vector<std::pair<std::string, std::map<std::string, std::vector<int64_t>, StandardOrder>>> m_startingWeight;

    std::map<std::string, std::map<std::string, ImageAcc, CodePointOrder>, CodePointOrder> m_images;

    // A chat id met again replaces its earlier entry in place.
    std::vector<std::pair<std::string, JSONValue>> m_composition;
    std::unordered_map<std::string, size_t> m_compositionIndex;

    std::map<std::string, int64_t, StandardOrder> m_health;
};

}  // namespace plovik

#pragma once

#include "core/analysis/BackgroundUse.h"
#include "core/analysis/ChatDetail.h"
#include "core/analysis/ChatSummary.h"
#include "core/analysis/PeriodSummary.h"
#include "core/analysis/PriceTable.h"
#include "core/analysis/ReplyRules.h"
#include "core/analysis/StartingWeight.h"
#include "core/common/Executor.h"
#include "core/common/Instant.h"
#include "core/common/ParallelArray.h"
#include "core/common/RawValues.h"
#include "core/common/TimeWindow.h"
#include "core/logs/ChatList.h"
#include "core/logs/ChatLog.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plovik {

// The offset from UTC of the system's time zone at an instant, and now; daylight saving time included.
FixedOffset systemOffsetAt(Instant t);
FixedOffset currentSystemOffset();

// The prepared chats that every number is computed from, with the settings those numbers depend on.
// Immutable once built; every query is a pure function of it, safe on any thread.
class Analysis {
public:
    // `accurate` is the system's own reading of the logs; `reference` reproduces a reference audit's simpler one.
    enum class Rules { accurate, reference };

    struct Settings {
        int64_t redLine = 150000;   // context size past which a chat is too big
        int64_t comeback = 100000;  // context size from which a comeback is a big one
        int64_t minRepliesForChat = 5;
        PriceTable prices = PriceTable::standard();
        FixedOffset tz = currentSystemOffset();  // days, weeks and months are taken in this offset
        Rules rules = Rules::accurate;
        bool operator==(const Settings&) const = default;
    };

    enum class Grouping { day, week, month };

    struct Bucket {
        Instant start;  // local midnight that begins the bucket
        Instant end;    // local midnight that begins the next one
        std::string label;
        PeriodSummary summary;  // what lies in the bucket and inside the requested window
        bool operator==(const Bucket&) const = default;
    };

    struct GapGroup {
        std::string name;
        int64_t replies = 0;
        int64_t resavedOverHalf = 0;
        int64_t cacheWrite = 0;
        bool operator==(const GapGroup&) const = default;
    };
    struct GapGroups {
        std::array<GapGroup, kGapGroupNames.size()> groups;  // in the order of kGapGroupNames
        int64_t totalCacheWrite = 0;     // of every reply in the window
        bool operator==(const GapGroups&) const = default;
    };

    // A main chat with a starting load, as the chat in chats() and its load: no copy, valid while the Analysis
    // lives.
    struct StartPair {
        const ChatLog* chat = nullptr;
        const StartupLoad* startup = nullptr;
        bool operator==(const StartPair&) const = default;
    };
    // An instruction file's size at one chat's start (the chat's first reply).
    struct FileSize {
        Instant t;
        int64_t chars = 0;
        bool operator==(const FileSize&) const = default;
    };

    explicit Analysis(std::vector<ChatLog> chats);  // default settings
    // The chats' own work runs on `executor` (on this thread without one), a range of chats per task, and is joined
    // in the chats' order: every figure is the same, to the bit, whatever runs it.
    Analysis(std::vector<ChatLog> chats, Settings settings, const Executor& executor = {});

    // The chats for an Analysis, in their order: chat i is prepared[i] where that is set, a chat that another
    // Analysis under the same rules holds prepared, having dropped none of its loaded replies; else the next of
    // `loaded`. Preparing a prepared chat again sets every field as it stands, so the new Analysis shares it instead
    // of preparing a copy, unless replies of it must now be dropped (logged in a chat before it that is new).
    struct Sources {
        std::vector<ChatLog> loaded;
        std::vector<ChatList::Chat> prepared;
    };
    // The same figures as an Analysis of the loaded chats that the sources stand for.
    Analysis(Sources chats, Settings settings, const Executor& executor = {});
    // A million replies take hundreds of megabytes: an Analysis is moved, or shared between threads as
    // std::shared_ptr<const Analysis>, never copied.
    Analysis(const Analysis&) = delete;
    Analysis& operator=(const Analysis&) = delete;
    Analysis(Analysis&&) noexcept = default;
    Analysis& operator=(Analysis&&) noexcept = default;

    const ChatList& chats() const { return m_chats; }
    const Settings& settings() const { return m_settings; }
    // Per main chat file; empty under the reference rules.
    const std::map<std::string, std::vector<BackgroundStep>>& background() const { return m_background; }

    // Which chats and replies remain, and each reply's context, gap, compaction, cache lifetime and re-save cause.
    static std::vector<ChatLog> prepare(std::vector<ChatLog> chats, Rules rules, const Executor& executor = {});

    // Earliest first-reply time and latest last-reply time over the chats: both ends are times that occur,
    // so this is a closed range of data rather than a TimeWindow that filters.
    std::optional<std::pair<Instant, Instant>> span() const;

    // Everything in the window; the default window holds everything.
    PeriodSummary summary(const TimeWindow& window = {}) const;
    // summary() of each window, from one pass over the replies.
    std::vector<PeriodSummary> summaries(std::span<const TimeWindow> windows) const;
    // Tokens weighted by price relative to input.
    double costUnits(const Reply& reply) const;
    // Cost units with a given weight of output tokens, for a caller that already knows the reply's price entry.
    static double costUnitsWith(const Reply& reply, double outputWeight);
    bool isComeback(const Reply& reply) const;
    // isComeback of reply `reply` of chat `chat` (indices into chats()), found once per build and kept side by side:
    // a pass that looks for comebacks reads a byte of each reply instead of the whole reply.
    bool isComeback(size_t chat, size_t reply) const { return m_comebacks[m_facts[chat].firstEntry + reply] != 0; }

    // The price table's entry for reply `reply` of chat `chat` (indices into chats()), nothing when no entry
    // prices it: found once per build, so that queries never look model names up again.
    const PriceTable::Entry* priceEntry(size_t chat, size_t reply) const;
    // The price of reply `reply` of chat `chat` (PriceTable::costWith with its entry), all amounts 0 when no entry
    // prices it, and its dollars (CostBreakdown::total). Priced once per build, like the entries.
    const CostBreakdown& replyCost(size_t chat, size_t reply) const {
        return m_replyCosts[m_facts[chat].firstEntry + reply];
    }
    double replyUSD(size_t chat, size_t reply) const { return replyCost(chat, reply).total(); }
    // The context of every reply of chat `chat`, in order, side by side: a pass over the sizes of many replies
    // reads a few bytes of each instead of the whole reply.
    std::span<const int64_t> contexts(size_t chat) const {
        return {m_contexts.data() + m_facts[chat].firstEntry, m_facts[chat].count};
    }
    // Reply indices [begin, end) of chat `chat` outside which none lies in the window: found by bisection for a
    // chat in time order, the whole chat otherwise (so the window must still be tested inside the range).
    std::pair<size_t, size_t> replyRange(size_t chat, const TimeWindow& window) const;
    // Whether the replies of chat `chat` are in time order, so that every reply of replyRange lies in the window.
    bool inTimeOrder(size_t chat) const { return m_facts[chat].sorted; }
    // The times of the first and the last reply of chat `chat` in its own order (a chat with replies), read from
    // the side-by-side times so that they touch no reply.
    Instant firstReplyTime(size_t chat) const { return times(chat).front(); }
    Instant lastReplyTime(size_t chat) const { return times(chat).back(); }
    // The largest context of chat `chat` at any reply; INT64_MIN for a chat without replies.
    int64_t maxContext(size_t chat) const { return m_facts[chat].maxContext; }
    // Whether a reply of chat `chat` is a compaction: most chats have none, and a pass after compactions skips them.
    bool hasCompaction(size_t chat) const { return m_facts[chat].compacted; }
    // The time of every reply of chat `chat`, in order, side by side like contexts().
    std::span<const Instant> times(size_t chat) const {
        return {m_times.data() + m_facts[chat].firstEntry, m_facts[chat].count};
    }

    // What a chat's content is made of, in characters, from its composition map.
    struct Composition {
        int64_t total = 0;       // every kind but the per-tool entries, which break tool output down again
        int64_t toolOutput = 0;  // "tool_output"
        int64_t noisy = 0;       // "tool_output" and "auto_attachments"
        // The whole "tool:" key with the most characters, of equal ones the first in canonical order; a key of the
        // chat's own map.
        const std::string* biggestTool = nullptr;
        bool operator==(const Composition&) const = default;
    };
    static Composition compositionOf(const std::map<std::string, int64_t>& composition);
    // compositionOf the composition of chat `chat`, found once per build: it does not depend on any window.
    const Composition& composition(size_t chat) const { return m_compositions[chat]; }

    // The typed messages of a chat with text and a time: how many, and the earliest and the latest time among them
    // (when there is one), so that a window holding both or neither needs no walk over the messages.
    struct TypedFacts {
        int64_t count = 0;
        Instant earliest;
        Instant latest;
    };
    const TypedFacts& typedFacts(size_t chat) const { return m_typedFacts[chat]; }


    // Oldest first; only buckets under which something was counted.
    std::vector<Bucket> buckets(Grouping grouping, const TimeWindow& window = {}) const;
    std::vector<std::pair<std::string, PeriodSummary>> weeklySummaries() const;
    GapGroups gapGroups(const TimeWindow& window = {}) const;

    // One chat's numbers over its replies in the window (all of them by default); nothing when none counts.
    // `chat` is one of chats(); helpers and helperUSD stay 0.
    std::optional<ChatSummary> chatSummary(const ChatLog& chat, const TimeWindow& window = {}) const;
    // Every chat with a reply in the window, helper chats counted into their parent as well; most tokens first.
    // The chats' rows are made on `executor` (on this thread without one); the list is the same either way.
    std::vector<ChatSummary> chatSummaries(const TimeWindow& window = {}, const Executor& executor = {}) const;
    // The chat whose file is `file`, reply by reply; nothing for an unknown file or a chat without replies.
    std::optional<ChatDetail> chatDetail(std::string_view file) const;
    // The first-reply context sizes of all chats with replies by month (and project), whatever their time.
    std::vector<StartingWeight> startingWeightRows(bool byProject) const;

    // Main chats with replies and a starting load (of the project, when given), oldest first reply first.
    std::vector<StartPair> startupChats(const std::optional<std::string>& project) const;
    // The newest start of each project, newest first.
    std::vector<StartPair> latestStarts() const;
    // Per instruction-file or memory path, its size at each start of startupChats(project), oldest first.
    std::map<std::string, std::vector<FileSize>> instructionFileHistory(const std::optional<std::string>& project) const;

    // The day number of the first day of the bucket holding t; nothing outside the window.
    static std::optional<int64_t> bucketKey(Instant t, const TimeWindow& window, Grouping grouping, FixedOffset tz);

private:
    struct Keyed {
        int64_t key = 0;
        PeriodSummary summary;
    };
    // One summary per key, in no particular order; without a grouping every instant in the window has key 0.
    std::vector<Keyed> accumulate(const TimeWindow& window, std::optional<Grouping> grouping) const;
    // accumulate() of each window, from one pass.
    std::vector<std::vector<Keyed>> accumulate(std::span<const TimeWindow> windows,
                                               std::optional<Grouping> grouping) const;
    // A chat's summary over the window given its replies' price entries (indices into the price table) and its
    // background steps.
    std::optional<ChatSummary> summaryOf(const ChatLog& chat, const uint32_t* entries, bool sorted,
                                         const std::vector<BackgroundStep>* background, const TimeWindow& window) const;
    std::optional<ChatSummary> summaryOf(size_t chat, const TimeWindow& window) const;
    // Prepares the chats as prepare() does, and fills each chat's entries of the side-by-side arrays in the same pass,
    // while its replies are at hand; the prepared chats become chats().
    void prepareAndAdd(Sources sources, const Executor& executor);
    // Sets the offsets and sizes of the side-by-side arrays for chats of `counts` prepared replies each.
    void sizeSideArrays(const std::vector<size_t>& counts);
    // Maps the side-by-side arrays' pages for chats [begin, end), before addChat fills their entries.
    void prepareSideArrays(size_t begin, size_t end);
    // Fills chat `c`'s entries of the side-by-side arrays, whose sizes and offsets are set; `chat` is chat c,
    // prepared.
    void addChat(size_t c, const ChatLog& chat, PriceLookup& lookup);
    static constexpr uint32_t kUnpriced = UINT32_MAX;

    ChatList m_chats;
    Settings m_settings;
    std::map<std::string, std::vector<BackgroundStep>> m_background;
    ParallelArray<uint32_t> m_priceEntries;     // every reply of every chat, in order
    ParallelArray<CostBreakdown> m_replyCosts;  // likewise
    ParallelArray<int64_t> m_contexts;          // likewise
    ParallelArray<Instant> m_times;             // likewise
    ParallelArray<uint8_t> m_comebacks;         // likewise
    std::vector<Composition> m_compositions;    // per chat
    std::vector<TypedFacts> m_typedFacts;       // per chat

    // What the summaries need of a chat as a whole, found once per build.
    struct ChatFacts {
        size_t firstEntry = 0;  // where the chat's replies begin in m_priceEntries
        size_t count = 0;       // its replies, so that a range or a span is found without reading the chat
        int64_t maxContext = INT64_MIN;
        bool compacted = false;  // a reply of the chat is a compaction
        bool sorted = true;      // replies in time order, so a window's replies can be found by bisection
        const std::vector<BackgroundStep>* background = nullptr;  // its steps in m_background, if any
    };
    std::vector<ChatFacts> m_facts;
};

inline constexpr RawTable<Analysis::Rules, 2> kRulesRaw = {{
    {Analysis::Rules::accurate, "accurate"},
    {Analysis::Rules::reference, "reference"},
}};
inline std::string_view toRaw(Analysis::Rules rules) { return rawOf(kRulesRaw, rules); }
inline std::optional<Analysis::Rules> rulesFromRaw(std::string_view raw) { return fromRawIn(kRulesRaw, raw); }
std::string encodeRules(Analysis::Rules rules);
// Throws DecodeError for anything but one of the two raw values as a JSON string.
Analysis::Rules decodeRules(std::string_view json);

inline constexpr RawTable<Analysis::Grouping, 3> kGroupingRaw = {{
    {Analysis::Grouping::day, "day"},
    {Analysis::Grouping::week, "week"},
    {Analysis::Grouping::month, "month"},
}};
inline constexpr auto kAllGroupings = valuesOf(kGroupingRaw);
inline std::string_view toRaw(Analysis::Grouping grouping) { return rawOf(kGroupingRaw, grouping); }
inline std::optional<Analysis::Grouping> groupingFromRaw(std::string_view raw) { return fromRawIn(kGroupingRaw, raw); }

}  // namespace plovik

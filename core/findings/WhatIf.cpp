#include "core/findings/WhatIf.h"

#include "core/analysis/Analysis.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/findings/FindingRules.h"

#include <algorithm>
#include <span>
#include <type_traits>

namespace plovik {

namespace {

// Output weight in cost units when a price entry cannot tell one.
constexpr double kDefaultOutputWeight = 5.0;

double outputWeightOf(const PriceTable::Entry& entry) {
    return entry.rate.input > 0 ? entry.rate.output / entry.rate.input : kDefaultOutputWeight;
}

// The entry's multiplier when `size` lies in its higher tier, else 1.
double tierFactor(const PriceTable::Entry& entry, int64_t size) {
    return entry.tierAbove && entry.aboveMultiplier && size > *entry.tierAbove ? *entry.aboveMultiplier : 1.0;
}

// The counts of the simulated reply that may differ from the real one; everything else (output, speed, region,
// web searches) is the real reply's.
void restart(Reply& simulated, const Reply& real, int64_t target) {
    simulated.context = target;
    simulated.cacheRead = 0;
    simulated.cacheWrite = target;
    simulated.cacheWrite1h = target;  // a fresh start is saved to the one-hour cache
    simulated.input = std::min(target, real.input);
}

// The real reply made `d` tokens smaller: taken from the cache reads, then the five-minute writes, then the
// one-hour writes, then the input, which does not go below 0.
void shrink(Reply& simulated, const Reply& real, int64_t size) {
    int64_t d = satSub(real.context, size);
    const int64_t fromRead = std::min(d, std::max<int64_t>(real.cacheRead, 0));
    d -= fromRead;
    const int64_t fromWrite5m = std::min(d, std::max<int64_t>(satSub(real.cacheWrite, real.cacheWrite1h), 0));
    d -= fromWrite5m;
    const int64_t fromWrite1h = std::min(d, std::max<int64_t>(real.cacheWrite1h, 0));
    d -= fromWrite1h;
    const int64_t fromInput = std::min(d, std::max<int64_t>(real.input, 0));
    simulated.context = size;
    simulated.cacheRead = real.cacheRead - fromRead;
    simulated.cacheWrite = real.cacheWrite - fromWrite5m - fromWrite1h;
    simulated.cacheWrite1h = real.cacheWrite1h - fromWrite1h;
    simulated.input = real.input - fromInput;
}

// One chat's replay: its target, its shift and what it cost both ways.
struct ChatReplay {
    int64_t restart = 0;
    int64_t target = 0;
    int64_t shift = 0;  // how many tokens the simulated chat is smaller than the real one
    int64_t resets = 0;
    double actualUSD = 0;
    double simulatedUSD = 0;
    double actualUnits = 0;
    double simulatedUnits = 0;
};

// Whether the habit acts at a reply of simulated size `size` (never at a chat's first reply).
bool acts(const Habit& habit, const ChatReplay& chat, const Reply& reply, int64_t size, int64_t afterCompaction) {
    return std::visit(
        [&](const auto& h) {
            using H = std::decay_t<decltype(h)>;
            if constexpr (std::is_same_v<H, Habit::HandOff>) {
                return chat.restart < h.at && h.at < size;
            } else if constexpr (std::is_same_v<H, Habit::Compact>) {
                return afterCompaction < h.at && h.at < size;
            } else {
                // A reply without a gap is only "after a break" for a negative break.
                const bool afterBreak = reply.gap ? *reply.gap > h.minutes : h.minutes < 0;
                return afterBreak && h.over < size && chat.restart < size;
            }
        },
        habit.value);
}

}  // namespace

AfterCompaction afterCompactionSize(const Analysis& analysis, int64_t fallback) {
    std::vector<int64_t> sizes;
    const ChatList& chats = analysis.chats();
    for (size_t c = 0; c < chats.size(); ++c) {
        if (!analysis.hasCompaction(c)) continue;
        for (const Reply& reply : chats[c].replies)
            if (reply.compaction && reply.context > 0) sizes.push_back(reply.context);
    }
    const auto count = static_cast<int64_t>(sizes.size());
    return {PythonCompat::median(std::move(sizes)).value_or(fallback), count};
}

WhatIfResult WhatIfResult::replay(const Analysis& analysis, const Habit& habit, const TimeWindow& period,
                                  const FindingSettings& settings) {
    const RestartModel restartOf = restartModel(analysis, settings.defaultRestart);
    const AfterCompaction compaction = afterCompactionSize(analysis, settings.defaultRestart);
    const int64_t handoff = settings.handoffOutputTokens;
    const auto handoffTokens = static_cast<double>(handoff);
    const bool compacts = std::holds_alternative<Habit::Compact>(habit.value);
    const bool reference = analysis.settings().rules == Analysis::Rules::reference;
    const PriceTable& prices = analysis.settings().prices;

    WhatIfResult result;
    result.habit = habit;
    result.handoffOutput = handoff;
    result.afterCompaction = compaction.size;
    result.compactionsSeen = compaction.count;
    std::optional<Range> restarts;

    Reply simulated;  // one scratch reply, made again for every real one
    const ChatList& chats = analysis.chats();
    for (size_t c = 0; c < chats.size(); ++c) {
        const ChatLog& chat = chats[c];
        if (chat.isHelper) continue;
        std::optional<ChatReplay> state;  // made at the chat's first reply in the period
        const auto [begin, end] = analysis.replyRange(c, period);
        const std::span<const Instant> times = analysis.times(c);
        for (size_t i = begin; i < end; ++i) {
            const Reply& reply = chat.replies[i];
            if (!period.contains(times[i])) continue;
            if (!state) {
                state = ChatReplay{};
                state->restart = restartOf(chat.project);
                state->target = compacts ? compaction.size : state->restart;
                restarts = restarts ? Range{std::min(restarts->lower, state->restart),
                                            std::max(restarts->upper, state->restart)}
                                    : Range{state->restart, state->restart};
            }
            ChatReplay& s = *state;

            int64_t size = reply.context;
            if (reply.compaction)
                s.shift = 0;  // a real compaction: the simulated chat follows the real one again
            else if (s.shift != 0)
                size = std::max(s.target, satSub(reply.context, s.shift));

            const PriceTable::Entry* entry = analysis.priceEntry(c, i);
            double extraUSD = 0;
            double extraUnits = 0;
            const bool acted = i > 0 && acts(habit, s, reply, size, compaction.size);
            if (acted) {
                ++s.resets;
                ++result.resets;
                s.shift = std::max<int64_t>(0, satSub(reply.context, s.target));
                restart(simulated, reply, s.target);
                if (entry) {
                    // The hand-off note (or the compaction's output), and for a compaction the chat read once more.
                    const double k = tierFactor(*entry, compacts ? size : s.restart);
                    extraUSD = handoffTokens * (entry->rate.output * k) / 1'000'000.0;
                    extraUnits = outputWeightOf(*entry) * handoffTokens;
                    if (compacts) {
                        extraUSD = (static_cast<double>(size) * (entry->rate.cacheRead * k) +
                                    handoffTokens * (entry->rate.output * k)) /
                                   1'000'000.0;
                        extraUnits += 0.1 * static_cast<double>(size);
                    }
                }
            } else if (size < reply.context) {
                shrink(simulated, reply, size);
            }

            if (!entry) {
                ++result.unpricedReplies;
                continue;
            }
            const double weight = reference ? kDefaultOutputWeight : outputWeightOf(*entry);
            // The real price was worked out once with the numbers, by the same function over the same counts.
            const double actualUSD = analysis.replyUSD(c, i);
            const double actualUnits = Analysis::costUnitsWith(reply, weight);
            s.actualUSD += actualUSD;
            s.actualUnits += actualUnits;
            if (!acted && size >= reply.context) {
                // The simulated reply is the real one: same counts, same price, to the bit.
                s.simulatedUSD += actualUSD;
                s.simulatedUnits += actualUnits;
                continue;
            }
            simulated.output = reply.output;
            simulated.speed = reply.speed;
            simulated.geo = reply.geo;
            simulated.webSearches = reply.webSearches;
            s.simulatedUSD += prices.costWith(*entry, simulated).total() + extraUSD;
            s.simulatedUnits += Analysis::costUnitsWith(simulated, weight) + extraUnits;
        }
        if (!state) continue;

        result.actualUSD += state->actualUSD;
        result.simulatedUSD += state->simulatedUSD;
        result.actualUnits += state->actualUnits;
        result.simulatedUnits += state->simulatedUnits;
        if (state->resets > 0)
            result.chats.push_back({chat.file, chat.project, chatLogTitle(chat), state->resets, state->actualUSD,
                                    state->actualUSD - state->simulatedUSD});
    }

    std::stable_sort(result.chats.begin(), result.chats.end(),
                     [](const ChatEffect& a, const ChatEffect& b) { return a.savedUSD > b.savedUSD; });
    result.restartRange = restarts.value_or(Range{settings.defaultRestart, settings.defaultRestart});
    return result;
}

std::optional<double> WhatIfResult::savedShare() const {
    if (!(actualUSD > 0)) return std::nullopt;
    return (actualUSD - simulatedUSD) / actualUSD;
}

}  // namespace plovik

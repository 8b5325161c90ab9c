/*
 * Builds period summaries: each window gets an Accumulator that sorts times into keyed slots
 * through BucketKeys, and one pass over the chats feeds every window their typed messages,
 * replies, background steps and chat endings. Reply prices and weights are looked up at most once
 * per reply, however many windows take it. After the pass, each slot's main-reply contexts give
 * its largest and median context. summary and summaries use no grouping and take the first keyed
 * result. The per-typed-message and share ratios give nothing when the count they divide by is
 * zero.
 */
#include "core/analysis/PeriodSummary.h"

#include "core/analysis/Analysis.h"
#include "core/analysis/BucketKeys.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace plovik {

namespace {

// A main reply counts toward mainOver300K only when its context is strictly above this.
constexpr int64_t kOver300K = 300000;
// Marks both a time with no slot and a slot that has not yet counted any chat.
constexpr size_t kNone = std::numeric_limits<size_t>::max();

std::optional<double> ratio(double part, double whole) {
    // The negated test also turns a NaN whole into nothing; ratio(3, 0) gives nothing.
    if (!(whole > 0)) return std::nullopt;
    return part / whole;
}

// The smallest window holding every one of the windows.
TimeWindow hullOf(std::span<const TimeWindow> windows) {
    // A side open in any window stays open in the hull: [10, 20) and [15, open) give [10, open).
    // An empty span gives a default TimeWindow.
    TimeWindow hull = windows.empty() ? TimeWindow{} : windows.front();
    for (const TimeWindow& window : windows) {
        hull.from = hull.from && window.from ? std::min(*hull.from, *window.from) : std::optional<Instant>();
        hull.to = hull.to && window.to ? std::max(*hull.to, *window.to) : std::optional<Instant>();
    }
    return hull;
}

// The count always rises; the tokens are the reply's cache writes and the dollars only its re-save
// part, zero when unpriced.
void addAmount(PeriodSummary::Amount& amount, const Reply& reply, const std::optional<CostBreakdown>& price) {
    amount.count += 1;
    amount.tokens = satAdd(amount.tokens, reply.cacheWrite);
    amount.usd += price ? price->reSave : 0.0;
}

// One key's summary while it is being gathered.
struct Slot {
    int64_t key = 0;
    PeriodSummary summary;
    std::vector<int64_t> contexts;  // of the main replies
    // Chats are visited one after another, so a change of this field means the slot sees a new
    // chat, and each chat is counted once per slot.
    size_t mainChat = kNone;        // the last chat counted in mainChats
    size_t backgroundChat = kNone;  // the last chat counted in background.chats
};

class Accumulator {
public:
    Accumulator(const TimeWindow& window, std::optional<Analysis::Grouping> grouping, FixedOffset tz)
        : m_keys(window, grouping, tz) {}

    // The slot of the key of t; kNone when t has no key. Creates the slot on first use.
    size_t slotOf(Instant t) {
        // Times in a pass mostly share the previous time's key, so the slot returned last is
        // checked before the map.
        const auto key = m_keys.keyOf(t);
        if (!key) return kNone;
        if (m_last != kNone && m_slots[m_last].key == *key) return m_last;
        const auto [found, inserted] = m_index.try_emplace(*key, m_slots.size());
        // The map's new entry already holds the slot's position, the size before this push; slots
        // stay in order of first use.
        if (inserted) m_slots.push_back(Slot{*key, {}, {}, kNone, kNone});
        m_last = found->second;
        return m_last;
    }
    Slot& operator[](size_t slot) { return m_slots[slot]; }
    std::vector<Slot>& slots() { return m_slots; }

private:
    BucketKeys m_keys;
    std::vector<Slot> m_slots;
    std::unordered_map<int64_t, size_t> m_index;
    size_t m_last = kNone;
};

}  // namespace

int64_t PeriodSummary::Tokens::cacheWrite() const {
    return satAdd(cacheWrite1h, cacheWrite5m);
}

int64_t PeriodSummary::Tokens::total() const {
    // All five token kinds, added with saturation.
    return satSum({cacheRead, cacheWrite1h, cacheWrite5m, input, output});
}

std::optional<double> PeriodSummary::usdPerTypedMessage() const {
    return ratio(usd.total(), static_cast<double>(typedMessages));
}

std::optional<double> PeriodSummary::costUnitsPerTypedMessage() const {
    return ratio(costUnits, static_cast<double>(typedMessages));
}

std::optional<double> PeriodSummary::repliesPerTypedMessage() const {
    return ratio(static_cast<double>(replies), static_cast<double>(typedMessages));
}

std::optional<double> PeriodSummary::redLineShare() const {
    return ratio(static_cast<double>(habits.redLineReplies), static_cast<double>(mainReplies));
}

std::optional<double> PeriodSummary::keptUnderRedLineShare() const {
    return ratio(static_cast<double>(habits.chatsKeptUnder), static_cast<double>(habits.chatsEnded));
}

std::string PeriodSummary::unpricedModelsText() const {
    // The three most counted unpriced models, then " and N more": five models give "a, b, c and 2
    // more".
    constexpr size_t kNamed = 3;
    std::vector<std::pair<std::string_view, int64_t>> models(unpricedModels.begin(), unpricedModels.end());
    // The map is in name order, so a stable sort by count keeps ties by name.
    std::stable_sort(models.begin(), models.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (size_t i = 0; i < std::min(kNamed, models.size()); ++i) {
        if (i > 0) text += ", ";
        text += models[i].first.empty() ? std::string_view("(no model name)") : models[i].first;
    }
    if (models.size() > kNamed) text += " and " + std::to_string(models.size() - kNamed) + " more";
    return text;
}

std::vector<Analysis::Keyed> Analysis::accumulate(const TimeWindow& window, std::optional<Grouping> grouping) const {
    // One window makes a one-element span, so the result always has a front.
    return std::move(accumulate(std::span(&window, 1), grouping).front());
}

std::vector<std::vector<Analysis::Keyed>> Analysis::accumulate(std::span<const TimeWindow> windows,
                                                               std::optional<Grouping> grouping) const {
    const Settings& settings = m_settings;
    const bool accurate = settings.rules == Rules::accurate;
    // Each window gathers exactly the additions, in exactly the order, that a pass of its own would make: the
    // replies are read once for all of them.
    std::vector<Accumulator> windowed;
    windowed.reserve(windows.size());
    // Every accumulator uses the same grouping and time zone; only the window differs.
    for (const TimeWindow& window : windows) windowed.emplace_back(window, grouping, settings.tz);
    // Only the hull bounds the replies read; each accumulator's slotOf still drops times outside
    // its own window.
    const TimeWindow hull = hullOf(windows);

    for (size_t c = 0; c < m_chats.size(); ++c) {
        const ChatLog& chat = m_chats[c];
        const bool main = !chat.isHelper;

        for (const TypedMessage& typed : chat.typed) {
            if (!typed.t) continue;
            for (Accumulator& acc : windowed) {
                const size_t s = acc.slotOf(*typed.t);
                if (s == kNone) continue;
                PeriodSummary& sum = acc[s].summary;
                // A message without characters adds nothing to the count, and its zero adds
                // nothing to the characters either.
                if (typed.chars > 0) sum.typedMessages += 1;
                sum.typedChars = satAdd(sum.typedChars, typed.chars);
            }
        }

        // Replies outside every window add nothing; in a chat in time order they are skipped without a look.
        const auto [begin, end] = replyRange(c, hull);
        for (size_t r = begin; r < end; ++r) {
            const Reply& reply = chat.replies[r];
            const PriceTable::Entry* entry = nullptr;
            std::optional<CostBreakdown> price;
            double outputWeight = 5.0;
            bool priced = false;  // entry, price and weight looked up, once for every window
            for (Accumulator& acc : windowed) {
                const size_t s = acc.slotOf(reply.t);
                if (s == kNone) continue;
                Slot& slot = acc[s];
                PeriodSummary& sum = slot.summary;

                if (!priced) {
                    priced = true;
                    entry = priceEntry(c, r);
                    if (entry) price = replyCost(c, r);  // priced once per build
                    if (accurate && entry && entry->rate.input > 0)
                        outputWeight = entry->rate.output / entry->rate.input;
                }

                sum.replies += 1;
                sum.tokens.cacheRead = satAdd(sum.tokens.cacheRead, reply.cacheRead);
                sum.tokens.cacheWrite1h = satAdd(sum.tokens.cacheWrite1h, reply.cacheWrite1h);
                // The five-minute writes are what is left of the cache write after its one-hour
                // part.
                sum.tokens.cacheWrite5m = satAdd(sum.tokens.cacheWrite5m, satSub(reply.cacheWrite, reply.cacheWrite1h));
                sum.tokens.input = satAdd(sum.tokens.input, reply.input);
                sum.tokens.output = satAdd(sum.tokens.output, reply.output);
                // The output weight is 5 unless accurate rules and a priced input rate give the
                // ratio: output 15 and input 3 give 5.
                sum.costUnits += costUnitsWith(reply, outputWeight);
                if (price)
                    sum.usd += *price;
                else {
                    sum.unpricedReplies += 1;
                    // A reply without a model name is counted under the empty name, shown as "(no
                    // model name)" in unpricedModelsText.
                    sum.unpricedModels[reply.model.value_or(std::string())] += 1;
                }
                // Re-saves are kept per cause, with the entry made on the first re-save of that
                // cause.
                if (reply.resave) addAmount(sum.resaves[*reply.resave], reply, price);

                // Everything below counts main chats only; a helper chat's replies stop here.
                if (!main) continue;
                sum.mainReplies += 1;
                slot.contexts.push_back(reply.context);
                // Only a context strictly above the red line counts, with the reply's full price
                // added.
                if (settings.redLine < reply.context) {
                    sum.habits.redLineReplies += 1;
                    sum.habits.redLineUSD += price ? price->total() : 0.0;
                }
                if (reply.context > kOver300K) sum.mainOver300K += 1;
                if (isComeback(reply)) {
                    addAmount(sum.comebacks, reply, price);
                    // A comeback is big when its context reaches the comeback setting, and it is
                    // counted as a comeback too.
                    if (reply.context >= settings.comeback) addAmount(sum.habits.bigComebacks, reply, price);
                }
                if (slot.mainChat != c) {
                    slot.mainChat = c;
                    sum.mainChats += 1;
                }
            }
        }

        // Background steps follow the reply pattern: each step lands in every window whose key it
        // has, and a chat is counted once per slot.
        if (const std::vector<BackgroundStep>* steps = m_facts[c].background) {
            for (const BackgroundStep& step : *steps) {
                for (Accumulator& acc : windowed) {
                    const size_t s = acc.slotOf(step.t);
                    if (s == kNone) continue;
                    Slot& slot = acc[s];
                    slot.summary.background.usd += step.usd;
                    slot.summary.background.webSearches = satAdd(slot.summary.background.webSearches, step.webSearches);
                    if (slot.backgroundChat != c) {
                        slot.backgroundChat = c;
                        slot.summary.background.chats += 1;
                    }
                }
            }
        }

        // A main chat with enough replies ends in the slot of its last stored reply's time, and is
        // kept under when its largest context stays at or below the red line.
        if (main && !chat.replies.empty() && static_cast<int64_t>(chat.replies.size()) >= settings.minRepliesForChat) {
            for (Accumulator& acc : windowed) {
                if (const size_t s = acc.slotOf(chat.replies.back().t); s != kNone) {
                    acc[s].summary.habits.chatsEnded += 1;
                    if (maxContext(c) <= settings.redLine) acc[s].summary.habits.chatsKeptUnder += 1;
                }
            }
        }
    }

    std::vector<std::vector<Keyed>> results;
    results.reserve(windowed.size());
    for (Accumulator& acc : windowed) {
        std::vector<Keyed>& result = results.emplace_back();
        result.reserve(acc.slots().size());
        for (Slot& slot : acc.slots()) {
            // A slot without main replies keeps its default largest and median context.
            if (!slot.contexts.empty()) {
                slot.summary.maxContextMain = *std::max_element(slot.contexts.begin(), slot.contexts.end());
                // The largest context is read before the median, since the median takes the
                // vector.
                slot.summary.medianContextMain = PythonCompat::median(std::move(slot.contexts));
            }
            // Results follow the slots' order of first use, not key order.
            result.push_back({slot.key, std::move(slot.summary)});
        }
    }
    return results;
}

PeriodSummary Analysis::summary(const TimeWindow& window) const {
    auto keyed = accumulate(window, std::nullopt);
    // An accumulator with no slot gives an empty list, which becomes a default summary.
    if (keyed.empty()) return {};
    return std::move(keyed.front().summary);
}

std::vector<PeriodSummary> Analysis::summaries(std::span<const TimeWindow> windows) const {
    std::vector<PeriodSummary> result;
    result.reserve(windows.size());
    for (std::vector<Keyed>& keyed : accumulate(windows, std::nullopt))
        result.push_back(keyed.empty() ? PeriodSummary{} : std::move(keyed.front().summary));
    return result;
}

}  // namespace plovik

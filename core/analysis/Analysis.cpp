/*
 * Builds an Analysis from chat logs and keeps per-reply facts in side-by-side arrays: price-entry
 * index, cost, context, time and comeback flag, each chat's replies stored contiguously from an
 * offset held in m_facts. sizeSideArrays must set those offsets and sizes first. prepareSideArrays
 * then maps a range of chats' pages before addChat fills each chat's slice. Under the accurate
 * rules the constructor then finds background steps and caches each chat's pointer to them. The
 * time-zone offset helpers and the JSON form of the rules live here too.
 */
#include "core/analysis/Analysis.h"

#include "core/analysis/ReplyRules.h"
#include "core/common/Errors.h"
#include "core/common/Saturating.h"
#include "core/common/StrictJson.h"
#include "core/common/Text.h"

#include <algorithm>
#include <ctime>

namespace plovik {

FixedOffset systemOffsetAt(Instant t) {
    // Division truncates toward zero, so a negative remainder subtracts one to floor instead:
    // micros -1'500'000 gives -1 - 1 = -2 seconds.
    const std::time_t seconds = static_cast<std::time_t>(t.micros / 1'000'000 - (t.micros % 1'000'000 < 0 ? 1 : 0));
    std::tm local{};
    // If the conversion fails, the default FixedOffset is returned.
    if (!localtime_r(&seconds, &local)) return {};
    const int64_t offset = local.tm_gmtoff;
    // An offset of a whole day or more either way is rejected, and the default is returned
    // instead.
    if (offset <= -86'400 || offset >= 86'400) return {};
    return {offset};
}

FixedOffset currentSystemOffset() {
    return systemOffsetAt(Instant::now());
}

Analysis::Analysis(std::vector<ChatLog> chats) : Analysis(std::move(chats), Settings{}) {}

namespace {

Analysis::Sources loadedOnly(std::vector<ChatLog>&& chats) {
    // Default-constructed entries, one per loaded chat, so no chat is taken as already prepared.
    std::vector<ChatList::Chat> none(chats.size());
    return {std::move(chats), std::move(none)};
}

}  // namespace

Analysis::Analysis(std::vector<ChatLog> chats, Settings settings, const Executor& executor)
    : Analysis(loadedOnly(std::move(chats)), std::move(settings), executor) {}

Analysis::Analysis(Sources chats, Settings settings, const Executor& executor) : m_settings(std::move(settings)) {
    prepareAndAdd(std::move(chats), executor);
    // Background steps are only found under the accurate rules, so m_background stays empty under
    // the reference rules.
    if (m_settings.rules == Rules::accurate) m_background = backgroundUse(m_chats, m_settings.prices, executor);
    // Looked up once here rather than by path in every pass over the chats (a map's nodes stay put when it moves).
    if (!m_background.empty()) {
        for (size_t c = 0; c < m_chats.size(); ++c)
            if (const auto steps = m_background.find(m_chats[c].file); steps != m_background.end())
                m_facts[c].background = &steps->second;
    }
}

void Analysis::sizeSideArrays(const std::vector<size_t>& counts) {
    // Where each chat's replies begin in the side-by-side arrays is known before any chat is looked at, so every
    // range of chats fills its own part of them.
    m_facts.resize(counts.size());
    // For counts {3, 0, 2}, firstEntry is 0, 3 and 3, and the arrays hold 5 replies.
    size_t replies = 0;
    for (size_t c = 0; c < counts.size(); ++c) {
        m_facts[c].firstEntry = replies;
        m_facts[c].count = counts[c];
        replies += counts[c];
    }
    m_priceEntries = ParallelArray<uint32_t>(replies);
    m_replyCosts = ParallelArray<CostBreakdown>(replies);
    m_contexts = ParallelArray<int64_t>(replies);
    m_times = ParallelArray<Instant>(replies);
    m_comebacks = ParallelArray<uint8_t>(replies);
    m_compositions.resize(counts.size());
    m_typedFacts.resize(counts.size());
}

void Analysis::prepareSideArrays(size_t begin, size_t end) {
    const size_t first = m_facts[begin].firstEntry;
    // This needs begin < end. With counts {3, 0, 2}, chats [1, 3) give first 3 and last 5.
    const size_t last = m_facts[end - 1].firstEntry + m_facts[end - 1].count;
    m_priceEntries.prepare(first, last);
    m_replyCosts.prepare(first, last);
    m_contexts.prepare(first, last);
    m_times.prepare(first, last);
    m_comebacks.prepare(first, last);
}

void Analysis::addChat(size_t c, const ChatLog& chat, PriceLookup& lookup) {
    m_compositions[c] = compositionOf(chat.composition);
    TypedFacts& typed = m_typedFacts[c];
    for (const TypedMessage& message : chat.typed) {
        // Messages without a time or without characters are skipped; earliest and latest mean
        // something only once count > 0.
        if (!message.t || message.chars <= 0) continue;
        typed.earliest = typed.count == 0 ? *message.t : std::min(typed.earliest, *message.t);
        typed.latest = typed.count == 0 ? *message.t : std::max(typed.latest, *message.t);
        typed.count += 1;
    }
    ChatFacts& facts = m_facts[c];
    // `at` walks this chat's slice from firstEntry, so chat.replies.size() must equal the count
    // given to sizeSideArrays.
    for (size_t r = 0, at = facts.firstEntry; r < chat.replies.size(); ++r, ++at) {
        const Reply& reply = chat.replies[r];
        const PriceTable::Entry* entry = lookup.entry(reply.model);
        // The index is a pointer difference from the price table's entries, so the lookup must
        // return pointers into m_settings.prices.entries.
        m_priceEntries.set(at, entry ? static_cast<uint32_t>(entry - m_settings.prices.entries.data()) : kUnpriced);
        m_replyCosts.set(at, entry ? m_settings.prices.costWith(*entry, reply) : CostBreakdown{});
        m_contexts.set(at, reply.context);
        m_times.set(at, reply.t);
        m_comebacks.set(at, isComeback(reply) ? 1 : 0);
        facts.maxContext = std::max(facts.maxContext, reply.context);
        facts.compacted = facts.compacted || reply.compaction;
        // A single out-of-order pair clears sorted, and replyRange then yields the whole chat.
        if (r > 0 && reply.t < chat.replies[r - 1].t) facts.sorted = false;
    }
}

Analysis::Composition Analysis::compositionOf(const std::map<std::string, int64_t>& composition) {
    constexpr std::string_view kToolPrefix = "tool:";
    Composition c;
    int64_t biggest = 0;
    for (const auto& [key, chars] : composition) {
        if (key.starts_with(kToolPrefix)) {
            // The first tool key is taken whatever its size; after that, equal sizes are settled
            // by canonical order rather than by the map's own order.
            if (!c.biggestTool || chars > biggest ||
                (chars == biggest && Text::compareCanonical(key, *c.biggestTool) < 0)) {
                c.biggestTool = &key;
                biggest = chars;
            }
            continue;
        }
        // Saturating addition clamps an oversized total instead of overflowing.
        c.total = satAdd(c.total, chars);
        if (key == "tool_output") {
            c.toolOutput = chars;
            c.noisy = satAdd(c.noisy, chars);
        } else if (key == "auto_attachments") {
            c.noisy = satAdd(c.noisy, chars);
        }
    }
    return c;
}

const PriceTable::Entry* Analysis::priceEntry(size_t chat, size_t reply) const {
    const uint32_t index = m_priceEntries[m_facts[chat].firstEntry + reply];
    return index == kUnpriced ? nullptr : &m_settings.prices.entries[index];
}

std::pair<size_t, size_t> Analysis::replyRange(size_t chat, const TimeWindow& window) const {
    const ChatFacts& facts = m_facts[chat];
    size_t begin = 0;
    size_t end = facts.count;
    if (!facts.sorted || end == 0) return {begin, end};
    // Over the side-by-side times: a bisection touches a few cache lines instead of a whole reply per step.
    const std::span<const Instant> t = times(chat);
    // Most chats lie wholly inside a long window or wholly outside a short one: the ends tell without a bisection.
    if (window.from && t.back() < *window.from) return {end, end};
    // The window's end is exclusive, so a first reply at or after `to` leaves nothing inside.
    if (window.to && !(t.front() < *window.to)) return {0, 0};
    const bool fromCuts = window.from && t.front() < *window.from;
    const bool toCuts = window.to && !(t.back() < *window.to);
    if (!fromCuts && !toCuts) return {begin, end};
    // lower_bound keeps `from` inclusive, and the end search starts at begin. For times {1, 3, 5,
    // 7} and the window [3, 6), the range is [1, 3), which holds the replies at 3 and 5.
    if (fromCuts) begin = static_cast<size_t>(std::lower_bound(t.begin(), t.end(), *window.from) - t.begin());
    if (toCuts)
        end = static_cast<size_t>(std::lower_bound(t.begin() + static_cast<ptrdiff_t>(begin), t.end(), *window.to) -
                                  t.begin());
    return {begin, end};
}

std::optional<std::pair<Instant, Instant>> Analysis::span() const {
    std::optional<std::pair<Instant, Instant>> result;
    for (const ChatLog& chat : m_chats) {
        if (chat.replies.empty()) continue;
        // Each chat's first and last replies are taken as they stand, not its earliest and latest
        // times, even for a chat out of time order.
        const Instant first = chat.replies.front().t;
        const Instant last = chat.replies.back().t;
        if (!result)
            result.emplace(first, last);
        else
            result = std::pair(std::min(result->first, first), std::max(result->second, last));
    }
    return result;
}

double Analysis::costUnits(const Reply& reply) const {
    // The output weight is 5 under the reference rules, and also when the price table gives no
    // ratio for the model.
    double ratio = 5.0;
    if (m_settings.rules == Rules::accurate) ratio = m_settings.prices.outputRatio(reply.model).value_or(5.0);
    return costUnitsWith(reply, ratio);
}

// 5-minute cache writes weigh 1.25, 1-hour writes 2 and reads 0.1. For output 10, input 100,
// cacheWrite 40 (10 of them 1-hour), cacheRead 200 and weight 5: 50 + (100 + (37.5 + 40)) = 227.5.
double Analysis::costUnitsWith(const Reply& reply, double outputWeight) {
    // Grouped exactly as written so that every run gives the same bits.
    return outputWeight * static_cast<double>(reply.output) +
           (static_cast<double>(reply.input) +
            (1.25 * (static_cast<double>(reply.cacheWrite) - static_cast<double>(reply.cacheWrite1h)) +
             (2 * static_cast<double>(reply.cacheWrite1h) + 0.1 * static_cast<double>(reply.cacheRead))));
}

bool Analysis::isComeback(const Reply& reply) const {
    // The accurate rules count only re-saves caused by cache expiry; the reference rules defer to
    // isReferenceComeback.
    if (m_settings.rules == Rules::accurate) return reply.resave == ResaveCause::expiry;
    return isReferenceComeback(reply);
}

std::string encodeRules(Analysis::Rules rules) {
    // The raw name becomes a JSON string, which is the form decodeRules reads back.
    return JSONValue::escaped(toRaw(rules));
}

Analysis::Rules decodeRules(std::string_view json) {
    constexpr std::string_view kWhat = "analysis rules";
    JsonDecoder decoder;
    const JsonRef value = StrictJson::decode(decoder, json, kWhat);
    const auto text = value.asText();
    if (!text) StrictJson::fail(kWhat, "it is not a text");
    // A text that names neither rule leaves rulesFromRaw empty and fails with the same kWhat.
    const auto rules = rulesFromRaw(*text);
    if (!rules) StrictJson::fail(kWhat, "it is neither \"accurate\" nor \"reference\"");
    return *rules;
}

}  // namespace plovik

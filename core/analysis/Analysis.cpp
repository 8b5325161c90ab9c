#include "core/analysis/Analysis.h"

#include "core/common/Errors.h"
#include "core/common/Saturating.h"
#include "core/common/StrictJson.h"

#include <algorithm>
#include <ctime>

namespace plovik {

namespace {

constexpr std::string_view kOrphanedMark = ".orphaned-";

bool resaved(const Reply& reply) {
    return reply.context > 0 && static_cast<double>(reply.cacheWrite) > static_cast<double>(reply.context) * 0.5;
}

bool modelChanged(const Reply& previous, const Reply& reply) {
    if (previous.model.has_value() != reply.model.has_value()) return true;
    return previous.model && *previous.model != *reply.model;
}

// A set of texts owned elsewhere, open addressing without an allocation per insert: the reply ids of a whole
// analysis (a million and more) go through it once per build. A slot holds 32 bits of the hash and the index
// of the text, so the table stays small and the texts are only compared when those bits agree.
class IdSet {
public:
    explicit IdSet(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected + expected / 3) capacity *= 2;  // at most three quarters full
        m_slots.resize(capacity);
        m_mask = capacity - 1;
        m_texts.reserve(expected);
    }

    // False when the text was already in the set.
    bool insert(std::string_view text) {
        const size_t hash = std::hash<std::string_view>{}(text);
        const auto tag = static_cast<uint32_t>(hash >> 32);
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            Slot& slot = m_slots[i];
            if (slot.index == 0) {
                m_texts.push_back(text);
                slot = {tag, static_cast<uint32_t>(m_texts.size())};
                return true;
            }
            if (slot.tag == tag && m_texts[slot.index - 1] == text) return false;
        }
    }

private:
    struct Slot {
        uint32_t tag = 0;
        uint32_t index = 0;  // 1 + position in m_texts; 0: empty
    };
    std::vector<Slot> m_slots;
    std::vector<std::string_view> m_texts;
    size_t m_mask = 0;
};

// Under the accurate rules the same reply can be logged in several files (a resumed chat copies its history);
// it counts once, in the first chat of the given order. Returns per chat which replies stay.
std::vector<std::vector<bool>> keptReplies(const std::vector<ChatLog>& chats) {
    size_t total = 0;
    for (const ChatLog& chat : chats) total += chat.replies.size();
    IdSet seen(total);
    std::vector<std::vector<bool>> kept;
    kept.reserve(chats.size());
    for (const ChatLog& chat : chats) {
        std::vector<bool>& keep = kept.emplace_back(chat.replies.size(), true);
        for (size_t i = 0; i < chat.replies.size(); ++i) {
            const auto& id = chat.replies[i].id;
            if (id && !seen.insert(*id)) keep[i] = false;
        }
    }
    return kept;
}

void dropReplies(std::vector<Reply>& replies, const std::vector<bool>& keep) {
    size_t kept = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        if (!keep[i]) continue;
        if (kept != i) replies[kept] = std::move(replies[i]);
        ++kept;
    }
    replies.erase(replies.begin() + static_cast<ptrdiff_t>(kept), replies.end());
}

// Whether some marker m lies in (previous, current]; `markers` is sorted.
bool markerBetween(const std::vector<int64_t>& markers, int64_t previous, int64_t current) {
    const auto after = std::upper_bound(markers.begin(), markers.end(), previous);
    return after != markers.end() && *after <= current;
}

void prepareReplies(ChatLog& chat, Analysis::Rules rules, std::vector<int64_t>& markers) {
    const bool accurate = rules == Analysis::Rules::accurate;
    markers.clear();
    if (accurate)
        for (const Instant& marker : chat.compactMarkers) markers.push_back(marker.micros);
    std::sort(markers.begin(), markers.end());

    double ttl = 60.0;
    for (size_t i = 0; i < chat.replies.size(); ++i) {
        Reply& reply = chat.replies[i];
        if (accurate) reply.output = reply.outputLast;
        reply.context = satSum({reply.input, reply.cacheRead, reply.cacheWrite});
        reply.ttlMinutes = ttl;
        const bool resave = resaved(reply);
        if (i == 0) {
            reply.gap.reset();
            reply.compaction = false;
            reply.resave = resave ? std::optional(ResaveCause::first) : std::nullopt;
        } else {
            const Reply& previous = chat.replies[i - 1];
            const double gap = reply.t.minutesSince(previous.t);
            reply.gap = gap;
            reply.compaction = markers.empty()
                                   ? static_cast<double>(previous.context) * 0.6 > static_cast<double>(reply.context)
                                   : markerBetween(markers, previous.t.micros, reply.t.micros);
            if (!resave)
                reply.resave.reset();
            else if (reply.compaction)
                reply.resave = ResaveCause::compaction;
            else if (modelChanged(previous, reply))
                reply.resave = ResaveCause::modelSwitch;
            else if (gap > ttl)
                reply.resave = ResaveCause::expiry;
            else
                reply.resave = ResaveCause::other;
        }
        // The lifetime of what this reply wrote governs whether the next one finds the cache still warm.
        if (accurate) {
            if (reply.cacheWrite1h > 0)
                ttl = 60.0;
            else if (satSub(reply.cacheWrite, reply.cacheWrite1h) > 0)
                ttl = 5.0;
        }
    }
}

}  // namespace

FixedOffset currentSystemOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    const int64_t seconds = local.tm_gmtoff;
    if (seconds <= -86'400 || seconds >= 86'400) return {};
    return {seconds};
}

Analysis::Analysis(std::vector<ChatLog> chats) : Analysis(std::move(chats), Settings{}) {}

Analysis::Analysis(std::vector<ChatLog> chats, Settings settings)
    : m_chats(prepare(std::move(chats), settings.rules)), m_settings(std::move(settings)) {
    if (m_settings.rules == Rules::accurate) m_background = backgroundUse(m_chats, m_settings.prices);
    PriceLookup lookup(m_settings.prices);
    m_facts.reserve(m_chats.size());
    for (const ChatLog& chat : m_chats) {
        ChatFacts& facts = m_facts.emplace_back();
        facts.firstEntry = m_priceEntries.size();
        for (size_t r = 0; r < chat.replies.size(); ++r) {
            const Reply& reply = chat.replies[r];
            const PriceTable::Entry* entry = lookup.entry(reply.model);
            m_priceEntries.push_back(entry ? static_cast<uint32_t>(entry - m_settings.prices.entries.data())
                                           : kUnpriced);
            facts.maxContext = std::max(facts.maxContext, reply.context);
            if (r > 0 && reply.t < chat.replies[r - 1].t) facts.sorted = false;
        }
    }
}

const PriceTable::Entry* Analysis::priceEntry(size_t chat, size_t reply) const {
    const uint32_t index = m_priceEntries[m_facts[chat].firstEntry + reply];
    return index == kUnpriced ? nullptr : &m_settings.prices.entries[index];
}

std::vector<ChatLog> Analysis::prepare(std::vector<ChatLog> chats, Rules rules) {
    if (rules == Rules::accurate) {
        std::erase_if(chats, [](const ChatLog& chat) { return chat.file.find(kOrphanedMark) != std::string::npos; });
        const auto kept = keptReplies(chats);
        for (size_t c = 0; c < chats.size(); ++c) dropReplies(chats[c].replies, kept[c]);
    }
    std::vector<int64_t> markers;
    for (ChatLog& chat : chats) prepareReplies(chat, rules, markers);
    return chats;
}

std::optional<std::pair<Instant, Instant>> Analysis::span() const {
    std::optional<std::pair<Instant, Instant>> result;
    for (const ChatLog& chat : m_chats) {
        if (chat.replies.empty()) continue;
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
    double ratio = 5.0;
    if (m_settings.rules == Rules::accurate) ratio = m_settings.prices.outputRatio(reply.model).value_or(5.0);
    return costUnitsWith(reply, ratio);
}

double Analysis::costUnitsWith(const Reply& reply, double outputWeight) {
    // Grouped exactly as written so that every run gives the same bits.
    return outputWeight * static_cast<double>(reply.output) +
           (static_cast<double>(reply.input) +
            (1.25 * (static_cast<double>(reply.cacheWrite) - static_cast<double>(reply.cacheWrite1h)) +
             (2 * static_cast<double>(reply.cacheWrite1h) + 0.1 * static_cast<double>(reply.cacheRead))));
}

bool Analysis::isComeback(const Reply& reply) const {
    if (m_settings.rules == Rules::accurate) return reply.resave == ResaveCause::expiry;
    return reply.gap && *reply.gap > 60.0;
}

std::string encodeRules(Analysis::Rules rules) {
    return JSONValue::escaped(toRaw(rules));
}

Analysis::Rules decodeRules(std::string_view json) {
    constexpr std::string_view kWhat = "analysis rules";
    JsonDecoder decoder;
    const JsonRef value = StrictJson::decode(decoder, json, kWhat);
    const auto text = value.asText();
    if (!text) StrictJson::fail(kWhat, "it is not a text");
    const auto rules = rulesFromRaw(*text);
    if (!rules) StrictJson::fail(kWhat, "it is neither \"accurate\" nor \"reference\"");
    return *rules;
}

}  // namespace plovik

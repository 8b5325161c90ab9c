#include "core/analysis/Analysis.h"
#include "core/analysis/ReplyRules.h"

#include "core/common/Saturating.h"

#include <algorithm>

namespace plovik {

namespace {

constexpr std::string_view kOrphanedMark = ".orphaned-";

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
        const bool resave = isResave(reply);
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

}  // namespace plovik

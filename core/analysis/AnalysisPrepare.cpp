#include "core/analysis/Analysis.h"
#include "core/analysis/ReplyRules.h"

#include "core/common/Executor.h"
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

    // False when the text was already in the set; `hash` is std::hash of the text.
    bool insert(std::string_view text, size_t hash) {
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

// The ids are split into shards by bits of their hashes that the sets' slots and tags leave alone: every copy of an
// id falls into the same shard, so each shard finds its repeats on its own, in the chats' order.
constexpr size_t kIdShards = 16;
constexpr uint8_t kNoId = 0xFF;
size_t shardOf(size_t hash) {
    return (hash >> 24) % kIdShards;
}

// Where each chat's replies begin in a list of every reply of every chat, in order; one more entry for the end.
std::vector<size_t> replyOffsets(const std::vector<ChatLog>& chats) {
    std::vector<size_t> offsets(chats.size() + 1, 0);
    for (size_t c = 0; c < chats.size(); ++c) offsets[c + 1] = offsets[c] + chats[c].replies.size();
    return offsets;
}

size_t chatWeight(const std::vector<ChatLog>& chats, size_t c) {
    return chats[c].replies.size() + 1;
}

// Under the accurate rules the same reply can be logged in several files (a resumed chat copies its history);
// it counts once, in the first chat of the given order. Returns for every reply of every chat, in order, whether
// it stays (1) or not (0).
std::vector<uint8_t> keptReplies(const std::vector<ChatLog>& chats, const std::vector<size_t>& offsets,
                                 const Executor& executor) {
    const size_t total = offsets.back();
    std::vector<size_t> hashes(total);
    std::vector<uint8_t> shards(total);
    const auto weight = [&](size_t c) { return chatWeight(chats, c); };
    runRanges(executor, chats.size(), weight, [&](size_t begin, size_t end) {
        for (size_t c = begin; c < end; ++c) {
            const std::vector<Reply>& replies = chats[c].replies;
            for (size_t i = 0, at = offsets[c]; i < replies.size(); ++i, ++at) {
                if (!replies[i].id) {
                    shards[at] = kNoId;
                    continue;
                }
                hashes[at] = std::hash<std::string_view>{}(*replies[i].id);
                shards[at] = static_cast<uint8_t>(shardOf(hashes[at]));
            }
        }
    });
    std::vector<uint8_t> keep(total, 1);
    runTasks(executor, kIdShards, [&](size_t shard) {
        const auto mine = static_cast<size_t>(std::count(shards.begin(), shards.end(), static_cast<uint8_t>(shard)));
        IdSet seen(mine);
        for (size_t c = 0; c < chats.size(); ++c) {
            const std::vector<Reply>& replies = chats[c].replies;
            for (size_t i = 0, at = offsets[c]; i < replies.size(); ++i, ++at)
                if (shards[at] == shard && !seen.insert(*replies[i].id, hashes[at])) keep[at] = 0;
        }
    });
    return keep;
}

void dropReplies(std::vector<Reply>& replies, const uint8_t* keep) {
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

std::vector<ChatLog> Analysis::prepare(std::vector<ChatLog> chats, Rules rules, const Executor& executor) {
    std::vector<uint8_t> keep;
    std::vector<size_t> offsets;
    if (rules == Rules::accurate) {
        std::erase_if(chats, [](const ChatLog& chat) { return chat.file.find(kOrphanedMark) != std::string::npos; });
        offsets = replyOffsets(chats);
        keep = keptReplies(chats, offsets, executor);
    }
    const auto weight = [&](size_t c) { return chatWeight(chats, c); };
    runRanges(executor, chats.size(), weight, [&](size_t begin, size_t end) {
        std::vector<int64_t> markers;
        for (size_t c = begin; c < end; ++c) {
            if (!keep.empty()) dropReplies(chats[c].replies, keep.data() + offsets[c]);
            prepareReplies(chats[c], rules, markers);
        }
    });
    return chats;
}

}  // namespace plovik

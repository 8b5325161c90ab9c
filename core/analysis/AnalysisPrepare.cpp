#include "core/analysis/Analysis.h"
#include "core/analysis/ReplyRules.h"

#include "core/common/Executor.h"
#include "core/common/ParallelArray.h"
#include "core/common/Prefault.h"
#include "core/common/Saturating.h"

#include <algorithm>

namespace plovik {

namespace {

constexpr std::string_view kOrphanedMark = ".orphaned-";

bool modelChanged(const Reply& previous, const Reply& reply) {
    if (previous.model.has_value() != reply.model.has_value()) return true;
    return previous.model && *previous.model != *reply.model;
}

// A set of texts owned elsewhere and known by an index, open addressing without an allocation per insert: the reply
// ids of a whole analysis (a million and more) go through it once per build. A slot holds 24 bits of the hash and
// the index of the text, so the table stays small and a text is only read when those bits agree: adding an id that
// is new, the common case, reads none.
class IdSet {
public:
    explicit IdSet(size_t expected) {
        size_t capacity = 16;
        while (capacity < expected + expected / 3) capacity *= 2;  // at most three quarters full
        m_slots.resize(capacity);
        m_mask = capacity - 1;
    }

    // False when the text was already in the set. `hash` is std::hash of the text, `index` below 2^40 names it, and
    // textOf(index) gives any text of the set by its index.
    template <typename TextOf>
    bool insert(size_t hash, size_t index, const TextOf& textOf) {
        const uint64_t tag = hash >> 40;
        for (size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            uint64_t& slot = m_slots[i];
            if (slot == 0) {
                slot = tag << kIndexBits | (index + 1);
                return true;
            }
            if (slot >> kIndexBits == tag && textOf((slot & kIndexMask) - 1) == textOf(index)) return false;
        }
    }

private:
    static constexpr int kIndexBits = 40;
    static constexpr uint64_t kIndexMask = (uint64_t{1} << kIndexBits) - 1;
    PrefaultVector<uint64_t> m_slots;  // the tag above the index + 1; 0: empty
    size_t m_mask = 0;
};

// The ids are split into shards by bits of their hashes that the sets' slots and tags leave alone: every copy of an
// id falls into the same shard, so each shard finds its repeats on its own, in the chats' order.
constexpr size_t kIdShards = 16;
constexpr uint8_t kNoId = 0xFF;
size_t shardOf(size_t hash) {
    return (hash >> 24) % kIdShards;
}

// A chat of an Analysis being made: one another Analysis holds prepared, or a loaded one.
struct Place {
    ChatList::Chat prepared;
    ChatLog* loaded = nullptr;
};

// The chat a list of chats or of places holds at a place.
const ChatLog& chatOf(const ChatLog& chat) {
    return chat;
}
const ChatLog& chatOf(const Place& place) {
    return place.prepared ? *place.prepared : *place.loaded;
}

// Where each chat's replies begin in a list of every reply of every chat, in order; one more entry for the end.
template <class Chats>
std::vector<size_t> replyOffsets(const Chats& chats) {
    std::vector<size_t> offsets(chats.size() + 1, 0);
    for (size_t c = 0; c < chats.size(); ++c) offsets[c + 1] = offsets[c] + chatOf(chats[c]).replies.size();
    return offsets;
}

template <class Chats>
size_t chatWeight(const Chats& chats, size_t c) {
    return chatOf(chats[c]).replies.size() + 1;
}

// Under the accurate rules the same reply can be logged in several files (a resumed chat copies its history);
// it counts once, in the first chat of the given order. Returns for every reply of every chat, in order, whether
// it stays (1) or not (0).
template <class Chats>
ParallelArray<uint8_t> keptReplies(const Chats& chats, const std::vector<size_t>& offsets, const Executor& executor) {
    const size_t total = offsets.back();
    ParallelArray<size_t> hashes(total);
    ParallelArray<uint8_t> shards(total);
    ParallelArray<uint8_t> keep(total);
    const auto weight = [&](size_t c) { return chatWeight(chats, c); };
    runRanges(executor, chats.size(), weight, [&](size_t begin, size_t end) {
        hashes.prepare(offsets[begin], offsets[end]);
        shards.prepare(offsets[begin], offsets[end]);
        keep.prepare(offsets[begin], offsets[end]);
        for (size_t c = begin; c < end; ++c) {
            const std::vector<Reply>& replies = chatOf(chats[c]).replies;
            for (size_t i = 0, at = offsets[c]; i < replies.size(); ++i, ++at) {
                keep.set(at, 1);
                const size_t hash = replies[i].id ? std::hash<std::string_view>{}(*replies[i].id) : 0;
                hashes.set(at, hash);
                shards.set(at, replies[i].id ? static_cast<uint8_t>(shardOf(hash)) : kNoId);
            }
        }
    });
    // The id of the reply at position `at` of the whole list, found by bisection over the chats: only when two ids
    // agree in their hash's bits.
    const auto idAt = [&](size_t at) -> std::string_view {
        const size_t c =
            static_cast<size_t>(std::upper_bound(offsets.begin(), offsets.end(), at) - offsets.begin()) - 1;
        return *chatOf(chats[c]).replies[at - offsets[c]].id;
    };
    runTasks(executor, kIdShards, [&](size_t shard) {
        const auto mine = static_cast<uint8_t>(shard);
        IdSet seen(static_cast<size_t>(std::count(shards.data(), shards.data() + total, mine)));
        for (size_t at = 0; at < total; ++at)
            if (shards[at] == mine && !seen.insert(hashes[at], at, idAt)) keep[at] = 0;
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

// What preparing a list of chats drops: orphaned files, gone from the list once this is built, and under the
// accurate rules the replies logged before.
struct Repeats {
    std::vector<size_t> offsets;  // where each chat's replies begin in `keep`; empty under the reference rules
    ParallelArray<uint8_t> keep;  // per reply of every chat, in order: whether it stays (1) or not (0)

    template <class Chat>
    Repeats(std::vector<Chat>& chats, Analysis::Rules rules, const Executor& executor) {
        if (rules != Analysis::Rules::accurate) return;
        std::erase_if(chats,
                      [](const Chat& chat) { return chatOf(chat).file.find(kOrphanedMark) != std::string::npos; });
        offsets = replyOffsets(chats);
        keep = keptReplies(chats, offsets, executor);
    }

    // How many of chat `c`'s replies stay once it is prepared.
    template <class Chats>
    size_t kept(const Chats& chats, size_t c) const {
        if (offsets.empty()) return chatOf(chats[c]).replies.size();
        return static_cast<size_t>(std::count(keep.data() + offsets[c], keep.data() + offsets[c + 1], 1));
    }

    void prepare(ChatLog& chat, size_t c, Analysis::Rules rules, std::vector<int64_t>& markers) const {
        if (!offsets.empty()) dropReplies(chat.replies, keep.data() + offsets[c]);
        prepareReplies(chat, rules, markers);
    }
};

}  // namespace

std::vector<ChatLog> Analysis::prepare(std::vector<ChatLog> chats, Rules rules, const Executor& executor) {
    const Repeats repeats(chats, rules, executor);
    const auto weight = [&](size_t c) { return chatWeight(chats, c); };
    runRanges(executor, chats.size(), weight, [&](size_t begin, size_t end) {
        std::vector<int64_t> markers;
        for (size_t c = begin; c < end; ++c) repeats.prepare(chats[c], c, rules, markers);
    });
    return chats;
}

void Analysis::prepareAndAdd(Sources sources, const Executor& executor) {
    // The loaded chats are prepared where they lie, in one block that the chats of this Analysis point into.
    const auto loaded = std::make_shared<std::vector<ChatLog>>(std::move(sources.loaded));
    std::vector<Place> places(sources.prepared.size());
    for (size_t c = 0, next = 0; c < places.size(); ++c) {
        if (sources.prepared[c])
            places[c].prepared = std::move(sources.prepared[c]);
        else
            places[c].loaded = &loaded->at(next++);
    }
    const Repeats repeats(places, m_settings.rules, executor);
    if (m_settings.rules == Rules::accurate) {
        for (ChatLog& chat : *loaded)
            if (chat.file.find(kOrphanedMark) != std::string::npos) chat = {};  // left out: let its replies go
    }
    std::vector<size_t> counts(places.size());
    for (size_t c = 0; c < places.size(); ++c) counts[c] = repeats.kept(places, c);
    sizeSideArrays(counts);
    std::vector<ChatList::Chat> chats(places.size());
    const auto weight = [&](size_t c) { return chatWeight(places, c); };
    runRanges(executor, places.size(), weight, [&](size_t begin, size_t end) {
        prepareSideArrays(begin, end);
        std::vector<int64_t> markers;
        PriceLookup lookup(m_settings.prices);
        for (size_t c = begin; c < end; ++c) {
            Place& place = places[c];
            if (place.loaded) {
                repeats.prepare(*place.loaded, c, m_settings.rules, markers);
                chats[c] = ChatList::Chat(loaded, place.loaded);
            } else if (counts[c] == place.prepared->replies.size()) {
                chats[c] = std::move(place.prepared);
            } else {
                ChatLog copy = *place.prepared;
                repeats.prepare(copy, c, m_settings.rules, markers);
                chats[c] = std::make_shared<const ChatLog>(std::move(copy));
            }
            addChat(c, *chats[c], lookup);
        }
    });
    m_chats = ChatList(std::move(chats));
}

}  // namespace plovik

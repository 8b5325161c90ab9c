/*
 * Carries what one rebuild loaded into the next, so that unchanged chats are shared rather than
 * read again. load shares the on-screen analysis's chats whose stamp and reply count match its
 * records and reads the rest; of records a stamp and reply count for each chat of the analysis
 * built from that load.
 */
#include "app/models/ChatReuse.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace plovik {

ChatReuse::Load ChatReuse::load(const std::shared_ptr<Store>& store, Analysis::Rules rules,
                                const std::shared_ptr<const ChatReuse>& reuse,
                                const std::shared_ptr<const Analysis>& previous) {
    // The chats of `previous` that can stand for a stored chat, by file row.
    struct Held {
        Store::ChatStamp stamp;
        size_t chat = 0;
    };
    std::unordered_map<int64_t, Held> held;
    // Reuse only when the records belong to this store and this analysis and the rules match;
    // otherwise the j indexes would not line up with previous's chats, and every chat is read.
    if (reuse && previous && reuse->m_store.lock() == store && reuse->m_analysis.lock() == previous &&
        previous->settings().rules == rules) {
        const ChatList& chats = previous->chats();
        held.reserve(chats.size());
        for (size_t j = 0; j < chats.size(); ++j) {
            // A chat that kept every reply it was loaded with can stand in; one from which
            // preparing dropped replies is read again.
            if (chats[j].replies.size() == reuse->m_loadedReplies[j])
                held.emplace(reuse->m_stamps[j].fileId, Held{reuse->m_stamps[j], j});
        }
    }
    const auto holds = [&](const Store::ChatStamp& stamp) {
        const auto found = held.find(stamp.fileId);
        return found != held.end() && found->second.stamp == stamp;
    };
    // With nothing held, no predicate is passed and the store reads every chat.
    Store::StampedChats stamped = held.empty() ? store->loadChats(Store::kLoadConnections, nullptr)
                                               : store->loadChats(Store::kLoadConnections, holds);

    Load load;
    load.stamps = std::move(stamped.stamps);
    const size_t count = stamped.chats.size();
    load.chats.prepared.resize(count);
    load.loadedReplies.resize(count);
    load.files.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (holds(load.stamps[i])) {
            load.chats.prepared[i] = previous->chats().shared(held.at(load.stamps[i].fileId).chat);
            ++load.shared;
        } else {
            load.chats.loaded.push_back(std::move(stamped.chats[i]));
        }
        // The chat just placed at i, whether shared or the one pushed last, supplies the reply
        // count and the file that of() needs later.
        const ChatLog& chat = load.chats.prepared[i] ? *load.chats.prepared[i] : load.chats.loaded.back();
        load.loadedReplies[i] = chat.replies.size();
        load.files[i] = chat.file;
    }
    return load;
}

std::shared_ptr<const ChatReuse> ChatReuse::of(const Load& load, const std::shared_ptr<Store>& store,
                                               const std::shared_ptr<const Analysis>& analysis) {
    auto reuse = std::make_shared<ChatReuse>();
    reuse->m_store = store;
    reuse->m_analysis = analysis;
    // The analysis keeps the loaded chats in their order, leaving some out (orphaned files): each of its chats is
    // the next loaded one of the same file.
    const ChatList& chats = analysis->chats();
    reuse->m_stamps.reserve(chats.size());
    reuse->m_loadedReplies.reserve(chats.size());
    size_t i = 0;
    for (const ChatLog& chat : chats) {
        while (i < load.files.size() && load.files[i] != chat.file) ++i;
        if (i == load.files.size()) return nullptr;  // not built from this load: nothing to reuse
        reuse->m_stamps.push_back(load.stamps[i]);
        reuse->m_loadedReplies.push_back(load.loadedReplies[i]);
        ++i;
    }
    return reuse;
}

std::shared_ptr<const ChatReuse> ChatReuse::forSameChats(const std::shared_ptr<const Analysis>& analysis) const {
    // A copy of the records with only the analysis changed, which holds because the chats and
    // their order are the same.
    auto reuse = std::make_shared<ChatReuse>(*this);
    reuse->m_analysis = analysis;
    return reuse;
}

}  // namespace plovik

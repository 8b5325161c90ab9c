#pragma once

#include "core/analysis/Analysis.h"
#include "core/store/Store.h"

#include <memory>
#include <string>
#include <vector>

namespace plovik {

// A rebuild loads every stored chat, and most of them are those of the analysis on screen: a scan changes the few
// chats in use, a price edit none. What a rebuild keeps of its load lets the next one read again only the chats
// whose files were saved since (each stored file's stamp changes with every save of it) and share the others with
// the analysis on screen, which holds them prepared (Analysis::Sources). A chat from which preparing dropped replies
// logged in an earlier chat too may need those replies back: it is read again.
class ChatReuse {
public:
    // A load of every stored chat of a store, with what the next rebuild needs of it.
    struct Load {
        Analysis::Sources chats;               // as Store::loadChats gives them, read or shared
        std::vector<Store::ChatStamp> stamps;  // of chats[i]
        std::vector<size_t> loadedReplies;     // chats[i]'s replies as loaded
        std::vector<std::string> files;        // chats[i]'s file, kept once the chats have gone into an analysis
        size_t shared = 0;                     // chats shared rather than read
    };

    // Every stored chat of `store`; the ones stored under the same stamp as when `reuse` loaded them are shared
    // with `previous`, the analysis built from that load, when it was prepared under `rules`. Without a reuse of
    // this store and this analysis, every chat is read.
    static Load load(const std::shared_ptr<Store>& store, Analysis::Rules rules,
                     const std::shared_ptr<const ChatReuse>& reuse, const std::shared_ptr<const Analysis>& previous);

    // What the next rebuild may share of `analysis`, built from the chats of `load` (which have gone into it).
    static std::shared_ptr<const ChatReuse> of(const Load& load, const std::shared_ptr<Store>& store,
                                               const std::shared_ptr<const Analysis>& analysis);
    // The same, for an analysis made again of the very chats of this one's, in their order (other settings).
    std::shared_ptr<const ChatReuse> forSameChats(const std::shared_ptr<const Analysis>& analysis) const;

private:
    std::weak_ptr<Store> m_store;
    std::weak_ptr<const Analysis> m_analysis;
    std::vector<Store::ChatStamp> m_stamps;  // of m_analysis->chats()[j]
    std::vector<size_t> m_loadedReplies;     // the replies chats()[j] was loaded with
};

}  // namespace plovik

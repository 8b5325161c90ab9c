/*
 * Builds one listing: it drops helper chats, counts project chips only when asked for, and sorts
 * the rows with each chat's money looked up from the shared rates and plan.
 */
#include "app/screens/chats/ChatsListing.h"

namespace plovik::ChatsSort {

Listing listing(const ListingInput& input) {
    Listing out;
    out.chats = input.chats;
    const std::vector<const ChatSummary*> main = mainChats(*input.chats);
    if (input.withChips) out.chips = chips(main, input.project);
    out.rows = sortRows(main, input.project, input.sort, [&input](const ChatSummary& chat) {
        return InsightsQuestions::chatMoney(*input.rates, input.plan, chat.id);
    });
    return out;
}

}  // namespace plovik::ChatsSort

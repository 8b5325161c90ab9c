#include "app/screens/chats/ChatsListing.h"

namespace plovik::ChatsSort {

Money RateWalk::money(std::string_view file) {
    if (m_next != m_rates.end() && m_next->first == file) return Money{m_plan, (m_next++)->second};
    const auto found = m_rates.find(file);
    if (found == m_rates.end()) return Money{m_plan, std::nullopt};
    m_next = std::next(found);
    return Money{m_plan, found->second};
}

Listing listing(const ListingInput& input) {
    Listing out;
    out.chats = input.chats;
    const std::vector<const ChatSummary*> main = mainChats(*input.chats);
    if (input.withChips) out.chips = chips(main, input.project);
    RateWalk rates(*input.rates, input.plan);
    out.rows = sortRows(main, input.project, input.sort, [&rates](const ChatSummary& chat) { return rates.money(chat.id); });
    return out;
}

}  // namespace plovik::ChatsSort

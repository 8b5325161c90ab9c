#include "app/screens/chats/ChatsListing.h"

namespace plovik::ChatsSort {

RateIndex::RateIndex(const ChatRates& rates, Plan plan) : m_plan(plan) {
    m_rates.reserve(rates.size());
    for (const auto& [file, rate] : rates) m_rates.emplace(file, rate);
}

Money RateIndex::money(std::string_view file) const {
    const auto found = m_rates.find(file);
    if (found == m_rates.end()) return Money{m_plan, std::nullopt};
    return Money{m_plan, found->second};
}

Listing listing(const ListingInput& input) {
    Listing out;
    out.chats = input.chats;
    const std::vector<const ChatSummary*> main = mainChats(*input.chats);
    if (input.withChips) out.chips = chips(main, input.project);
    const RateIndex rates(*input.rates, input.plan);
    out.rows =
        sortRows(main, input.project, input.sort, [&rates](const ChatSummary& chat) { return rates.money(chat.id); });
    return out;
}

}  // namespace plovik::ChatsSort

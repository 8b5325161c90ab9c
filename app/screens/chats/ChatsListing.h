#pragma once

#include "app/models/InsightsModel.h"
#include "app/screens/chats/ChatsSort.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik::ChatsSort {

// A chat's money from a snapshot of the chat rates, as InsightsModel::moneyForChat gives it. The chat list comes in
// the rates' key order, so each chat is first tried at the entry after the last one found: one comparison a chat
// instead of a search through tens of thousands of long paths. Any other order still finds every rate.
class RateWalk {
public:
    RateWalk(const ChatRates& rates, Plan plan) : m_rates(rates), m_next(rates.begin()), m_plan(plan) {}
    Money money(std::string_view file);

private:
    const ChatRates& m_rates;
    ChatRates::const_iterator m_next;
    Plan m_plan;
};

// What the Chats screen needs to list the chats: copies and snapshots only, so that the listing can be worked out
// off the GUI thread while the models move on.
struct ListingInput {
    ChatsSnapshot chats;
    std::shared_ptr<const ChatRates> rates;
    Plan plan = Plan::api;
    std::optional<std::string> project;
    Sort sort;
    bool withChips = true;  // a new sort keeps the chips: they are worked out only when asked for
};

// The chips and the sorted rows of one listing. The rows point into `chats`, which they keep alive.
struct Listing {
    ChatsSnapshot chats;
    std::optional<std::vector<Chip>> chips;
    std::vector<Row> rows;
};

Listing listing(const ListingInput& input);

}  // namespace plovik::ChatsSort

#pragma once

#include "app/models/InsightsModel.h"
#include "app/screens/chats/ChatsSort.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace plovik::ChatsSort {

// A chat's money from a snapshot of the chat rates, as InsightsModel::moneyForChat gives it. The chats come in no
// order of the rates' keys, and a search of the ordered rates compares long paths a dozen times a chat: the rates
// are hashed once for the listing instead.
class RateIndex {
public:
    RateIndex(const ChatRates& rates, Plan plan);
    Money money(std::string_view file) const;

private:
    std::unordered_map<std::string_view, double> m_rates;  // views of the snapshot's keys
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

#pragma once

#include "app/models/InsightsModel.h"
#include "app/screens/chats/ChatsSort.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plovik::ChatsSort {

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

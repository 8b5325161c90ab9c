#pragma once

#include "core/logs/ChatLog.h"

#include <functional>
#include <vector>

namespace plovik {
class AppContext;
class InsightsModel;
struct DerivedNumbers;
}  // namespace plovik

namespace plovik::shots {

// Gives the model what a rebuild of the fixture home's store gives, worked out here at once rather than on the pool;
// `extraChats` join the store's chats, and `adjust` may change the derived numbers before they are applied.
void applyFixtureNumbers(AppContext& context, InsightsModel& insights,
                         const std::function<void(DerivedNumbers&)>& adjust = {},
                         std::vector<ChatLog> extraChats = {});

}  // namespace plovik::shots

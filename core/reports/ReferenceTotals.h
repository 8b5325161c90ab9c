#pragma once

#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace plovik {

// The cost units of one reply: input 1, cache read 0.1, five-minute cache write 1.25, one-hour cache write 2,
// output 5. The additions are grouped as the reference groups them, so sums agree to the last bit.
double referenceCostUnits(const Reply& reply);

// The totals block of the replies and typed messages handed to it. Sums of doubles depend on their order,
// so callers hand the items over in reading order: chat by chat, each chat's items in its own order.
class ReferenceTotals {
public:
    void addReply(const Reply& reply, bool mainChat);
    // A typed message the caller has found in the window (so it has a time).
    void addTyped(const TypedMessage& typed);

    int64_t replies() const { return m_replies; }
    // The 17-member object.
    JSONValue block() const;

private:
    int64_t m_replies = 0;
    int64_t m_mainReplies = 0;
    int64_t m_typedMessages = 0;  // those with more than 0 characters
    int64_t m_typedChars = 0;
    int64_t m_input = 0;
    int64_t m_cacheRead = 0;
    int64_t m_cacheWrite = 0;
    int64_t m_cacheWrite1h = 0;
    int64_t m_output = 0;
    double m_units = 0.0;
    std::vector<int64_t> m_mainContexts;
    int64_t m_comebacks = 0;
    int64_t m_comebackResave = 0;
};

}  // namespace plovik

/*
 * Sums cache writes over every chat's replies inside the window and, for each gap group a reply's
 * gap falls into, counts its replies and those resaved over half and sums their cache writes.
 */
#include "core/analysis/Analysis.h"
#include "core/analysis/ReplyRules.h"

#include "core/common/Saturating.h"

namespace plovik {

Analysis::GapGroups Analysis::gapGroups(const TimeWindow& window) const {
    GapGroups result;
    for (size_t i = 0; i < result.groups.size(); ++i) result.groups[i].name = kGapGroupNames[i];
    for (const ChatLog& chat : m_chats) {
        for (const Reply& reply : chat.replies) {
            if (!window.contains(reply.t)) continue;
            result.totalCacheWrite = satAdd(result.totalCacheWrite, reply.cacheWrite);
            const std::optional<size_t> index = gapGroupOf(reply.gap);
            // A reply whose gap has no group still counts in the total above.
            if (!index) continue;
            GapGroup& group = result.groups[*index];
            group.replies += 1;
            if (resavedOverHalf(reply)) group.resavedOverHalf += 1;
            group.cacheWrite = satAdd(group.cacheWrite, reply.cacheWrite);
        }
    }
    return result;
}

}  // namespace plovik

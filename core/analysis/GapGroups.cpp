#include "core/analysis/Analysis.h"

#include "core/common/Saturating.h"

#include <iterator>

namespace plovik {

namespace {

// The break before a reply, in minutes, sorted into the groups after "first"; nothing for a negative one.
std::optional<size_t> gapGroupIndex(double gap) {
    static constexpr double kBounds[] = {0, 5, 30, 60, 120, 1'000'000'000'000.0};
    for (size_t i = 0; i + 1 < std::size(kBounds); ++i)
        if (kBounds[i] <= gap && gap < kBounds[i + 1]) return i + 1;
    return std::nullopt;
}

}  // namespace

Analysis::GapGroups Analysis::gapGroups(const TimeWindow& window) const {
    GapGroups result;
    const char* names[] = {"first", "<5m", "5-30m", "30-60m", "1-2h", ">2h"};
    for (size_t i = 0; i < result.groups.size(); ++i) result.groups[i].name = names[i];
    for (const ChatLog& chat : m_chats) {
        for (const Reply& reply : chat.replies) {
            if (!window.contains(reply.t)) continue;
            result.totalCacheWrite = satAdd(result.totalCacheWrite, reply.cacheWrite);
            const std::optional<size_t> index = reply.gap ? gapGroupIndex(*reply.gap) : std::optional<size_t>(0);
            if (!index) continue;
            GapGroup& group = result.groups[*index];
            group.replies += 1;
            if (reply.context != 0 && static_cast<double>(reply.cacheWrite) > static_cast<double>(reply.context) * 0.5)
                group.resavedOverHalf += 1;
            group.cacheWrite = satAdd(group.cacheWrite, reply.cacheWrite);
        }
    }
    return result;
}

}  // namespace plovik

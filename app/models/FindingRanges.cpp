/*
 * Brings finding settings within the ranges the editor offers by clamping each of the five bounded
 * fields to the nearer end of its range.
 */
#include "app/models/FindingRanges.h"

#include <algorithm>
#include <cstdint>

namespace plovik::FindingRanges {

namespace {

// Picked for integer fields: the range's ends are cast to int64_t, so a value of 200 against {5,
// 50, 5} comes back as 50.
int64_t clamped(int64_t value, FindingRange range) {
    return std::clamp(value, static_cast<int64_t>(range.lower), static_cast<int64_t>(range.upper));
}

double clamped(double value, FindingRange range) {
    return std::clamp(value, range.lower, range.upper);
}

}  // namespace

FindingSettings within(FindingSettings settings) {
    settings.repliesAfterRedLine = clamped(settings.repliesAfterRedLine, repliesAfterRedLine);
    settings.runawayReplies = clamped(settings.runawayReplies, runawayReplies);
    settings.heavyStartRise = clamped(settings.heavyStartRise, heavyStartRise);
    settings.noisyShare = clamped(settings.noisyShare, noisyShare);
    settings.trendChange = clamped(settings.trendChange, trendChange);
    return settings;
}

}  // namespace plovik::FindingRanges

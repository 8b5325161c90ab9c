#pragma once

#include "core/findings/Finding.h"

// The range of each finding threshold that the settings offer, and its step. The editor never leaves a range, and
// stored settings are brought within them when read, so that what the editor shows is what the findings count
// with: a hand-edited 9223372036854775807 shows, and counts, as the top of its range.
namespace plovik {

struct FindingRange {
    double lower = 0;
    double upper = 0;
    double step = 0;
};

namespace FindingRanges {

inline constexpr FindingRange repliesAfterRedLine{5, 50, 5};
inline constexpr FindingRange runawayReplies{100, 1000, 50};
inline constexpr FindingRange heavyStartRise{0.1, 0.5, 0.05};
inline constexpr FindingRange noisyShare{0.3, 0.8, 0.05};
inline constexpr FindingRange trendChange{0.05, 0.3, 0.05};

// The settings with each of those five fields within its range (the nearer end for one outside it); values inside a
// range, and the fields without one, as they were.
FindingSettings within(FindingSettings settings);

}  // namespace FindingRanges

}  // namespace plovik

#pragma once

#include "core/analysis/Analysis.h"
#include "core/common/Instant.h"
#include "core/common/TimeWindow.h"

#include <cstdint>
#include <optional>

namespace plovik {

// The first day of the bucket after the one that begins on day `key`.
int64_t nextBucketDay(int64_t key, Analysis::Grouping grouping);
// Local midnight of a day number in the offset, as microseconds since 1970 (saturating at the limits).
int64_t dayStartMicros(int64_t day, FixedOffset tz);

// The key function of the accumulation: the bucket of an instant, or the one key 0 of a whole window when
// there is no grouping. Remembers the span of the last bucket it found, since replies come mostly in time
// order and most of them fall in the bucket of the one before.
class BucketKeys {
public:
    BucketKeys(const TimeWindow& window, std::optional<Analysis::Grouping> grouping, FixedOffset tz)
        : m_window(window), m_grouping(grouping), m_tz(tz) {}

    std::optional<int64_t> keyOf(Instant t) {
        if (!m_window.contains(t)) return std::nullopt;
        if (!m_grouping) return 0;
        if (m_cached && t.micros >= m_cacheFrom && t.micros < m_cacheTo) return m_cacheKey;
        const int64_t key = *Analysis::bucketKey(t, {}, *m_grouping, m_tz);
        m_cached = true;
        m_cacheKey = key;
        m_cacheFrom = dayStartMicros(key, m_tz);
        m_cacheTo = dayStartMicros(nextBucketDay(key, *m_grouping), m_tz);
        return key;
    }

private:
    TimeWindow m_window;
    std::optional<Analysis::Grouping> m_grouping;
    FixedOffset m_tz;
    bool m_cached = false;
    int64_t m_cacheKey = 0;
    int64_t m_cacheFrom = 0;
    int64_t m_cacheTo = 0;
};

}  // namespace plovik

/*
 * Turns instants into bucket keys and bucket bounds for day, week and month grouping in a fixed
 * UTC offset. A key is the day number of the bucket's first local day, so dayStartMicros of a key
 * and of nextBucketDay give its start and end. buckets sorts what accumulate returns by key and
 * builds one labelled Bucket per key.
 */
#include "core/analysis/Analysis.h"
#include "core/analysis/BucketKeys.h"
#include "core/common/Saturating.h"

#include <algorithm>

namespace plovik {

namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kMicrosPerSecond = 1'000'000;

// Monday on or before the day; day 0 (1970-01-01) is a Thursday.
int64_t weekStart(int64_t day) {
    int64_t offset = (day + 3) % 7;
    // C++ keeps the dividend's sign in %, so a day before 1970 gives a negative remainder; adding
    // 7 makes it 0..6. Day -5 gives -2, then 5, so the Monday is day -10.
    if (offset < 0) offset += 7;
    return day - offset;
}

int64_t monthStart(int64_t day) {
    const CivilDate date = civilFromDays(day);
    return daysFromCivil(date.year, date.month, 1);
}

}  // namespace

int64_t nextBucketDay(int64_t key, Analysis::Grouping grouping) {
    switch (grouping) {
        case Analysis::Grouping::day:
            return key + 1;
        case Analysis::Grouping::week:
            return key + 7;
        case Analysis::Grouping::month: {
            const CivilDate date = civilFromDays(key);
            // December rolls over to January 1 of the next year; every other month goes to day 1
            // of the month after.
            return date.month == 12 ? daysFromCivil(date.year + 1, 1, 1) : daysFromCivil(date.year, date.month + 1, 1);
        }
    }
    // Reached only for a value outside the three enumerators.
    return key + 1;
}

int64_t dayStartMicros(int64_t day, FixedOffset tz) {
    // Local midnight is the UTC day start less the offset: day 1 at UTC+1 (3600 s) is 86400 - 3600
    // = 82800 s, or 82,800,000,000 µs.
    return satMul(satSub(satMul(day, kSecondsPerDay), tz.seconds), kMicrosPerSecond);
}

std::optional<int64_t> Analysis::bucketKey(Instant t, const TimeWindow& window, Grouping grouping, FixedOffset tz) {
    if (!window.contains(t)) return std::nullopt;
    const int64_t day = t.day(tz);
    switch (grouping) {
        case Grouping::day:
            return day;
        case Grouping::week:
            return weekStart(day);
        case Grouping::month:
            return monthStart(day);
    }
    return day;
}

std::vector<Analysis::Bucket> Analysis::buckets(Grouping grouping, const TimeWindow& window) const {
    auto keyed = accumulate(window, grouping);
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    std::vector<Bucket> result;
    result.reserve(keyed.size());
    for (Keyed& k : keyed) {
        std::string label = dayText(k.key);
        // Month buckets keep only the first seven characters of the key day's text.
        if (grouping == Grouping::month) label.resize(std::min<size_t>(label.size(), 7));
        result.push_back({Instant{dayStartMicros(k.key, m_settings.tz)},
                          Instant{dayStartMicros(nextBucketDay(k.key, grouping), m_settings.tz)}, std::move(label),
                          std::move(k.summary)});
    }
    return result;
}

std::vector<std::pair<std::string, PeriodSummary>> Analysis::weeklySummaries() const {
    std::vector<std::pair<std::string, PeriodSummary>> result;
    for (Bucket& bucket : buckets(Grouping::week))
        result.emplace_back(std::move(bucket.label), std::move(bucket.summary));
    return result;
}

}  // namespace plovik

#pragma once

#include "core/common/Instant.h"
#include "core/common/RawValues.h"
#include "core/common/TimeWindow.h"
#include "core/findings/FindingRules.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plovik {

// A moment as the platform gives it: the system clock's time point, finer than a microsecond on Linux (QDateTime
// would keep only milliseconds).
using Date = std::chrono::system_clock::time_point;

// The date's microseconds since 1970, rounded to the nearest with halves away from zero.
Instant instantOf(Date date);
// The instant as a date; one beyond the dates' range (some 292 years either side of 1970) is held at its end.
Date dateOf(Instant instant);

// The periods the screens look at. The raw value is a period's identity, what the pickers show and what the screens
// keep in their own settings ("dashboardPeriod").
enum class Period { week, month, quarter, all };

inline constexpr RawTable<Period, 4> kPeriodRaw = {{
    {Period::week, "7 days"},
    {Period::month, "30 days"},
    {Period::quarter, "90 days"},
    {Period::all, "All time"},
}};
inline constexpr auto kAllPeriods = valuesOf(kPeriodRaw);

inline std::string_view toRaw(Period period) {
    return rawOf(kPeriodRaw, period);
}
inline std::optional<Period> periodFromRaw(std::string_view raw) {
    return fromRawIn(kPeriodRaw, raw);
}
std::optional<Period> periodFromRaw(const QString& raw);

// The period's length in days: 7, 30 or 90; nothing for all time.
std::optional<int64_t> periodDays(Period period);

inline constexpr int64_t kDayMicros = 86'400'000'000;

// A period's time at one moment and the equally long time just before it.
struct PeriodWindows {
    TimeWindow current;                     // both ends open for all time
    std::optional<PreviousRange> previous;  // none for all time

    bool operator==(const PeriodWindows&) const = default;
};

// N days up to `now` (the end excluded) and the N days before; all time is open at both ends and has no previous.
PeriodWindows periodWindows(Period period, Instant now);
PeriodWindows periodWindows(Period period, Date at);

}  // namespace plovik

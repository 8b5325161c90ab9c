#pragma once

#include "core/common/Instant.h"
#include "core/common/RawValues.h"

#include <unicode/calendar.h>

#include <array>
#include <optional>
#include <string_view>

namespace plovik {

// When the chat folders are scanned on their own: never, every day at 07:00 local time, or every Friday at
// 07:00. The calendar passed in carries the time zone in which 07:00 is meant.
enum class ScanSchedule { off, daily, weekly };

inline constexpr RawTable<ScanSchedule, 3> kScanScheduleRaw = {{
    {ScanSchedule::off, "off"},
    {ScanSchedule::daily, "daily"},
    {ScanSchedule::weekly, "weekly"},
}};
inline constexpr auto kAllScanSchedules = valuesOf(kScanScheduleRaw);

inline std::string_view toRaw(ScanSchedule schedule) { return rawOf(kScanScheduleRaw, schedule); }
inline std::optional<ScanSchedule> scanScheduleFromRaw(std::string_view raw) {
    return fromRawIn(kScanScheduleRaw, raw);
}
std::string_view title(ScanSchedule schedule);

// The next scheduled time strictly after the date; nothing for off. A wanted time that a clock change skips
// becomes the next existing time; one that occurs twice is its first occurrence.
std::optional<Instant> nextRun(ScanSchedule schedule, Instant date, const icu::Calendar& calendar);
// The latest scheduled time at or before the date; nothing for off.
std::optional<Instant> previousRun(ScanSchedule schedule, Instant date, const icu::Calendar& calendar);
// Whether a scheduled scan is due: there is no last scheduled scan, or it is earlier than the previous run. A last
// scheduled scan (or the date the schedule counts from) later than now was stamped by a clock set ahead and
// counts as none: kept, it would hold every scan back until that time came round.
bool isDue(ScanSchedule schedule, Instant now, std::optional<Instant> lastScheduledScan,
           const icu::Calendar& calendar);

}  // namespace plovik

#include "core/store/ScanSchedule.h"

#include <cmath>
#include <memory>

namespace plovik {

namespace {

// A scheduled time lies within the next eight local days; the search gives up well after that.
constexpr int kSearchDays = 16;
constexpr int kHour = 7;

UDate toUDate(Instant time) {
    // Whole milliseconds, rounded down: ICU's calendar works in milliseconds.
    const int64_t ms = time.micros / 1000 - (time.micros % 1000 < 0 ? 1 : 0);
    return static_cast<UDate>(ms);
}

Instant fromUDate(UDate date) {
    return Instant{static_cast<int64_t>(std::llround(date)) * 1000};
}

std::unique_ptr<icu::Calendar> working(const icu::Calendar& calendar) {
    std::unique_ptr<icu::Calendar> copy(calendar.clone());
    copy->setLenient(true);
    copy->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    copy->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return copy;
}

}  // namespace

std::string_view title(ScanSchedule schedule) {
    switch (schedule) {
        case ScanSchedule::off:
            return "Off";
        case ScanSchedule::daily:
            return "Daily, 07:00";
        case ScanSchedule::weekly:
            return "Weekly, Friday 07:00";
    }
    return "Off";
}

std::optional<Instant> nextRun(ScanSchedule schedule, Instant date, const icu::Calendar& calendar) {
    if (schedule == ScanSchedule::off) return std::nullopt;
    std::unique_ptr<icu::Calendar> day = working(calendar);
    for (int offset = 0; offset <= kSearchDays; ++offset) {
        UErrorCode status = U_ZERO_ERROR;
        day->setTime(toUDate(date), status);
        day->add(UCAL_DATE, offset, status);
        day->set(UCAL_HOUR_OF_DAY, kHour);
        day->set(UCAL_MINUTE, 0);
        day->set(UCAL_SECOND, 0);
        day->set(UCAL_MILLISECOND, 0);
        const UDate candidate = day->getTime(status);
        const int weekday = day->get(UCAL_DAY_OF_WEEK, status);
        if (U_FAILURE(status)) return std::nullopt;
        if (schedule == ScanSchedule::weekly && weekday != UCAL_FRIDAY) continue;
        const Instant time = fromUDate(candidate);
        if (time > date) return time;
    }
    return std::nullopt;
}

std::optional<Instant> previousRun(ScanSchedule schedule, Instant date, const icu::Calendar& calendar) {
    const std::optional<Instant> next = nextRun(schedule, date, calendar);
    if (!next) return std::nullopt;
    // Back by calendar days, so the local time of day stays 07:00 across a change of daylight-saving time.
    // A day that the zone skipped entirely can land after the date; then one period further back.
    const int step = schedule == ScanSchedule::weekly ? -7 : -1;
    std::unique_ptr<icu::Calendar> day = working(calendar);
    for (int periods = 1; periods <= 2; ++periods) {
        UErrorCode status = U_ZERO_ERROR;
        day->setTime(toUDate(*next), status);
        day->add(UCAL_DATE, step * periods, status);
        const UDate previous = day->getTime(status);
        if (U_FAILURE(status)) return std::nullopt;
        if (fromUDate(previous) <= date) return fromUDate(previous);
    }
    return std::nullopt;
}

bool isDue(ScanSchedule schedule, Instant now, std::optional<Instant> lastScheduledScan,
           const icu::Calendar& calendar) {
    const std::optional<Instant> previous = previousRun(schedule, now, calendar);
    if (!previous) return false;
    // A last scan later than now was stamped by a clock set ahead: it counts as none.
    return !lastScheduledScan || *lastScheduledScan > now || *lastScheduledScan < *previous;
}

}  // namespace plovik

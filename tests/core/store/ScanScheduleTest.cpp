#include "core/store/ScanSchedule.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

namespace plovik {
namespace {

std::unique_ptr<icu::Calendar> calendarIn(const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(zone), status);
    EXPECT_TRUE(U_SUCCESS(status));
    return calendar;
}

// A UTC time; the cases below give the local time beside it.
Instant utc(int y, int m, int d, int h, int mi = 0, int s = 0) {
    return Instant{((daysFromCivil(y, m, d) * 24 + h) * 3600 + mi * 60 + s) * 1'000'000};
}

Instant plusMicros(Instant time, int64_t micros) {
    return Instant{time.micros + micros};
}

TEST(ScanSchedule, RawValuesAndTitles) {
    for (ScanSchedule schedule : kAllScanSchedules) EXPECT_EQ(scanScheduleFromRaw(toRaw(schedule)), schedule);
    EXPECT_EQ(toRaw(ScanSchedule::weekly), "weekly");
    EXPECT_EQ(title(ScanSchedule::off), "Off");
    EXPECT_EQ(title(ScanSchedule::daily), "Daily, 07:00");
    EXPECT_EQ(title(ScanSchedule::weekly), "Weekly, Friday 07:00");
    for (const char* bad : {"Daily", "monthly", ""}) EXPECT_EQ(scanScheduleFromRaw(bad), std::nullopt) << bad;
}

TEST(ScanSchedule, NextAndPreviousRuns) {
    struct Case {
        const char* name;
        const char* zone;
        ScanSchedule schedule;
        Instant now, next, previous;
    };
    const Case cases[] = {
        // Berlin in January is UTC+1.
        {"Monday 06:59:59", "Europe/Berlin", ScanSchedule::daily, utc(2024, 1, 15, 5, 59, 59), utc(2024, 1, 15, 6),
         utc(2024, 1, 14, 6)},
        {"Monday exactly 07:00:00", "Europe/Berlin", ScanSchedule::daily, utc(2024, 1, 15, 6), utc(2024, 1, 16, 6),
         utc(2024, 1, 15, 6)},
        {"half a millisecond after 07:00", "Europe/Berlin", ScanSchedule::daily,
         plusMicros(utc(2024, 1, 15, 6), 500), utc(2024, 1, 16, 6), utc(2024, 1, 15, 6)},
        {"half a millisecond before 07:00", "Europe/Berlin", ScanSchedule::daily,
         plusMicros(utc(2024, 1, 15, 6), -500), utc(2024, 1, 15, 6), utc(2024, 1, 14, 6)},
        {"Friday 07:00:01", "Europe/Berlin", ScanSchedule::weekly, utc(2024, 1, 19, 6, 0, 1), utc(2024, 1, 26, 6),
         utc(2024, 1, 19, 6)},
        {"Friday exactly 07:00", "Europe/Berlin", ScanSchedule::weekly, utc(2024, 1, 19, 6), utc(2024, 1, 26, 6),
         utc(2024, 1, 19, 6)},
        {"Thursday 20:00", "Europe/Berlin", ScanSchedule::weekly, utc(2024, 1, 18, 19), utc(2024, 1, 19, 6),
         utc(2024, 1, 12, 6)},
        // New York: clocks go forward at 02:00 on 10 March 2024 (UTC-5 to UTC-4), back on 3 November.
        {"clocks forward, 06:00", "America/New_York", ScanSchedule::daily, utc(2024, 3, 10, 10), utc(2024, 3, 10, 11),
         utc(2024, 3, 9, 12)},
        {"clocks back, 06:00", "America/New_York", ScanSchedule::daily, utc(2024, 11, 3, 11), utc(2024, 11, 3, 12),
         utc(2024, 11, 2, 11)},
        {"weekly across the change", "America/New_York", ScanSchedule::weekly, utc(2024, 3, 9, 15),
         utc(2024, 3, 15, 11), utc(2024, 3, 8, 12)},
        // Samoa skipped 30 December 2011 (UTC-10 to UTC+14 at midnight): the next run is 07:00 on the 31st,
        // and the previous run is never later than now (the day before the 31st has no 07:00).
        {"a skipped day", "Pacific/Apia", ScanSchedule::daily, utc(2011, 12, 29, 18), utc(2011, 12, 30, 17),
         utc(2011, 12, 29, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto calendar = calendarIn(c.zone);
        EXPECT_EQ(nextRun(c.schedule, c.now, *calendar), c.next);
        EXPECT_EQ(previousRun(c.schedule, c.now, *calendar), c.previous);
        EXPECT_EQ(nextRun(ScanSchedule::off, c.now, *calendar), std::nullopt);
        EXPECT_EQ(previousRun(ScanSchedule::off, c.now, *calendar), std::nullopt);
    }
}

TEST(ScanSchedule, DueWhenTheLastScheduledScanIsBeforeThePreviousRun) {
    const auto calendar = calendarIn("Europe/Berlin");
    const Instant now = utc(2024, 1, 15, 6, 30);  // 07:30 local
    EXPECT_TRUE(isDue(ScanSchedule::daily, now, utc(2024, 1, 14, 7), *calendar));  // yesterday 08:00
    EXPECT_FALSE(isDue(ScanSchedule::daily, now, utc(2024, 1, 15, 6, 10), *calendar));  // today 07:10
    EXPECT_FALSE(isDue(ScanSchedule::daily, now, utc(2024, 1, 15, 6), *calendar));  // exactly the previous run
    EXPECT_TRUE(isDue(ScanSchedule::daily, now, std::nullopt, *calendar));
    EXPECT_FALSE(isDue(ScanSchedule::off, now, std::nullopt, *calendar));

    // A last scan later than now was stamped by a clock set ahead: it counts as none, or no scan would run until
    // that time came round. Now itself is not later.
    const struct {
        ScanSchedule schedule;
        Instant last;
        bool due;
    } ahead[] = {
        {ScanSchedule::daily, plusMicros(now, 1), true},
        {ScanSchedule::daily, utc(2024, 1, 16, 6, 10), true},  // tomorrow 07:10
        {ScanSchedule::weekly, utc(2031, 3, 7, 6), true},      // a Friday 07:00 seven years on
        {ScanSchedule::off, utc(2031, 3, 7, 6), false},
        {ScanSchedule::daily, now, false},
        {ScanSchedule::weekly, now, false},
    };
    for (const auto& c : ahead) {
        SCOPED_TRACE(std::string(toRaw(c.schedule)) + " " + std::to_string(c.last.micros));
        EXPECT_EQ(isDue(c.schedule, now, c.last, *calendar), c.due);
    }
}

}  // namespace
}  // namespace plovik

/*
 * Checks Instant, microseconds since 1970-01-01 UTC: reading timestamp text by fixed character
 * positions, placing an instant on a day or month under a fixed offset, converting days to and
 * from calendar dates, printing ISO 8601, and minute differences, all without overflow even at the
 * 64-bit limits. FixedOffset parsing of signed hours and minutes is checked last. micros turns a
 * parse into a raw count so cases can be compared directly.
 */
#include "core/common/Instant.h"

#include <gtest/gtest.h>

#include <limits>

namespace plovik {
namespace {

// The 64-bit limits, used to show that day and date arithmetic saturates or stays exact instead of
// wrapping.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// 2025-03-01T12:34:56 UTC (worked out with Python's datetime).
constexpr int64_t kMarchFirst = 1'740'832'496'000'000;
constexpr int64_t kSecond = 1'000'000;

// On a failed parse the test is marked failed and 0 is returned, so the caller's comparison can
// still run.
int64_t micros(const char* text) {
    const auto instant = Instant::parse(text);
    EXPECT_TRUE(instant) << text;
    return instant ? instant->micros : 0;
}

// Digits sit at fixed positions and separators are skipped; fraction digits past six are dropped;
// an offset must be a sign, two digits, any character and two digits. A "+01:00" offset subtracts
// 3600 s, and "-00:01" adds 60 s.
TEST(Instant, ParsesTimestampsAtFixedPositions) {
    const struct {
        const char* text;
        std::optional<int64_t> micros;
    } cases[] = {
        {"2025-03-01T12:34:56Z", kMarchFirst},
        {"2025-03-01T12:34:56", kMarchFirst},
        {"2025-03-01 12:34:56 UTC", kMarchFirst},
        {"2025/03/01T12.34.56", kMarchFirst},  // separators are not looked at
        {"2025-03-01T12:34:56.5+01:00", kMarchFirst - 3600 * kSecond + 500'000},
        {"2025-03-01T12:34:56.1234567Z", kMarchFirst + 123'456},  // truncated, never rounded
        {"2025-03-01T12:34:56.999999999", kMarchFirst + 999'999},
        {"2025-03-01T12:34:56.000001", kMarchFirst + 1},
        {"2025-03-01T12:34:56.Z", kMarchFirst},
        {"2025-03-01T12:34:56.", kMarchFirst},
        {"2025-03-01T12:34:56-01:30", kMarchFirst + 5400 * kSecond},
        {"2025-03-01T12:34:56+01h00 trailing", kMarchFirst - 3600 * kSecond},
        {"2025-03-01T12:34:56.25-00:01xyz", kMarchFirst + 60 * kSecond + 250'000},
        {"2025-03-01T12:34:56x+01:00", kMarchFirst},  // any other suffix is offset 0
        {"0001-01-01T00:00:00Z", -62'135'596'800'000'000},
        {"9999-12-31T23:59:59.999999Z", 253'402'300'799'999'999},
        {"2025-03-01T12:34", std::nullopt},
        {"2025-3-01T12:34:56", std::nullopt},
        {"2025-03-01T12:34:5x", std::nullopt},
        {"2025-03-01T12:34:56+01", std::nullopt},
        {"2025-03-01T12:34:56+0100", std::nullopt},
        {"2025-03-01T12:34:56+0a:00", std::nullopt},
        {"2025-03-01T12:34:56-01:3", std::nullopt},
        {"+025-03-01T12:34:56", std::nullopt},
        {"\xEF\xBC\x92"
         "025-03-01T12:34:56",
         std::nullopt},  // a full-width digit is not ASCII
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = Instant::parse(c.text);
        EXPECT_EQ(parsed ? std::optional(parsed->micros) : std::nullopt, c.micros) << c.text;
    }
}

// Fields are not range-checked but added up: month 13 is the next January, day 0 is the previous
// month's last day (29 in 2024), and minute 99 is 1 h 39 min.
TEST(Instant, FieldsOutOfRangeCarryIntoTheNextUnit) {
    const std::pair<const char*, const char*> same[] = {
        {"2025-03-01T24:00:00Z", "2025-03-02T00:00:00Z"}, {"2025-03-01T12:34:60Z", "2025-03-01T12:35:00Z"},
        {"2025-13-01T00:00:00Z", "2026-01-01T00:00:00Z"}, {"2025-00-15T00:00:00Z", "2024-12-15T00:00:00Z"},
        {"2025-03-00T00:00:00Z", "2025-02-28T00:00:00Z"}, {"2024-03-00T00:00:00Z", "2024-02-29T00:00:00Z"},
        {"2025-02-30T00:00:00Z", "2025-03-02T00:00:00Z"}, {"2025-01-01T00:99:00Z", "2025-01-01T01:39:00Z"},
    };
    for (const auto& [odd, plain] : same) EXPECT_EQ(micros(odd), micros(plain)) << odd;
    // The largest fields the text can hold stay far inside 64 bits.
    EXPECT_GT(micros("9999-99-99T99:99:99.999999-99:99"), micros("9999-12-31T23:59:59Z"));
    EXPECT_LT(micros("0000-00-00T00:00:00+99:99"), micros("0000-01-01T00:00:00Z"));
}

// Days round toward minus infinity: -1 µs is day -1 in UTC but day 0 an hour ahead, and exactly
// one day after the epoch is still day 0 one second behind UTC.
TEST(Instant, DaysFollowTheOffset) {
    EXPECT_EQ(Instant{-1}.day(FixedOffset{0}), -1);
    EXPECT_EQ(Instant{-1}.day(FixedOffset{3600}), 0);
    EXPECT_EQ(Instant{0}.day(FixedOffset{0}), 0);
    EXPECT_EQ(Instant{86'400 * kSecond - 1}.day(FixedOffset{0}), 0);
    EXPECT_EQ(Instant{86'400 * kSecond}.day(FixedOffset{-1}), 0);
    // Instants and offsets far outside real dates give a day without overflowing.
    EXPECT_EQ(Instant{kMax}.day(FixedOffset{0}), 106'751'991);
    EXPECT_EQ(Instant{kMin}.day(FixedOffset{0}), -106'751'992);
    EXPECT_EQ(Instant{0}.day(FixedOffset{kMax}), kMax / 86'400);
    EXPECT_EQ(Instant{kMin}.day(FixedOffset{kMin}), -106'752'097'919'292);  // floor(-2^63 * 1000001 / 86400e6)

    // A month label follows the same offset as the day, as with the starting-weight rows.
    const Instant lateJanuary{1'738'366'200'000'000};  // 2025-01-31T23:30:00 UTC
    EXPECT_EQ(lateJanuary.monthLabel(FixedOffset{0}), "2025-01");
    EXPECT_EQ(lateJanuary.monthLabel(FixedOffset{3600}), "2025-02");
}

// Day 0 is 1970-01-01, and the calendar runs back through year 0, whose 1 March is day -719,468.
TEST(Instant, CivilDatesMatchTheCalendar) {
    EXPECT_EQ(civilFromDays(0), (CivilDate{1970, 1, 1}));
    EXPECT_EQ(civilFromDays(-719'468), (CivilDate{0, 3, 1}));
    EXPECT_EQ(civilFromDays(-719'528), (CivilDate{0, 1, 1}));
    EXPECT_EQ(daysFromCivil(2000, 2, 29), 11'016);
    EXPECT_EQ(daysFromCivil(1, 1, 1), -719'162);

    // Walk day by day across years -800 to 4500 and check each step against the Gregorian leap rule.
    auto monthLength = [](int64_t year, int month) {
        static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return kLengths[month - 1] + (month == 2 && leap ? 1 : 0);
    };
    const int64_t first = daysFromCivil(-800, 1, 1);
    CivilDate previous = civilFromDays(first);
    ASSERT_EQ(previous, (CivilDate{-800, 1, 1}));
    // Each step must advance exactly one calendar day, and each date must convert back to the same
    // day count.
    for (int64_t days = first + 1; days <= daysFromCivil(4500, 12, 31); ++days) {
        const CivilDate date = civilFromDays(days);
        CivilDate expected = previous;
        if (++expected.day > monthLength(expected.year, expected.month)) {
            expected.day = 1;
            if (++expected.month > 12) expected = {expected.year + 1, 1, 1};
        }
        ASSERT_EQ(date, expected) << days;
        ASSERT_EQ(daysFromCivil(date.year, date.month, date.day), days);
        previous = date;
    }
}

// Days at and near the 64-bit limits survive the round trip through a date.
TEST(Instant, CivilConversionsAreExactAtTheLimits) {
    for (int64_t days : {kMax, kMin, kMax - 1, kMin + 1, int64_t{1} << 60, -(int64_t{1} << 60)}) {
        const CivilDate date = civilFromDays(days);
        EXPECT_EQ(daysFromCivil(date.year, date.month, date.day), days) << days;
    }
    // A date past the 64-bit day range saturates instead of wrapping.
    EXPECT_EQ(daysFromCivil(kMax, 12, 31), kMax);
    EXPECT_EQ(daysFromCivil(kMin, 1, 1), kMin);
    EXPECT_EQ(daysFromCivil(2025, kMax, kMax), kMax);
}

TEST(Instant, PrintsDaysAndTimes) {
    // Years pad to four characters, sign included ("-001"), and longer years print in full.
    EXPECT_EQ(dayText(0), "1970-01-01");
    EXPECT_EQ(dayText(-719'468), "0000-03-01");
    EXPECT_EQ(dayText(daysFromCivil(-1, 12, 31)), "-001-12-31");
    EXPECT_EQ(dayText(daysFromCivil(10'000, 1, 1)), "10000-01-01");

    // A fraction prints as six digits only when non-zero; the offset prints as hours and minutes
    // with its seconds dropped, so -59 s shows as "-00:00" with the clock at 23:59:01.
    const struct {
        int64_t micros;
        int64_t offset;
        const char* text;
    } cases[] = {
        {0, 0, "1970-01-01T00:00:00+00:00"},
        {1'500'000, -5400, "1969-12-31T22:30:01.500000-01:30"},
        {kMarchFirst, 0, "2025-03-01T12:34:56+00:00"},
        {kMarchFirst + 1, 0, "2025-03-01T12:34:56.000001+00:00"},
        {kMarchFirst, 19'800, "2025-03-01T18:04:56+05:30"},
        {-1, 0, "1969-12-31T23:59:59.999999+00:00"},
        {0, 3661, "1970-01-01T01:01:01+01:01"},  // seconds of the offset are not printed
        {0, -59, "1969-12-31T23:59:01-00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Instant{c.micros}.iso8601(FixedOffset{c.offset}), c.text);
    // Whole-minute offsets survive printing, so only those texts must parse back to the same
    // instant.
    for (const auto& c : cases) {
        if (c.offset % 60 != 0) continue;
        const auto back = Instant::parse(c.text);
        ASSERT_TRUE(back) << c.text;
        EXPECT_EQ(back->micros, c.micros) << c.text;
    }
    // Extreme offsets print without overflow.
    EXPECT_EQ(Instant{0}.iso8601(FixedOffset{kMin}).substr(0, 1), "-");
    EXPECT_NE(Instant{kMax}.iso8601(FixedOffset{kMax}).find("+2562047788015215:30"), std::string::npos);
}

TEST(Instant, MinutesBetweenInstants) {
    // The result is signed: 90 s is 1.5 minutes forward and -1.5 backward.
    EXPECT_DOUBLE_EQ(Instant{90 * kSecond}.minutesSince(Instant{0}), 1.5);
    EXPECT_DOUBLE_EQ(Instant{0}.minutesSince(Instant{90 * kSecond}), -1.5);
    // The full span from kMin to kMax, 2^64 - 1 µs, is measured without overflow.
    EXPECT_DOUBLE_EQ(Instant{kMax}.minutesSince(Instant{kMin}), 18446744073709551615.0 / 1e6 / 60.0);
}

// Sign and colons are loose: hours may drop their sign or carry a doubled one, minutes may carry
// their own sign ("5:-30" is 4 h 30 min), and one trailing colon or sign is allowed. The total
// must stay below 24 h either way, so "25:-60" is rejected as exactly 24 h.
TEST(FixedOffset, ParsesSignedHoursAndMinutes) {
    const struct {
        const char* text;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"+05:30", 19'800},
        {"5:30", 19'800},
        {"-08:00", -28'800},
        {"+5:7", 18'420},
        {"05::30", 19'800},
        {"5:30:", 19'800},
        {":05:30", std::nullopt},
        {"+-05:30", 19'800},
        {"-05:30-", -19'800},
        {"5:-30", 16'200},
        {"5:+30", 19'800},
        {"-0:0", 0},
        {"23:59", 86'340},
        {"-23:59", -86'340},
        {"25:-60", std::nullopt},  // 24 hours exactly
        {"24:00", std::nullopt},
        {"-24:00", std::nullopt},
        {"0:1440", std::nullopt},
        {"9223372036854775807:0", std::nullopt},
        {"0:-9223372036854775808", std::nullopt},
        {"99999999999999999999:00", std::nullopt},
        {"+05", std::nullopt},
        {"Z", std::nullopt},
        {"+05:30:00", std::nullopt},
        {" +05:00", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"5:+-30", std::nullopt},
        {"5:3a", std::nullopt},
        {"5: 30", std::nullopt},
        {"\xEF\xBC\x95:30", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = FixedOffset::parse(c.text);
        EXPECT_EQ(parsed ? std::optional(parsed->seconds) : std::nullopt, c.seconds) << c.text;
    }
}

}  // namespace
}  // namespace plovik

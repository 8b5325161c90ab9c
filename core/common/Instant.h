#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plovik {

// A time-zone offset in whole seconds east of UTC (local = UTC + seconds).
struct FixedOffset {
    int64_t seconds = 0;

    // "+05:30", "5:30", "-08:00"; nothing for anything else. The result is under 24 hours either way.
    static std::optional<FixedOffset> parse(std::string_view text);

    bool operator==(const FixedOffset&) const = default;
};

// A point in time: microseconds since 1970-01-01T00:00:00 UTC.
struct Instant {
    int64_t micros = 0;

    // The timestamp of a chat log line; fields are read at fixed byte positions and not range-checked.
    static std::optional<Instant> parse(std::string_view text);
    // The current wall-clock time.
    static Instant now();
    // Seconds since 1970 as a double, the form in which the store and ICU's calendars keep wall-clock times;
    // fromSeconds rounds to the nearest microsecond and clamps to the representable range (NaN gives 0).
    static Instant fromSeconds(double seconds);
    double seconds() const { return static_cast<double>(micros) / 1e6; }

    double minutesSince(Instant earlier) const;
    int64_t day(FixedOffset offset) const;
    std::string monthLabel(FixedOffset offset) const;
    std::string iso8601(FixedOffset offset) const;

    auto operator<=>(const Instant&) const = default;
};

struct CivilDate {
    int64_t year = 1970;
    int month = 1;
    int day = 1;
    bool operator==(const CivilDate&) const = default;
};

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day);
CivilDate civilFromDays(int64_t days);
// "%04d-%02d-%02d" of the day number's date.
std::string dayText(int64_t days);

}  // namespace plovik

template <>
struct std::hash<plovik::Instant> {
    size_t operator()(plovik::Instant i) const noexcept { return std::hash<int64_t>{}(i.micros); }
};
template <>
struct std::hash<plovik::FixedOffset> {
    size_t operator()(plovik::FixedOffset o) const noexcept { return std::hash<int64_t>{}(o.seconds); }
};

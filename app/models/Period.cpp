/*
 * Converts between system-clock dates and microsecond instants, and turns a period into its
 * current time window and the equally long window just before it. periodWindows takes the length
 * in days from periodDays and steps back from now twice by that length.
 */
#include "app/models/Period.h"

#include "core/common/Saturating.h"

#include <limits>

namespace plovik {

Instant instantOf(Date date) {
    const int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
    int64_t micros = nanos / 1000;  // toward zero
    const int64_t rest = nanos % 1000;
    // Division and remainder both go toward zero, so a date before 1970 rounds down. For example,
    // 1500 ns gives 1 µs with a remainder of 500, which rounds to 2; -1500 ns gives -1 with a
    // remainder of -500, which rounds to -2.
    if (rest >= 500) ++micros;
    if (rest <= -500) --micros;
    return Instant{micros};
}

Date dateOf(Instant instant) {
    using Duration = Date::duration;
    using Micros = std::chrono::microseconds;
    constexpr auto kMax = std::chrono::duration_cast<Micros>(Duration::max()).count();
    constexpr auto kMin = std::chrono::duration_cast<Micros>(Duration::min()).count();
    // The value is clamped before the cast back, so the clock's duration cannot overflow.
    const int64_t micros = instant.micros > kMax ? kMax : instant.micros < kMin ? kMin : instant.micros;
    return Date(std::chrono::duration_cast<Duration>(Micros(micros)));
}

std::optional<Period> periodFromRaw(const QString& raw) {
    return periodFromRaw(std::string_view(raw.toStdString()));
}

std::optional<int64_t> periodDays(Period period) {
    switch (period) {
        case Period::week:
            return 7;
        case Period::month:
            return 30;
        case Period::quarter:
            return 90;
        case Period::all:
            break;
    }
    return std::nullopt;
}

PeriodWindows periodWindows(Period period, Instant now) {
    const std::optional<int64_t> days = periodDays(period);
    // All time gives the default windows.
    if (!days) return {};
    const int64_t length = *days * kDayMicros;
    // For a week, from lies 7 × kDayMicros = 604,800,000,000 µs before now, and before lies as far
    // again before from.
    const Instant from{satSub(now.micros, length)};
    const Instant before{satSub(from.micros, length)};
    return {TimeWindow{from, now}, PreviousRange{before, from}};
}

PeriodWindows periodWindows(Period period, Date at) {
    return periodWindows(period, instantOf(at));
}

}  // namespace plovik

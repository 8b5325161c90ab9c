#include "core/common/Instant.h"

#include <fmt/format.h>

#include <chrono>
#include <charconv>
#include <cmath>
#include <limits>

namespace plovik {

namespace {

__extension__ typedef __int128 Wide;  // exact intermediate results for any 64-bit input

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr int64_t kDaysPerEra = 146'097;
constexpr int64_t kEpochShift = 719'468;  // days from 0000-03-01 to 1970-01-01

// Rounds towards minus infinity; b > 0.
constexpr Wide floorDiv(Wide a, Wide b) {
    return a >= 0 ? a / b : (a - (b - 1)) / b;
}

int64_t clampToInt64(Wide v) {
    if (v > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (v < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

// Local microseconds of an instant in an offset; 128 bits hold any instant in any offset.
Wide localMicros(int64_t micros, FixedOffset offset) {
    return Wide(micros) + Wide(offset.seconds) * kMicrosPerSecond;
}

// Day number of a local microsecond count; always fits 64 bits (the count is at most ~2^83).
int64_t dayOfLocal(Wide local) {
    return static_cast<int64_t>(floorDiv(local, kMicrosPerDay));
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The decimal number of `count` digits at `pos`, or -1 when any of those bytes is not a digit.
int digitsAt(std::string_view text, size_t pos, size_t count) {
    int value = 0;
    for (size_t i = pos; i < pos + count; ++i) {
        if (!isDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<int64_t> readPiece(std::string_view piece) {
    // One sign of its own at most: from_chars takes a "-" but no "+", and neither of them twice.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (piece.empty() || !isDigit(piece.front())) return std::nullopt;
    }
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (ec != std::errc() || ptr != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<FixedOffset> FixedOffset::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const char first = text.front();
    if (first != '+' && first != '-' && !isDigit(first)) return std::nullopt;
    const int sign = first == '-' ? -1 : 1;

    while (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '+' || text.back() == '-')) text.remove_suffix(1);

    std::string_view pieces[2];
    int count = 0;
    while (!text.empty()) {
        const size_t colon = text.find(':');
        const std::string_view piece = text.substr(0, colon);
        if (!piece.empty()) {
            if (count == 2) return std::nullopt;
            pieces[count++] = piece;
        }
        if (colon == std::string_view::npos) break;
        text.remove_prefix(colon + 1);
    }
    if (count != 2) return std::nullopt;

    const auto hours = readPiece(pieces[0]);
    const auto minutes = readPiece(pieces[1]);
    if (!hours || !minutes) return std::nullopt;
    // 128 bits hold any pair of 64-bit pieces; an offset of a day or more is refused rather than overflowing later.
    const Wide seconds = Wide(*hours) * 3600 + Wide(*minutes) * 60;
    if (seconds <= -86'400 || seconds >= 86'400) return std::nullopt;
    return FixedOffset{sign * static_cast<int64_t>(seconds)};
}

Instant Instant::now() {
    using namespace std::chrono;
    return Instant{duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()};
}

Instant Instant::fromSeconds(double seconds) {
    if (std::isnan(seconds)) return Instant{};
    // 2^63 is exactly representable; anything at or beyond it (either way) is clamped.
    constexpr double kLimit = 9223372036854775808.0;
    const double micros = std::round(seconds * 1e6);
    if (micros >= kLimit) return Instant{std::numeric_limits<int64_t>::max()};
    if (micros < -kLimit) return Instant{std::numeric_limits<int64_t>::min()};
    return Instant{static_cast<int64_t>(micros)};
}

std::optional<Instant> Instant::parse(std::string_view text) {
    if (text.size() < 19) return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if ((year | month | day | hour | minute | second) < 0) return std::nullopt;

    int64_t fraction = 0;
    size_t suffix = 19;
    if (text.size() > 19 && text[19] == '.') {
        size_t pos = 20;
        int kept = 0;
        while (pos < text.size() && isDigit(text[pos])) {
            if (kept < 6) {
                fraction = fraction * 10 + (text[pos] - '0');
                ++kept;
            }
            ++pos;
        }
        for (; kept < 6; ++kept) fraction *= 10;
        suffix = pos;
    }

    int64_t offset = 0;
    if (suffix < text.size() && (text[suffix] == '+' || text[suffix] == '-')) {
        if (text.size() < suffix + 6) return std::nullopt;
        const int hours = digitsAt(text, suffix + 1, 2);
        const int minutes = digitsAt(text, suffix + 4, 2);
        if (hours < 0 || minutes < 0) return std::nullopt;
        offset = hours * 3600 + minutes * 60;
        if (text[suffix] == '-') offset = -offset;
    }

    // Fields of at most four and two digits keep every step far inside 64 bits.
    const int64_t seconds = daysFromCivil(year, month, day) * 86'400 + hour * 3600 + minute * 60 + second - offset;
    return Instant{seconds * kMicrosPerSecond + fraction};
}

double Instant::minutesSince(Instant earlier) const {
    const auto difference = static_cast<double>(Wide(micros) - Wide(earlier.micros));
    return difference / 1'000'000.0 / 60.0;
}

int64_t Instant::day(FixedOffset offset) const {
    return dayOfLocal(localMicros(micros, offset));
}

std::string Instant::monthLabel(FixedOffset offset) const {
    return dayText(day(offset)).substr(0, 7);
}

std::string Instant::iso8601(FixedOffset offset) const {
    const Wide local = localMicros(micros, offset);
    const int64_t dayNumber = dayOfLocal(local);
    const auto rest = static_cast<int64_t>(local - Wide(dayNumber) * kMicrosPerDay);

    std::string text = dayText(dayNumber);
    fmt::format_to(std::back_inserter(text), "T{:02}:{:02}:{:02}", rest / 3'600'000'000, rest / 60'000'000 % 60,
                   rest / kMicrosPerSecond % 60);
    if (rest % kMicrosPerSecond != 0) fmt::format_to(std::back_inserter(text), ".{:06}", rest % kMicrosPerSecond);
    const uint64_t magnitude =
        offset.seconds < 0 ? 0 - static_cast<uint64_t>(offset.seconds) : static_cast<uint64_t>(offset.seconds);
    fmt::format_to(std::back_inserter(text), "{}{:02}:{:02}", offset.seconds < 0 ? '-' : '+', magnitude / 3600,
                   magnitude / 60 % 60);
    return text;
}

int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Month and day are not range-checked; 128 bits keep any 64-bit input exact, the result saturates.
    Wide y = year;
    if (month <= 2) y -= 1;
    const Wide era = floorDiv(y, 400);
    const Wide yoe = y - era * 400;
    const Wide mp = month > 2 ? Wide(month) - 3 : Wide(month) + 9;
    const Wide doy = (153 * mp + 2) / 5 + day - 1;
    const Wide doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return clampToInt64(era * kDaysPerEra + doe - kEpochShift);
}

CivilDate civilFromDays(int64_t days) {
    const Wide z = Wide(days) + kEpochShift;
    const Wide era = floorDiv(z, kDaysPerEra);
    const auto doe = static_cast<int64_t>(z - era * kDaysPerEra);
    const int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    CivilDate date;
    date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // era is at most ~2^63 / 146097, so the year fits 64 bits for every day number.
    date.year = static_cast<int64_t>(yoe + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

std::string dayText(int64_t days) {
    const CivilDate date = civilFromDays(days);
    return fmt::format("{:04}-{:02}-{:02}", date.year, date.month, date.day);
}

}  // namespace plovik

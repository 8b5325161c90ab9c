#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace plovik {

// How numbers, dollars and dates reach the screen. Each call reads the user's locale anew (Qt's default
// QLocale), so a new locale shows at the next redraw; none of them fails, and all may run on any thread.
// The three with an optional argument give "—" for nothing.

// Token counts: "950", "1.2K", "10K", "1.0M", "12M".
QString formatTokens(std::optional<int64_t> tokens);
// A whole number with the locale's grouping: "12,345".
QString formatInteger(int64_t value);
// Dollars after a "$" that is never the locale's currency sign: "$3.46", "$1,235", "$-12.50".
QString formatUSD(std::optional<double> dollars);
// A fraction as whole percents: 0.256 gives "26%".
QString formatPercent(std::optional<double> fraction);
// The noun that goes with a count, by the one rule of every count Plovik shows (Plural::singular): `one` for
// exactly 1, `many` for every other count, 0 included.
QString countNoun(int64_t count, QStringView one, QStringView many);
// The count with the locale's grouping, a space and its noun: "0 files", "1 file", "12,345 files".
QString formatCount(int64_t count, QStringView one, QStringView many);
// Minutes as "59 min", "47.9 h" or "3 days".
QString formatMinutes(double minutes);
// The day and abbreviated month of an instant (microseconds since 1970) in the local time zone: "Dec 10".
QString formatDay(int64_t micros);
// The same with the hour and minute in the locale's hour cycle: "Dec 10, 5:07 PM".
QString formatDateTime(int64_t micros);
// Both with the year: "Dec 10, 2026" and "Dec 10, 2026, 5:07 PM".
QString formatDayWithYear(int64_t micros);
QString formatDateTimeWithYear(int64_t micros);

// A calendar date in the locale's best pattern for an ICU skeleton ("EEEMMMd" gives "Mon, Jul 6" in en_US), with
// no time zone involved: the date is the one given, whatever the local zone's offset that day. Empty for an
// invalid date.
QString formatCalendarDate(QDate date, std::u16string_view skeleton);
// The locale the formatters use: Qt's default, with grouping on, and en_US where the environment gives the
// C or POSIX locale (whose numbers would lose their grouping).
QLocale userLocale();
// x in the locale's number format with exactly `decimals` fraction digits.
QString localeNumber(double x, int decimals);
// x rounded to a whole number, halves away from zero, in plain ASCII digits without grouping.
QString roundedText(double x);

}  // namespace plovik

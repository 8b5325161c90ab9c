/*
 * Turns token counts, dollars, percentages, durations and timestamps into display text in the
 * user's locale. Numbers go through userLocale, which replaces the C locale with US English and
 * always groups digits; tokens, dollars and minutes switch units or decimals at fixed thresholds.
 * Dates use ICU: a pattern generator picks each locale's best pattern for a skeleton, and the
 * formatters are cached per thread. A failure anywhere in ICU yields an empty string.
 */
#include "app/look/Formatters.h"

#include "core/common/Plural.h"

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QDateTime>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace plovik {

namespace {

const QString kDash = QStringLiteral("\u2014");

// ICU strings hold UTF-16 like QString, so the buffer is copied over without conversion.
QString fromUnicode(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU's best patterns for the two skeletons, made once per locale and thread: formatters are not safe to share
// between threads, and building one takes far longer than formatting with it.
class DateFormats {
public:
    const icu::SimpleDateFormat* day(const std::string& locale) {
        refresh(locale);
        return m_day.get();
    }
    const icu::SimpleDateFormat* dateTime(const std::string& locale) {
        refresh(locale);
        return m_dateTime.get();
    }
    const icu::SimpleDateFormat* dayWithYear(const std::string& locale) {
        refresh(locale);
        return m_dayWithYear.get();
    }
    const icu::SimpleDateFormat* dateTimeWithYear(const std::string& locale) {
        refresh(locale);
        return m_dateTimeWithYear.get();
    }

    // Returns null when the generator is missing or either ICU step fails, and callers then return
    // empty text; `zone` must not be null.
    static std::unique_ptr<icu::SimpleDateFormat> make(icu::DateTimePatternGenerator* generator,
                                                       const icu::Locale& locale, const icu::UnicodeString& skeleton,
                                                       const icu::TimeZone* zone) {
        if (generator == nullptr) return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString pattern = generator->getBestPattern(skeleton, status);
        if (U_FAILURE(status)) return nullptr;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        if (U_FAILURE(status)) return nullptr;
        format->setTimeZone(*zone);
        return format;
    }

private:
    // A failed generator leaves all four formatters null with the locale and zone still recorded,
    // so every call returns empty text until either changes.
    void refresh(const std::string& locale) {
        // The default zone can change while the program runs (tests set it); a formatter keeps the zone it was
        // made with, so both are compared on every call.
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        if (locale == m_locale && m_zone && *zone == *m_zone) return;
        m_locale = locale;
        m_zone.reset(zone->clone());
        const icu::Locale icuLocale(locale.c_str());
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        // The skeleton letter j asks for the locale's preferred hour cycle, so times come out in
        // 12- or 24-hour form as the locale uses.
        m_day = make(generator.get(), icuLocale, u"MMMd", zone.get());
        m_dateTime = make(generator.get(), icuLocale, u"MMMdjmm", zone.get());
        m_dayWithYear = make(generator.get(), icuLocale, u"yMMMd", zone.get());
        m_dateTimeWithYear = make(generator.get(), icuLocale, u"yMMMdjmm", zone.get());
    }

    std::string m_locale;
    std::unique_ptr<icu::TimeZone> m_zone;
    std::unique_ptr<icu::SimpleDateFormat> m_day;
    std::unique_ptr<icu::SimpleDateFormat> m_dateTime;
    std::unique_ptr<icu::SimpleDateFormat> m_dayWithYear;
    std::unique_ptr<icu::SimpleDateFormat> m_dateTimeWithYear;
};

QString formatDate(int64_t micros, bool withTime, bool withYear = false) {
    thread_local DateFormats formats;
    const std::string locale = userLocale().name().toStdString();
    const icu::SimpleDateFormat* format = withYear ? (withTime ? formats.dateTimeWithYear(locale)
                                                               : formats.dayWithYear(locale))
                                                   : (withTime ? formats.dateTime(locale) : formats.day(locale));
    if (format == nullptr) return {};
    icu::UnicodeString text;
    format->format(static_cast<UDate>(static_cast<double>(micros) / 1000.0), text);
    return fromUnicode(text);
}

}  // namespace

QString formatCalendarDate(QDate date, std::u16string_view skeleton) {
    if (!date.isValid()) return {};
    // Per locale and skeleton, on a formatter in UTC: noon UTC of the date is that date in it.
    thread_local std::map<std::pair<std::string, std::u16string>, std::unique_ptr<icu::SimpleDateFormat>> formats;
    const std::string locale = userLocale().name().toStdString();
    // operator[] inserts an empty slot on first use; when building fails the null stays and is
    // retried on the next call.
    std::unique_ptr<icu::SimpleDateFormat>& format = formats[{locale, std::u16string(skeleton)}];
    if (!format) {
        const icu::Locale icuLocale(locale.c_str());
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        const std::unique_ptr<icu::TimeZone> utc(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
        format =
            DateFormats::make(generator.get(), icuLocale,
                              icu::UnicodeString(skeleton.data(), static_cast<int32_t>(skeleton.size())), utc.get());
        if (!format) return {};
    }
    const QDateTime noon(date, QTime(12, 0), Qt::UTC);
    icu::UnicodeString text;
    format->format(static_cast<UDate>(noon.toMSecsSinceEpoch()), text);
    return fromUnicode(text);
}

QLocale userLocale() {
    QLocale locale;
    // The C locale has no real language or name, so US English stands in for both the numbers and
    // the locale name ICU receives.
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // Clearing the option forces group separators, e.g. 12345 as "12,345" in US English.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

QString localeNumber(double x, int decimals) {
    return userLocale().toString(x, 'f', decimals);
}

QString roundedText(double x) {
    const double rounded = std::round(x);  // halves away from zero
    // Infinity and NaN come out as QString::number spells them.
    if (!std::isfinite(rounded)) return QString::number(rounded);
    // Beyond 2^63 no whole number differs from the double's own digits; clamp rather than overflow.
    constexpr double kLimit = 9.2233720368547748e18;
    const int64_t whole = rounded >= kLimit    ? std::numeric_limits<int64_t>::max()
                          : rounded <= -kLimit ? std::numeric_limits<int64_t>::min()
                                               : static_cast<int64_t>(rounded);
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, whole);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QString formatTokens(std::optional<int64_t> tokens) {
    if (!tokens) return kDash;
    const int64_t n = *tokens;
    // Under 1,000, negatives included, the exact count without grouping, e.g. 999 as "999".
    if (n < 1'000) {
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, n);
        return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
    }
    // Each coarser form takes over exactly where the finer one would round up to "10.0K", "1000K" or "10.0M".
    const double value = static_cast<double>(n);
    // The worked boundaries: 9,949 gives "9.9K" and 9,950 gives "10K"; 999,499 gives "999K" and
    // 999,500 gives "1.0M"; 9,949,999 gives "9.9M" and 9,950,000 gives "10M".
    if (n < 9'950) return localeNumber(value / 1e3, 1) + u'K';
    if (n < 999'500) return localeNumber(value / 1e3, 0) + u'K';
    if (n < 9'950'000) return localeNumber(value / 1e6, 1) + u'M';
    return localeNumber(value / 1e6, 0) + u'M';
}

QString formatInteger(int64_t value) {
    return userLocale().toString(static_cast<qlonglong>(value));
}

QString formatUSD(std::optional<double> dollars) {
    if (!dollars) return kDash;
    // Amounts of 100 or more in either sign drop the cents: 99.5 gives "$99.50", 1234.4 gives
    // "$1,234".
    return u'$' + localeNumber(*dollars, std::fabs(*dollars) >= 100 ? 0 : 2);
}

QString formatPercent(std::optional<double> fraction) {
    if (!fraction) return kDash;
    // The fraction is shown as a whole percent, e.g. 0.42 as "42%".
    return localeNumber(*fraction * 100, 0) + u'%';
}

QString countNoun(int64_t count, QStringView one, QStringView many) {
    return (Plural::singular(count) ? one : many).toString();
}

// The number is grouped per locale and joined to its noun by one space.
QString formatCount(int64_t count, QStringView one, QStringView many) {
    return formatInteger(count) + u' ' + countNoun(count, one, many);
}

QString formatMinutes(double minutes) {
    if (minutes < 60) return roundedText(minutes) + QStringLiteral(" min");
    if (minutes < 2'880) return localeNumber(minutes / 60, 1) + QStringLiteral(" h");
    return roundedText(minutes / 1'440) + QStringLiteral(" days");
}

QString formatDay(int64_t micros) {
    return formatDate(micros, false);
}

QString formatDateTime(int64_t micros) {
    return formatDate(micros, true);
}

QString formatDayWithYear(int64_t micros) {
    return formatDate(micros, false, true);
}

QString formatDateTimeWithYear(int64_t micros) {
    return formatDate(micros, true, true);
}

}  // namespace plovik

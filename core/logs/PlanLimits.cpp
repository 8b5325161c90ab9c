#include "core/logs/PlanLimits.h"

#include "core/common/Errors.h"
#include "core/common/Saturating.h"
#include "core/logs/LineReader.h"

#include <unicode/brkiter.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace plovik {

int64_t LimitHitSummary::total() const {
    return satSum({fiveHour, weekly, other});
}

}  // namespace plovik

namespace plovik::PlanLimits {
namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr int64_t kFiveHours = 18'000'000'000;
constexpr int64_t kOneDay = 86'400'000'000;
// The highest plan-limit reading that can be real, in percent.
constexpr double kMostPercent = 1000;

// A JSON number (or Boolean, as 1 or 0) as a double; an integer too long for 64 bits is read as written.
std::optional<double> numberValue(JsonRef value) {
    switch (value.kind()) {
        case JsonKind::Bool:
            return value.node()->boolean ? 1.0 : 0.0;
        case JsonKind::Int:
            return static_cast<double>(value.node()->integer);
        case JsonKind::Double:
            return value.node()->number;
        case JsonKind::BigInt: {
            const std::string_view text = value.node()->text;
            double number = 0;
            const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (ec == std::errc::result_out_of_range)
                return text.starts_with('-') ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity();
            if (ec != std::errc()) return std::nullopt;
            return number;
        }
        default:
            return std::nullopt;
    }
}

// A share of a limit in percent: a number from 0 to 1,000. A reading taken just as a stop comes can pass 100,
// and it is the peak of that day; a negative reading, 1e400 or one past ten times the limit is no reading, as if
// the status line had not written it. -0 is read as 0, which shows no minus sign.
std::optional<double> percentValue(JsonRef value) {
    const std::optional<double> number = numberValue(value);
    if (!number || !(*number >= 0 && *number <= kMostPercent)) return std::nullopt;
    return *number == 0 ? 0.0 : *number;
}

// A double truncated toward zero, when it fits a signed 64-bit integer.
std::optional<int64_t> truncated(double value) {
    if (!(value >= -kTwoTo63 && value < kTwoTo63)) return std::nullopt;
    return static_cast<int64_t>(value);
}

// Seconds since 1970 (a JSON number) as an Instant, when its microseconds fit.
std::optional<Instant> instantFromSeconds(JsonRef value) {
    const std::optional<double> seconds = numberValue(value);
    if (!seconds) return std::nullopt;
    const std::optional<int64_t> micros = truncated(*seconds * 1'000'000.0);
    if (!micros) return std::nullopt;
    return Instant{*micros};
}

// ---- stops -------------------------------------------------------------------------------------------

// The texts of the message's content blocks joined by one space; empty unless content is a list of objects.
std::string messageText(JsonRef entry) {
    const JsonRef content = entry.object("message").get("content");
    if (!content.isArray()) return {};
    for (JsonRef block : content.children())
        if (!block.isObject()) return {};
    std::string text;
    bool first = true;
    for (JsonRef block : content.children()) {
        const std::optional<std::string_view> part = block.text("text");
        if (!part) continue;
        if (!first) text += ' ';
        text += *part;
        first = false;
    }
    return text;
}

// Whether the needle occurs in the text as whole characters (user-perceived), as a text comparison
// by characters finds it: "weekly" followed by a combining accent is not "weekly".
bool containsCharacters(const icu::UnicodeString& text, const icu::UnicodeString& needle, bool prefixOnly) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return false;
    characters->setText(text);
    int32_t at = text.indexOf(needle);
    while (at >= 0) {
        if (characters->isBoundary(at) && characters->isBoundary(at + needle.length())) return true;
        if (prefixOnly) return false;
        at = text.indexOf(needle, at + 1);
    }
    return false;
}

LimitHit::Kind kindFromType(std::string_view type) {
    if (type == "five_hour") return LimitHit::Kind::fiveHour;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(type);
    if (text.startsWith(u"seven_day") && containsCharacters(text, u"seven_day", true)) return LimitHit::Kind::weekly;
    return LimitHit::Kind::other;
}

LimitHit::Kind kindFromText(const std::string& message) {
    icu::UnicodeString lower = icu::UnicodeString::fromUTF8(message);
    lower.toLower(icu::Locale::getRoot());
    if (containsCharacters(lower, u"5-hour", false)) return LimitHit::Kind::fiveHour;
    if (containsCharacters(lower, u"weekly", false)) return LimitHit::Kind::weekly;
    return LimitHit::Kind::other;
}

// ---- reset text --------------------------------------------------------------------------------------

// Groups: 1 month name, 2 day of month, 3 hour, 4 minutes, 5 am/pm, 6 time-zone name.
constexpr std::string_view kResetPattern =
    R"(resets (?:[A-Z][a-z]{2}, )?(?:([A-Z][a-z]{2}) (\d{1,2})(?:,| at) )?(\d{1,2})(?::(\d{2}))? ?([ap]m|AM|PM) \(([^)]+)\))";
// Matching work limit (engine steps): a message crafted to backtrack gives no reset time instead of hanging.
constexpr int32_t kMatchStepLimit = 2000;
constexpr std::array<std::u16string_view, 12> kMonths = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                         u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
// Years searched for a month and day: 29 February can be eight years away (2096, then 2104).
constexpr int kSearchYears = 10;
// Days searched for a time of day; a daylight-saving change moves a time by hours, never by days.
constexpr int kSearchDays = 4;

const icu::RegexPattern* resetPattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kResetPattern), 0, parseError, status));
        if (U_FAILURE(status)) compiled.reset();
        return compiled;
    }();
    return pattern.get();
}

icu::RegexMatcher* resetMatcher() {
    thread_local const std::unique_ptr<icu::RegexMatcher> matcher = []() -> std::unique_ptr<icu::RegexMatcher> {
        const icu::RegexPattern* pattern = resetPattern();
        if (!pattern) return nullptr;
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> created(pattern->matcher(status));
        if (U_FAILURE(status)) return nullptr;
        created->setTimeLimit(kMatchStepLimit, status);
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return matcher.get();
}

// The groups of the first match; an unmatched group is absent.
std::optional<std::array<std::optional<icu::UnicodeString>, 7>> matchResetText(const icu::UnicodeString& text) {
    icu::RegexMatcher* matcher = resetMatcher();
    if (!matcher) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    matcher->reset(text);
    const bool found = matcher->find(status);
    std::array<std::optional<icu::UnicodeString>, 7> groups;
    if (found && U_SUCCESS(status)) {
        for (int32_t i = 1; i <= 6; ++i) {
            if (matcher->start(i, status) >= 0 && U_SUCCESS(status)) groups[i] = matcher->group(i, status);
        }
    }
    static const icu::UnicodeString kNoText;
    matcher->reset(kNoText);  // the matcher must not keep pointing at this call's text
    if (!found || U_FAILURE(status)) return std::nullopt;
    return groups;
}

// A group of one or two decimal digits; only ASCII digits are readable.
std::optional<int> asciiNumber(const std::optional<icu::UnicodeString>& group) {
    if (!group || group->isEmpty()) return std::nullopt;
    int value = 0;
    for (int32_t i = 0; i < group->length(); ++i) {
        const char16_t c = group->charAt(i);
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::unique_ptr<icu::TimeZone> zoneNamed(const icu::UnicodeString& name) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(name));
    if (!zone) return nullptr;
    icu::UnicodeString id;
    zone->getID(id);
    if (id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID)) return nullptr;
    return zone;
}

int64_t daysInMonth(int64_t year, int month) {
    return month == 12 ? daysFromCivil(year + 1, 1, 1) - daysFromCivil(year, 12, 1)
                       : daysFromCivil(year, month + 1, 1) - daysFromCivil(year, month, 1);
}

// Finds the first moment after `after` whose local wall time in the calendar's zone is a given time of day.
class WallClockSearch {
public:
    WallClockSearch(std::unique_ptr<icu::TimeZone> zone, Instant after) : m_after(after) {
        UErrorCode status = U_ZERO_ERROR;
        m_calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
        if (U_FAILURE(status)) {
            m_calendar.reset();
            return;
        }
        // Dates are counted with the proleptic Gregorian rules of daysFromCivil, also before 1582.
        m_calendar->setGregorianChange(-std::numeric_limits<double>::max(), status);
        m_calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        // Start a day early: a local date computed from a rounded millisecond value is never too late.
        const int64_t startMillis = satSub(after.micros / 1000 - (after.micros % 1000 < 0 ? 1 : 0), 86'400'000);
        m_calendar->setTime(static_cast<UDate>(startMillis), status);
        const int32_t year = m_calendar->get(UCAL_EXTENDED_YEAR, status);
        const int32_t month = m_calendar->get(UCAL_MONTH, status);
        const int32_t day = m_calendar->get(UCAL_DATE, status);
        if (U_FAILURE(status)) {
            m_calendar.reset();
            return;
        }
        m_startDay = daysFromCivil(year, month + 1, day);
        m_startYear = year;
    }

    std::optional<Instant> atTimeOfDay(int hour, int minute) {
        if (!m_calendar) return std::nullopt;
        for (int k = 0; k <= kSearchDays; ++k) {
            const CivilDate date = civilFromDays(m_startDay + k);
            if (auto found = on(date.year, date.month, date.day, hour, minute)) return found;
        }
        return std::nullopt;
    }

    std::optional<Instant> onDate(int month, int day, int hour, int minute) {
        if (!m_calendar || day < 1 || day > 31) return std::nullopt;
        for (int64_t year = m_startYear; year <= m_startYear + kSearchYears; ++year) {
            if (day > daysInMonth(year, month)) continue;
            if (auto found = on(year, month, day, hour, minute)) return found;
        }
        return std::nullopt;
    }

private:
    // The wall time on that date after `after`: its first occurrence, or its second when a clock set back
    // repeats it and the first has passed.
    std::optional<Instant> on(int64_t year, int month, int day, int hour, int minute) {
        for (UCalendarWallTimeOption repeated : {UCAL_WALLTIME_FIRST, UCAL_WALLTIME_LAST}) {
            const std::optional<Instant> moment = wallTime(year, month, day, hour, minute, repeated);
            if (moment && moment->micros > m_after.micros) return moment;
        }
        return std::nullopt;
    }

    std::optional<Instant> wallTime(int64_t year, int month, int day, int hour, int minute,
                                    UCalendarWallTimeOption repeated) {
        if (year < std::numeric_limits<int32_t>::min() || year > std::numeric_limits<int32_t>::max())
            return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        m_calendar->setRepeatedWallTimeOption(repeated);
        m_calendar->clear();
        m_calendar->set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(year));
        m_calendar->set(UCAL_MONTH, month - 1);
        m_calendar->set(UCAL_DATE, day);
        m_calendar->set(UCAL_HOUR_OF_DAY, hour);
        m_calendar->set(UCAL_MINUTE, minute);
        m_calendar->set(UCAL_SECOND, 0);
        m_calendar->set(UCAL_MILLISECOND, 0);
        const UDate millis = m_calendar->getTime(status);
        if (U_FAILURE(status)) return std::nullopt;
        const std::optional<int64_t> micros = truncated(std::round(millis * 1000.0));
        if (!micros) return std::nullopt;
        return Instant{*micros};
    }

    Instant m_after;
    std::unique_ptr<icu::GregorianCalendar> m_calendar;
    int64_t m_startDay = 0;
    int64_t m_startYear = 0;
};

}  // namespace

std::optional<Instant> parseResetText(std::string_view text, Instant t) {
    const auto groups = matchResetText(icu::UnicodeString::fromUTF8(text));
    if (!groups) return std::nullopt;
    std::unique_ptr<icu::TimeZone> zone = zoneNamed(*(*groups)[6]);
    if (!zone) return std::nullopt;
    const std::optional<int> hour = asciiNumber((*groups)[3]);
    if (!hour) return std::nullopt;
    const int minute = asciiNumber((*groups)[4]).value_or(0);
    icu::UnicodeString marker = *(*groups)[5];
    const int hour24 = *hour % 12 + (marker.toLower(icu::Locale::getRoot()) == u"pm" ? 12 : 0);
    if (minute > 59) return std::nullopt;  // no wall clock shows it

    std::optional<int> month;
    std::optional<int> day;
    if ((*groups)[1]) {
        day = asciiNumber((*groups)[2]);
        if (day) {
            const auto known = std::find(kMonths.begin(), kMonths.end(),
                                         std::u16string_view((*groups)[1]->getBuffer(), (*groups)[1]->length()));
            if (known == kMonths.end()) return std::nullopt;
            month = static_cast<int>(known - kMonths.begin()) + 1;
        }
    }

    WallClockSearch search(std::move(zone), t);
    return month ? search.onDate(*month, *day, hour24, minute) : search.atTimeOfDay(hour24, minute);
}

std::optional<LimitHit> limitHit(JsonRef entry, Instant t) {
    if (!entry.isObject() || entry.children().size() == 0) return std::nullopt;
    if (entry.text("apiError") != std::string_view("usage_limit_reached") &&
        entry.text("error") != std::string_view("rate_limit"))
        return std::nullopt;

    const JsonRef params = entry.object("apiErrorParams");
    const JsonRef info = params.children().size() > 0 ? params.object("rate_limit_info") : JsonRef();
    std::optional<LimitHit::Kind> kind;
    if (const std::optional<std::string_view> type = info.text("rateLimitType")) kind = kindFromType(*type);

    const std::string message = messageText(entry);
    if (!kind) kind = kindFromText(message);

    std::optional<Instant> resetsAt;
    if (info.children().size() > 0) resetsAt = instantFromSeconds(info.get("resetsAt"));
    if (!resetsAt) resetsAt = parseResetText(message, t);
    return LimitHit{t, *kind, resetsAt};
}

namespace {

template <class Chats>
std::vector<LimitHit> distinctHitsOf(const Chats& chats) {
    std::vector<LimitHit> all;
    for (const ChatLog& chat : chats) all.insert(all.end(), chat.limitHits.begin(), chat.limitHits.end());
    std::stable_sort(all.begin(), all.end(), [](const LimitHit& a, const LimitHit& b) { return a.t < b.t; });

    std::map<LimitHit::Kind, Instant> coveredUntil;
    std::vector<LimitHit> kept;
    for (const LimitHit& hit : all) {
        const auto covered = coveredUntil.find(hit.kind);
        if (covered != coveredUntil.end() && hit.t < covered->second) continue;
        kept.push_back(hit);
        Instant until = hit.t;
        if (hit.resetsAt)
            until = std::max(*hit.resetsAt, hit.t);
        else
            until.micros = satAdd(hit.t.micros, hit.kind == LimitHit::Kind::fiveHour ? kFiveHours : kOneDay);
        coveredUntil[hit.kind] = until;
    }
    return kept;
}

}  // namespace

std::vector<LimitHit> distinctHits(const std::vector<ChatLog>& chats) {
    return distinctHitsOf(chats);
}

std::vector<LimitHit> distinctHits(const ChatList& chats) {
    return distinctHitsOf(chats);
}

LimitHitSummary hitSummary(const std::vector<LimitHit>& hits, std::optional<Instant> from, std::optional<Instant> to) {
    LimitHitSummary result;
    for (const LimitHit& hit : hits) {
        if ((from && hit.t < *from) || (to && !(hit.t < *to))) continue;
        int64_t& count = hit.kind == LimitHit::Kind::fiveHour ? result.fiveHour
                         : hit.kind == LimitHit::Kind::weekly ? result.weekly
                                                              : result.other;
        count = satAdd(count, 1);
        result.last = hit;
    }
    return result;
}

// ---- readings ----------------------------------------------------------------------------------------

std::optional<LimitSample> sampleFromJson(JsonRef line) {
    if (!line.isObject() || line.children().size() == 0) return std::nullopt;
    const std::optional<Instant> t = instantFromSeconds(line.get("t"));
    if (!t) return std::nullopt;
    LimitSample sample{*t, std::nullopt, percentValue(line.get("five_hour")), percentValue(line.get("seven_day")),
                       std::nullopt};
    if (!sample.fiveHour && !sample.sevenDay) return std::nullopt;
    if (const std::optional<std::string_view> session = line.text("session")) sample.session = std::string(*session);
    const JsonRef ctx = line.get("ctx");
    if (ctx.is(JsonKind::Int))
        sample.context = ctx.node()->integer;
    else if (const std::optional<double> number = numberValue(ctx))
        sample.context = truncated(*number);  // a context too large for 64 bits is left out
    return sample;
}

std::optional<LimitSample> parseSample(std::string_view line) {
    JsonDecoder decoder;
    return sampleFromJson(decoder.decode(line));
}

std::vector<LimitSample> readSamples(const std::filesystem::path& file) {
    return readSamples(file, LineReader::kDefaultChunkSize);
}

std::vector<LimitSample> readSamples(const std::filesystem::path& file, int64_t chunkSize) {
    std::vector<LimitSample> samples;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return samples;
    JsonDecoder decoder;
    try {
        LineReader(file, chunkSize).forEachLine([&](std::string_view line) {
            if (std::optional<LimitSample> sample = sampleFromJson(decoder.decodePadded(line)))
                samples.push_back(std::move(*sample));
        });
    } catch (const Error&) {
        // A file that vanishes or cannot be read part way keeps the readings gathered so far.
    }
    std::stable_sort(samples.begin(), samples.end(),
                     [](const LimitSample& a, const LimitSample& b) { return a.t < b.t; });
    return samples;
}

std::optional<PlanLimitSummary> summary(const std::vector<LimitSample>& samples, const TimeWindow& window) {
    std::optional<PlanLimitSummary> result;
    for (const LimitSample& sample : samples) {
        if (!window.contains(sample.t)) continue;
        if (!result) result.emplace();
        result->latest = sample;
        if (sample.fiveHour)
            result->peakFiveHour =
                result->peakFiveHour ? std::max(*result->peakFiveHour, *sample.fiveHour) : *sample.fiveHour;
        if (sample.sevenDay)
            result->peakSevenDay =
                result->peakSevenDay ? std::max(*result->peakSevenDay, *sample.sevenDay) : *sample.sevenDay;
        result->samples = satAdd(result->samples, 1);
    }
    return result;
}

std::vector<std::pair<int64_t, double>> weeklyPeaksByDay(const std::vector<LimitSample>& samples, FixedOffset offset) {
    std::map<int64_t, double> peaks;
    for (const LimitSample& sample : samples) {
        if (!sample.sevenDay) continue;
        auto [it, added] = peaks.try_emplace(sample.t.day(offset), 0.0);
        it->second = std::max(it->second, *sample.sevenDay);
    }
    return {peaks.begin(), peaks.end()};
}

}  // namespace plovik::PlanLimits

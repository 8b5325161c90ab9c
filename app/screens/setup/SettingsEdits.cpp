/*
 * Plain conversion and checking functions behind the price and findings editors, holding no state.
 * Each takes a table or settings value by copy and returns a new one, or turns a value into text
 * and back. Prices go out through priceText and come in through parsePrice and acceptedNumber,
 * checked against a PriceRange; refusalText words a refused entry. The web-search number is shown
 * per 1,000 searches and stored per search. Thresholds are described by thresholdLook, whose
 * bounds and step drive stepped, and are read and written through thresholdValue and
 * withThreshold.
 */
#include "app/screens/setup/SettingsEdits.h"

#include "app/look/Formatters.h"
#include "app/models/FindingRanges.h"

#include <algorithm>
#include <cmath>

namespace plovik::SettingsEdits {

namespace {

// Closer than this to a step counts as on it: the stored shares are results of binary arithmetic.
constexpr double kOnStep = 1e-9;
// The fixed-point decimals priceText formats with before it trims trailing zeros.
constexpr int kPriceDecimals = 3;
// The web-search field shows the price of this many searches.
constexpr double kSearchesShown = 1000;

// Rounds to hundredths, with halves going away from zero as std::round does: 0.30000000000000004
// gives 0.3.
double twoDecimals(double x) {
    return std::round(x * 100) / 100;
}

}  // namespace

const std::array<PriceColumn, 5>& priceColumns() {
    using Rate = PriceTable::Rate;
    // Built once, on the first call; the returned reference stays valid for the program's life.
    static const std::array<PriceColumn, 5> columns{{{QStringLiteral("Input"), &Rate::input},
                                                     {QStringLiteral("Output"), &Rate::output},
                                                     {QStringLiteral("Re-read"), &Rate::cacheRead},
                                                     {QStringLiteral("Save 5 min"), &Rate::cacheWrite5m},
                                                     {QStringLiteral("Save 1 h"), &Rate::cacheWrite1h}}};
    return columns;
}

QString priceText(double value) {
    const QLocale locale = userLocale();
    QString text = locale.toString(value, 'f', kPriceDecimals);
    const QString point = locale.decimalPoint();
    // Trimming stops at the decimal point, so "10.000" becomes "10." and then "10", keeping the
    // whole number's own zeros.
    if (text.contains(point)) {
        while (text.endsWith(locale.zeroDigit())) text.chop(locale.zeroDigit().size());
        if (text.endsWith(point)) text.chop(point.size());
    }
    // A tiny negative price rounds to a signed zero.
    if (text == locale.negativeSign() + locale.zeroDigit()) return locale.zeroDigit();
    return text;
}

std::optional<double> parsePrice(const QString& text) {
    bool ok = false;
    // Surrounding spaces are dropped first; the user's locale decides which decimal point and
    // grouping the text may use.
    const double value = userLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

PriceRange rateRange() {
    // The default PriceRange: a price from 0 to kMaxRate, worded per million tokens.
    return {};
}

PriceRange tableNumberRange(TableNumber number) {
    // The web-search field shows the price of 1,000 searches, so its ceiling is scaled the same
    // way; the two multipliers share one ceiling and have no unit.
    if (number == TableNumber::webSearch) return {PriceTable::kMaxWebSearchUSD * kSearchesShown, false, false};
    return {PriceTable::kMaxMultiplier, true, false};
}

std::optional<double> acceptedNumber(const QString& text, const PriceRange& range) {
    const std::optional<double> value = parsePrice(text);
    // Both bounds are inclusive: with a ceiling of 10,000, "10000" is taken, while "10000.5" and
    // "-1" are refused.
    if (!value || *value < 0 || *value > range.ceiling) return std::nullopt;
    return value;
}

QString refusalText(const QString& where, const QString& typed, const PriceRange& range) {
    // Longer trimmed text keeps its first 19 characters plus an ellipsis, so the quoted part is at
    // most 20 characters.
    constexpr qsizetype kTypedShown = 20;
    const QString what = range.multiplier ? QStringLiteral("multiplier") : QStringLiteral("price");
    QString span = what + QStringLiteral(" from 0 to ") + priceText(range.ceiling);
    if (range.perMillionTokens) span += QStringLiteral(" (US$ per million tokens)");
    const QString shown = typed.trimmed();
    // Text that is empty after trimming gets a prompt instead of an empty quotation.
    if (shown.isEmpty()) return where + QStringLiteral(": type a ") + span + u'.';
    const QString cut = shown.size() > kTypedShown ? shown.left(kTypedShown - 1) + QStringLiteral("\u2026") : shown;
    return where + QStringLiteral(": \u201c") + cut + QStringLiteral("\u201d isn't a ") + span + u'.';
}

PriceTable withRate(PriceTable table, size_t entry, double PriceTable::Rate::*field, double value) {
    // The member pointer picks the column; an entry position past the end leaves the copy as it
    // was.
    if (entry < table.entries.size()) table.entries[entry].rate.*field = value;
    return table;
}

QString tableNumberLabel(TableNumber number) {
    switch (number) {
        case TableNumber::fastMultiplier:
            return QStringLiteral("Fast mode \u00d7");
        case TableNumber::usGeoMultiplier:
            return QStringLiteral("US-only \u00d7");
        case TableNumber::webSearch:
            break;
    }
    // webSearch breaks out of the switch to this return, which also serves any value outside the
    // three listed.
    return QStringLiteral("Web search, $ per 1,000");
}

double tableNumberShown(const PriceTable& table, TableNumber number) {
    switch (number) {
        case TableNumber::fastMultiplier:
            return table.fastMultiplier;
        case TableNumber::usGeoMultiplier:
            return table.usGeoMultiplier;
        case TableNumber::webSearch:
            break;
    }
    // The table stores the price per search, so a stored 0.01 shows as 10.
    return table.webSearchUSD * kSearchesShown;
}

PriceTable withTableNumber(PriceTable table, TableNumber number, double typed) {
    switch (number) {
        case TableNumber::fastMultiplier:
            table.fastMultiplier = typed;
            break;
        case TableNumber::usGeoMultiplier:
            table.usGeoMultiplier = typed;
            break;
        case TableNumber::webSearch:
            // The inverse of tableNumberShown: typing 10 stores 0.01 per search.
            table.webSearchUSD = typed / kSearchesShown;
            break;
    }
    return table;
}

bool pricesChecked(const PriceTable& table) {
    // Compares every field with the built-in table, so edits typed back to the built-in numbers
    // count as checked again.
    return table == PriceTable::standard();
}

QString pricesStatus(bool checked) {
    if (!checked) return QStringLiteral("Edited: these prices aren't checked against Claude Code's own cost records.");
    // The stamp comes from the built-in table itself, so it belongs to the same numbers
    // pricesChecked compares against.
    return QStringLiteral("Checked: these prices match Claude Code's own cost records (as of ") +
           QString::fromStdString(PriceTable::standard().asOf) + QStringLiteral(").");
}

QString moneyStatus(Plan plan, const std::optional<PlanMoney>& money) {
    const QString title = QString::fromUtf8(titleWithFee(plan));
    if (!money) return title;
    const QString month = title + QStringLiteral(" \u00b7 a month \u2248 ") + formatUSD(money->monthlyAPIUSD) +
                          QStringLiteral(" API-equivalent, ");
    // An average basis is named as such; any other basis is described by its count of readings.
    if (money->basis.kind == PlanMoney::Basis::Kind::average)
        return month + QStringLiteral("your average month (not enough limit readings yet)");
    return month + QStringLiteral("measured from ") +
           formatCount(money->basis.readings, u"limit reading", u"limit readings");
}

ThresholdLook thresholdLook(Threshold threshold) {
    // Copies the finding range's lower bound, upper bound and step, which stepped uses to walk the
    // values.
    const auto look = [](const char* code, const char* title, const char* detail, bool share, FindingRange range) {
        return ThresholdLook{QString::fromUtf8(code), QString::fromUtf8(title), QString::fromUtf8(detail),
                             share, range.lower, range.upper, range.step};
    };
    switch (threshold) {
        case Threshold::redLineOverrun:
            return look("F2", "Red-line overrun", "A chat counts once it goes on this many replies past the red line.",
                        false, FindingRanges::repliesAfterRedLine);
        case Threshold::runaway:
            return look("F3", "Runaway chat",
                        "A chat counts past this many replies, or when it runs over more than one day.", false,
                        FindingRanges::runawayReplies);
        case Threshold::heavierStart:
            return look("F4", "Heavier start",
                        "A project counts when its chats start this much bigger than in the period before.", true,
                        FindingRanges::heavyStartRise);
        case Threshold::toolOutput:
            return look("F5", "Mostly tool output",
                        "A chat counts when command output, file reads and add-ons are more than this share of it.",
                        true, FindingRanges::noisyShare);
        case Threshold::trend:
            break;
    }
    // trend breaks out of the switch to this return, as does any value outside the five listed.
    return look("F6", "Trend", "$ per typed message has to move this much against the period before to count.", true,
                FindingRanges::trendChange);
}

double thresholdValue(const FindingSettings& settings, Threshold threshold) {
    switch (threshold) {
        case Threshold::redLineOverrun:
            // Reply counts are widened to double, so stepping and text handle them on the same
            // path as the shares.
            return static_cast<double>(settings.repliesAfterRedLine);
        case Threshold::runaway:
            return static_cast<double>(settings.runawayReplies);
        case Threshold::heavierStart:
            return settings.heavyStartRise;
        case Threshold::toolOutput:
            return settings.noisyShare;
        case Threshold::trend:
            break;
    }
    return settings.trendChange;
}

FindingSettings withThreshold(FindingSettings settings, Threshold threshold, double value) {
    switch (threshold) {
        case Threshold::redLineOverrun:
            // A stepped or typed value is rounded with halves going away from zero: 2.5 replies
            // becomes 3.
            settings.repliesAfterRedLine = std::llround(value);
            break;
        case Threshold::runaway:
            settings.runawayReplies = std::llround(value);
            break;
        case Threshold::heavierStart:
            settings.heavyStartRise = value;
            break;
        case Threshold::toolOutput:
            settings.noisyShare = value;
            break;
        case Threshold::trend:
            settings.trendChange = value;
            break;
    }
    return settings;
}

QString percentText(double share) {
    return roundedText(share * 100) + QLatin1Char('%');
}

QString thresholdText(const FindingSettings& settings, Threshold threshold) {
    const double value = thresholdValue(settings, threshold);
    // The look's share flag picks between a percentage and a count of replies.
    if (thresholdLook(threshold).share) return percentText(value);
    // Rounded again, so a count held as a double shows as a whole number; countNoun picks "reply"
    // or "replies" from that number.
    const int64_t replies = std::llround(value);
    return QString::number(replies) + u' ' + countNoun(replies, u"reply", u"replies");
}

std::optional<double> stepped(Threshold threshold, double value, int direction) {
    const ThresholdLook look = thresholdLook(threshold);
    if (!std::isfinite(value)) return std::nullopt;
    // The value's position in steps above the lower bound, possibly fractional.
    const double steps = (value - look.lower) / look.step;
    double next = 0;
    if (direction > 0) {
        // A value within kOnStep of the upper bound counts as at it, so a value a rounding error
        // below upper returns none.
        if (value >= look.upper - kOnStep) return std::nullopt;
        // With lower 0 and step 0.05, a stored 0.15 gives 2.9999999999999996 steps; adding kOnStep
        // before the floor lands on 3, so the next value is 0.2 and not 0.15 again. An off-step
        // 0.17 gives 3.4 steps and also moves up to 0.2.
        next = look.lower + (std::floor(steps + kOnStep) + 1) * look.step;
    } else {
        if (value <= look.lower + kOnStep) return std::nullopt;
        // Mirrors the upward case: from 0.15, the ceiling of 2.9999999999999996 minus kOnStep is
        // 3, giving 0.1; from 0.17, the ceiling of 3.4 is 4, giving 0.15.
        next = look.lower + (std::ceil(steps - kOnStep) - 1) * look.step;
    }
    // A value stored outside the range comes back to its nearer bound.
    next = std::clamp(next, look.lower, look.upper);
    // Counts come back as whole replies, and shares are rounded to hundredths through twoDecimals.
    return look.share ? twoDecimals(next) : std::round(next);
}

bool resetEnabled(const FindingSettings& settings) {
    // A default-constructed FindingSettings holds the defaults, so any field that differs from it
    // enables the reset.
    return settings != FindingSettings{};
}

}  // namespace plovik::SettingsEdits

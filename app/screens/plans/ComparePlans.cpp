/*
 * Turns a PlanComparison column and a table row into the text and colour of one cell, and names,
 * captions and colours the sheet's other parts. It also maps the "Before that" picker and the date
 * field onto the plan history to store. cell() dispatches each row to a helper, and a cell without
 * text stands for an unknown measure. The history functions keep no state: the caller passes the
 * current Instant in, so the same inputs always give the same history.
 */
#include "app/screens/plans/ComparePlans.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/models/Money.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace plovik::ComparePlans {
namespace {

// The dash fills cells that do not apply to the pay-per-use column, and kAbout marks a figure that
// is estimated rather than seen.
const QString kDash = QStringLiteral("\u2014");
const QString kAbout = QStringLiteral("\u2248 ");

// The pay-per-use column never gets a share, and a missing share is unknown. A share of 0.85 is
// written from roundedText(85) plus "%" in amber. Exactly 0.8 stays primary, exactly 1.0 is amber,
// and only values above 1 are red.
Cell shareCell(const PlanComparison::Column& column, std::optional<double> share) {
    if (column.plan == Plan::api) return {kDash, Palette::textTertiary};
    if (!share) return {std::nullopt, Palette::textTertiary};
    const QColor colour = *share > 1 ? Palette::accentRed : *share > 0.8 ? Palette::accentAmber : Palette::textPrimary;
    return {QString(roundedText(*share * 100) + u'%'), colour};
}

Cell stopsCell(const PlanComparison::Column& column) {
    // An unknown count wins over the pay-per-use "Never": the comparison left it open on purpose.
    if (!column.stops) return {std::nullopt, Palette::textTertiary};
    if (column.plan == Plan::api) return {QStringLiteral("Never"), Palette::textSecondary};
    const int64_t n = *column.stops;
    // Three stops read "3×" and zero reads "None". A replayed count that was not seen in the logs
    // gets the "≈ " prefix, so it reads "≈ 3×".
    QString text = n == 0 ? QStringLiteral("None") : QString(QString::number(n) + u'\u00D7');
    if (!column.stopsSeen) text.prepend(kAbout);
    // The colour goes by count: four or more is red, one to three is amber, and none is primary.
    const QColor colour = n >= 4 ? Palette::accentRed : n >= 1 ? Palette::accentAmber : Palette::textPrimary;
    return {text, colour};
}

Cell valueCell(const PlanComparison::Column& column) {
    if (column.plan == Plan::api) return {kDash, Palette::textTertiary};
    if (!column.value) return {std::nullopt, Palette::textTertiary};
    // printf's rounding (halves to even), as the figure has always been written.
    char digits[64];
    // "%.0f" writes the whole number only, so a value of 12.4 reads "12× its price".
    std::snprintf(digits, sizeof digits, "%.0f", *column.value);
    return {QString(QString::fromLatin1(digits) + QStringLiteral("\u00D7 its price")), Palette::textPrimary};
}

}  // namespace

QString emptyText(bool logsRead) {
    return logsRead ? QStringLiteral(
                          "Plovik needs some priced use in the last 90 days to compare plans, and your logs have none.")
                    : QStringLiteral(
                          "Plovik needs some priced use in the last 90 days to compare plans. Scan your logs first.");
}

QString planTitle(Plan plan) {
    const std::string_view text = title(plan);
    // The length is passed explicitly because a string_view need not end in a null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

RowLabel rowLabel(Row row) {
    switch (row) {
        case Row::price:
            return {QStringLiteral("Price a month"), std::nullopt};
        case Row::monthShare:
            return {QStringLiteral("A month's use"), QStringLiteral("Your average month against what the plan allows")};
        case Row::busiestWeek:
            return {QStringLiteral("Busiest week"), QStringLiteral("Your heaviest 7 days against the weekly limit")};
        case Row::stops:
            return {QStringLiteral("Times stopped"),
                    QStringLiteral("By a limit in 90 days: seen in your logs for your plan, replayed for the others")};
        case Row::costPerMessage:
            return {QStringLiteral("Each message you type"),
                    QStringLiteral("Price a month \u00F7 messages you type a month")};
        case Row::value:
            // Row::value breaks out of the switch to the return below, so every path returns a
            // label.
            break;
    }
    return {QStringLiteral("Value"), QStringLiteral("Your use at API prices \u00F7 the price")};
}

Cell cell(Row row, const PlanComparison::Column& column) {
    switch (row) {
        case Row::price: {
            // llround gives whole dollars, so 19.6 shows from formatInteger(20). The API cost is
            // an estimate from use and gets the "≈ " prefix.
            const QString dollars = u'$' + formatInteger(std::llround(column.monthlyCost));
            return {column.plan == Plan::api ? QString(kAbout + dollars) : dollars, Palette::textPrimary};
        }
        case Row::monthShare:
            return shareCell(column, column.monthShare);
        case Row::busiestWeek:
            return shareCell(column, column.busiestWeekShare);
        case Row::stops:
            return stopsCell(column);
        case Row::costPerMessage:
            if (!column.costPerMessage) return {std::nullopt, Palette::textTertiary};
            return {Money::dollarText(*column.costPerMessage), Palette::textPrimary};
        case Row::value:
            break;
    }
    return valueCell(column);
}

Caption caption(Plan column, Plan current) {
    // The plan looked at is checked first, so its column says "Your plan" even when it is the API
    // column.
    if (column == current) return {QStringLiteral("Your plan"), Palette::accentMint};
    if (column == Plan::api) return {QStringLiteral("Pay per use"), Palette::textTertiary};
    return {QStringLiteral(" "), Palette::textTertiary};
}

Plan openingPlan(Plan stored) {
    return stored == Plan::api ? Plan::pro : stored;
}

std::optional<QString> planNote(Plan current, Plan stored) {
    // No note is given when the stored plan is the API one, because the sheet then opens on Pro as
    // openingPlan chooses.
    if (current == stored || stored == Plan::api) return std::nullopt;
    return QString(QStringLiteral("Looking at ") + planTitle(current) + QStringLiteral("; Settings says ") +
                   planTitle(stored) + u'.');
}

std::vector<std::optional<Plan>> previousOptions(Plan current) {
    // "Same plan" always comes first. For Pro the list is none, Max 5×, Max 20×.
    std::vector<std::optional<Plan>> options = {std::nullopt};
    for (const Plan plan : kSubscriptionPlans)
        if (plan != current) options.emplace_back(plan);
    return options;
}

QString previousTitle(std::optional<Plan> previous) {
    return previous ? planTitle(*previous) : QStringLiteral("Same plan");
}

std::optional<Plan> previousShown(const std::optional<PlanHistory>& matching) {
    return matching ? matching->previous : std::nullopt;
}

std::optional<PlanHistory> choosePrevious(Plan current, std::optional<Plan> previous,
                                          const std::optional<PlanHistory>& matching, Instant now) {
    if (!previous) return std::nullopt;
    const std::optional<int64_t> kept = matching ? matching->changedMicros : std::nullopt;
    // Picking another previous plan keeps the moment already recorded, so the date field does not
    // jump. Without a recorded moment, the change is dated now.
    return PlanHistory{current, previous, kept.value_or(now.micros)};
}

bool showsChangeDate(const std::optional<PlanHistory>& matching) {
    return matching && matching->previous;
}

Instant changeMoment(const PlanHistory& history, Instant now) {
    return history.changedMicros ? Instant{*history.changedMicros} : now;
}

PlanHistory chooseChangeDate(const PlanHistory& history, QDate date, Instant now) {
    const int64_t from = changeMoment(history, now).micros;
    // Whole milliseconds go through the calendar; the microseconds under them ride along unchanged.
    const int64_t millis = from >= 0 ? from / 1000 : -((-from + 999) / 1000);
    const int64_t under = from - millis * 1000;
    const QTime timeOfDay = QDateTime::fromMSecsSinceEpoch(millis).time();
    // QDateTime(date, time) reads the date in local time, which is why the time of day is taken
    // from the same local conversion.
    const int64_t moved = QDateTime(date, timeOfDay).toMSecsSinceEpoch() * 1000 + under;
    PlanHistory chosen = history;
    // A date chosen in the future is clamped to now, so a stored change never lies ahead.
    chosen.changedMicros = std::min(moved, now.micros);
    return chosen;
}

QColor verdictColour(PlanComparison::Verdict::Kind kind) {
    using Kind = PlanComparison::Verdict::Kind;
    switch (kind) {
        case Kind::upgrade:
            return Palette::accentAmber;
        case Kind::downgrade:
        case Kind::api:
            return Palette::accentMint;
        case Kind::stay:
            return Palette::accentGreen;
        case Kind::unknown:
            break;
    }
    return Palette::textSecondary;
}

QString confidenceText(const std::string& confidence) {
    return QStringLiteral("Confidence: ") + QString::fromStdString(confidence);
}

QColor confidenceTint(const std::string& confidence) {
    // Only the exact string "low" is amber. Any other value, an empty one included, is green.
    return confidence == "low" ? Palette::accentAmber : Palette::accentGreen;
}

QString comparisonKey(Plan current, int64_t numbersVersion, const std::optional<PlanHistory>& history) {
    // The history is encoded in full, so any field it encodes changes the key. "none" stands for
    // no history at all.
    const QString described = history ? QString::fromStdString(encodePlanHistory(*history)) : QStringLiteral("none");
    // A new numbers version alone is enough to give a new key, so fresh numbers always call for a
    // fresh comparison.
    return QString::fromLatin1(toRaw(current)) + u' ' + QString::number(numbersVersion) + u' ' + described;
}

}  // namespace plovik::ComparePlans

#pragma once

#include "core/analysis/Plan.h"
#include "core/analysis/PlanComparison.h"
#include "core/common/Instant.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// What the compare-plans sheet shows, as plain functions of the comparison, the stored plan and its history: the
// table's cells and captions, the plan note, the "Before that" choices, the verdict's colours and the key that says
// when the comparison is due again.
namespace plovik::ComparePlans {

// Why there is no comparison: before any use is read from the logs they want scanning; once it is, none of it is
// both priced and from the last 90 days.
QString emptyText(bool logsRead);
inline const QString kUnknownReason =
    QStringLiteral("Plovik hasn't seen this limit stop you yet, so it can't estimate it.");

// The plans the pickers offer, in order: never the pay-per-use one.
inline constexpr std::array<Plan, 3> kSubscriptionPlans = {Plan::pro, Plan::max5, Plan::max20};

// The title of a plan as every part of the sheet names it: "Pro", "Max 5×", "Max 20×", "API".
QString planTitle(Plan plan);

// The table's rows, top to bottom.
enum class Row { price, monthShare, busiestWeek, stops, costPerMessage, value };
inline constexpr std::array<Row, 6> kRows = {Row::price, Row::monthShare,     Row::busiestWeek,
                                             Row::stops, Row::costPerMessage, Row::value};

struct RowLabel {
    QString label;
    std::optional<QString> subLabel;
};
RowLabel rowLabel(Row row);

// One cell of the table: a text in its colour, or no text for a measure that cannot be told (shown as UNKNOWN with
// kUnknownReason).
struct Cell {
    std::optional<QString> text;
    QColor colour;
    bool operator==(const Cell&) const = default;
};
Cell cell(Row row, const PlanComparison::Column& column);

// The caption under a column's title: "Your plan" in mint for the comparison's own plan, "Pay per use" for the
// API column, else a single space so that every header keeps two lines.
struct Caption {
    QString text;
    QColor colour;
    bool operator==(const Caption&) const = default;
};
Caption caption(Plan column, Plan current);

// The plan the sheet opens on: the stored one, or Pro when the stored plan is the pay-per-use one.
Plan openingPlan(Plan stored);
// "Looking at Pro; Settings says Max 5×." when the plan looked at is not the stored one; nothing when they agree
// or the stored plan is the pay-per-use one.
std::optional<QString> planNote(Plan current, Plan stored);

// The "Before that" options for `current`, in order: none ("Same plan"), then the other subscription plans.
std::vector<std::optional<Plan>> previousOptions(Plan current);
// "Same plan" for none, else the plan's title.
QString previousTitle(std::optional<Plan> previous);
// The option shown: the previous plan of the history recorded for `current`, if any.
std::optional<Plan> previousShown(const std::optional<PlanHistory>& matching);
// The history after choosing `previous`: none for "Same plan" (whatever plan the stored one was for), else the
// change from `previous` to `current`, at the matching history's moment or, without one, now.
std::optional<PlanHistory> choosePrevious(Plan current, std::optional<Plan> previous,
                                          const std::optional<PlanHistory>& matching, Instant now);
// Whether the "until" date shows: only for a matching history with a previous plan.
bool showsChangeDate(const std::optional<PlanHistory>& matching);
// The moment the date field starts from: the history's change, or now without one.
Instant changeMoment(const PlanHistory& history, Instant now);
// The history with its change moved to `date` in the local time zone: the time of day of the moment it had (or of
// now) is kept, since the field shows no time, and a moment after now becomes now.
PlanHistory chooseChangeDate(const PlanHistory& history, QDate date, Instant now);

// The verdict card's colour.
QColor verdictColour(PlanComparison::Verdict::Kind kind);
// The confidence badge's text and tint: amber for exactly "low", green otherwise.
QString confidenceText(const std::string& confidence);
QColor confidenceTint(const std::string& confidence);

// What the comparison shown was computed from: the plan looked at, the model's numbers version and the stored
// history (every different history, none included, gives a different key). Another key means another comparison.
QString comparisonKey(Plan current, int64_t numbersVersion, const std::optional<PlanHistory>& history);

}  // namespace plovik::ComparePlans

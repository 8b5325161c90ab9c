#pragma once

#include "core/analysis/Plan.h"
#include "core/analysis/PriceTable.h"
#include "core/findings/Finding.h"

#include <QString>

#include <array>
#include <optional>

// What the money and findings cards edit, as plain functions: the price table's numbers, how a price is shown and
// read back, and whether the table is the checked one; the thresholds of findings F2 to F6, their texts, stepping
// them within their ranges, and whether there is anything to reset.
namespace plovik {

// One column of the price grid: its label, which is also its identity, and the rate it edits (US$ per million
// tokens).
struct PriceColumn {
    QString label;
    double PriceTable::Rate::*field;
};

// What one field of the editor takes: a number from 0 to the ceiling, which is a price or a multiplier.
struct PriceRange {
    double ceiling = PriceTable::kMaxRate;
    bool multiplier = false;
    bool perMillionTokens = true;  // the unit said after the range
};

// The three numbers that apply to the whole table.
enum class TableNumber { fastMultiplier, usGeoMultiplier, webSearch };
inline constexpr std::array kAllTableNumbers{TableNumber::fastMultiplier, TableNumber::usGeoMultiplier,
                                             TableNumber::webSearch};

enum class Threshold { redLineOverrun, runaway, heavierStart, toolOutput, trend };
inline constexpr std::array kAllThresholds{Threshold::redLineOverrun, Threshold::runaway, Threshold::heavierStart,
                                           Threshold::toolOutput, Threshold::trend};

struct ThresholdLook {
    QString code;
    QString title;
    QString detail;
    bool share = false;  // a share shown as a percentage; else a number of replies
    double lower = 0;
    double upper = 0;
    double step = 0;
};

namespace SettingsEdits {

// The five rates of an entry, in the grid's order: "Input", "Output", "Re-read", "Save 5 min", "Save 1 h".
const std::array<PriceColumn, 5>& priceColumns();

// A price in the user's locale with its grouping and between 0 and 3 decimals: 4 gives "4", 0.0125 "0.013",
// 1234.5 "1,234.5"; a value that rounds to zero is "0", never "-0".
QString priceText(double value);
// Typed text read back in the user's locale; none for text that is not a number, and for infinities and NaN, which
// the saved table could not hold.
std::optional<double> parsePrice(const QString& text);

PriceRange rateRange();
PriceRange tableNumberRange(TableNumber number);
// The typed text as a number the field takes; none for what parsePrice refuses and for numbers out of the range.
std::optional<double> acceptedNumber(const QString& text, const PriceRange& range);
// The word said when the field named `where` refuses `typed`: what was typed (cut short when long) and what it takes,
// "Opus 5.5 · Input: "-1" isn't a price from 0 to 10,000 (US$ per million tokens)."
QString refusalText(const QString& where, const QString& typed, const PriceRange& range);

// The table with one rate of the entry at `entry` (by position) replaced; unchanged for a position past the end.
PriceTable withRate(PriceTable table, size_t entry, double PriceTable::Rate::*field, double value);
QString tableNumberLabel(TableNumber number);
// What the field of a table-wide number shows: the web search's price per 1,000 searches, the multipliers as
// they are.
double tableNumberShown(const PriceTable& table, TableNumber number);
// The table with the number replaced by the one typed into its field (the web search's divided by 1,000).
PriceTable withTableNumber(PriceTable table, TableNumber number, double typed);

// The table is the built-in one in every field: what Claude Code's own cost records were checked against.
bool pricesChecked(const PriceTable& table);
QString pricesStatus(bool checked);

// The money row's status: the plan's title alone without plan money, else what a month of it is worth and how that
// was measured.
QString moneyStatus(Plan plan, const std::optional<PlanMoney>& money);

ThresholdLook thresholdLook(Threshold threshold);
double thresholdValue(const FindingSettings& settings, Threshold threshold);
// The settings with the one field replaced (a number of replies is rounded to a whole one).
FindingSettings withThreshold(FindingSettings settings, Threshold threshold, double value);

// A share as whole percents, halves away from zero: 0.15000000000000002 gives "15%".
QString percentText(double share);
// "300 replies" (no grouping), or the percent text.
QString thresholdText(const FindingSettings& settings, Threshold threshold);

// The next value on the row's steps above (direction 1) or below (-1) the value, within the range; none at or past
// the bound. A value off the steps, or outside the range, moves to the nearest step in that direction. Shares are
// rounded to two decimals, so that steps never drift off the values the findings compare against.
std::optional<double> stepped(Threshold threshold, double value, int direction);

// "Reset to defaults" has something to do: any of the ten fields differs from its default, shown or not.
bool resetEnabled(const FindingSettings& settings);

}  // namespace SettingsEdits

}  // namespace plovik

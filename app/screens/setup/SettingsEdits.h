#pragma once

#include "core/analysis/Plan.h"
#include "core/findings/Finding.h"

#include <QString>

#include <array>
#include <optional>

// What the findings card edits, as plain functions: the thresholds of findings F2 to F6, their texts, stepping them
// within their ranges, and whether there is anything to reset.
namespace plovik {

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

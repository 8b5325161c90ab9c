#pragma once

#include "app/models/Money.h"
#include "core/analysis/BackgroundUse.h"
#include "core/analysis/PeriodSummary.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

// How a period's API-equivalent dollars split into the parts of the "Where it went" bar, its legend and the line of
// background use below it, as plain values: the panel only draws them.
namespace plovik::WhereItWent {

// One bar segment and legend row; the name is also its identity among the parts.
struct Part {
    QString name;
    double usd = 0;  // API-equivalent dollars
    QColor tint;
};

struct LegendRow {
    QString name;
    QColor tint;
    QString amount;  // in the plan's dollars
    QString share;   // of the total, in whole percents
    QString amountHelp = {};  // why the amount reads "—" on a plan without a rate; empty otherwise
};

// The line of Claude Code's background spending, counted apart from the chats.
struct BackgroundLine {
    QString amount;
    QString explanation;
};

inline constexpr double kMinPartUSD = 0.0001;       // a part shows only above this
inline constexpr double kMinTotalUSD = 0.0001;      // the total never goes below it
inline constexpr double kMinBackgroundUSD = 0.005;  // the background line shows from this
inline constexpr double kBarHeight = 22;
inline constexpr double kSegmentGap = 2;
inline constexpr double kMinSegmentWidth = 2;
inline constexpr double kBarRadius = 6;

// The parts above kMinPartUSD, in their fixed order. Re-saves with a known cause are taken out of the re-save
// amount; what remains is the saving of new parts of the chat.
std::vector<Part> parts(const PeriodSummary& summary);
// The five cost amounts added, but at least kMinTotalUSD: the denominator of every share and of the bar.
double total(const PeriodSummary& summary);
std::vector<LegendRow> legend(const std::vector<Part>& parts, double total, const Money& money);
// The width of each part's segment in a bar `barWidth` wide, in the parts' order; never under kMinSegmentWidth.
std::vector<double> segmentWidths(const std::vector<Part>& parts, double total, double barWidth);
// Nothing below kMinBackgroundUSD.
std::optional<BackgroundLine> backgroundLine(const BackgroundUse& background, const Money& money);

QString emptyText();
QString backgroundHelp();

}  // namespace plovik::WhereItWent

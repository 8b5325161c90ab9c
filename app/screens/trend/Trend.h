#pragma once

#include "app/charts/ChartSpec.h"
#include "app/models/Marker.h"
#include "app/models/Money.h"
#include "core/analysis/Analysis.h"
#include "core/common/RawValues.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

class Preferences;

// The Trend screen as plain values: what each measure makes of a period, the chart's bars and marker rules, the
// period table's cells and the layout by width. The widgets only draw these.
namespace Trend {

enum class Measure { perMessage, usd, redLine, comebacks };

inline constexpr RawTable<Measure, 4> kMeasureRaw = {{
    {Measure::perMessage, "$ per message"},
    {Measure::usd, "$"},
    {Measure::redLine, "Red-line %"},
    {Measure::comebacks, "Comebacks $"},
}};
inline constexpr auto kAllMeasures = valuesOf(kMeasureRaw);
inline std::string_view toRaw(Measure measure) {
    return rawOf(kMeasureRaw, measure);
}

// The stored choices; a stored text that names no case reads as the default (week, "$ per message").
Analysis::Grouping storedGrouping(const Preferences& preferences);
void storeGrouping(Preferences& preferences, Analysis::Grouping grouping);
Measure storedMeasure(const Preferences& preferences);
void storeMeasure(Preferences& preferences, Measure measure);
// "Day", "Week", "Month".
QString groupingTitle(Analysis::Grouping grouping);

// API-equivalent dollars as this user's dollars: unchanged on the API plan, times the rate otherwise, nothing
// without a rate.
std::optional<double> converted(double dollars, const Money& money);
// A period's value of the measure; nothing where the measure has no value (no typed message, no main reply, or
// money without a rate).
std::optional<double> value(const PeriodSummary& summary, Measure measure, const Money& money);
QColor barColour(Measure measure);
// The y axis's text for a value of the measure: dollars, or a whole percent rounded half away from zero.
QString yLabel(Measure measure, double value);

struct TrendPoint {
    Instant start;      // the period's first midnight, in the analysis' offset
    Instant end;        // the next period's
    std::string label;  // the period's own "yyyy-mm-dd" ("yyyy-mm" for months)
    double value = 0;
};

// One point per bucket with a value, oldest first.
std::vector<TrendPoint> points(const std::vector<Analysis::Bucket>& buckets, Measure measure, const Money& money);
// What stands in the chart's place without points: why a money measure has none on a plan without a rate
// (Money::noRateText), else that there is nothing yet.
QString nothingText(Measure measure, const Money& money);
// The markers dated from the first point to a year past the last (kMarkerReachSeconds), in the order given; none
// without points.
std::vector<Marker> visibleMarkers(const std::vector<Marker>& markers, const std::vector<TrendPoint>& points);

// The calendar day a bucket's label names (the first of the month for "yyyy-mm"); invalid for another text.
// Labels rather than start instants name the days: a bucket starts at midnight in the offset the numbers were
// built in, which in a zone with daylight saving lies on the previous day for half the year.
QDate dayOf(const std::string& label);
// The table's first column: "Mon, Jul 6", "Week of Jul 6", "July 2026" (in the locale's order).
QString periodLabel(const std::string& label, Analysis::Grouping grouping);
// A date mark of the chart: the day and month, or for months the month and two-digit year.
QString xLabel(const std::string& label, Analysis::Grouping grouping);

// Bars of the measure's colour, one per point and a period wide, with dashed yellow rules for the visible markers
// (markerRules: one per marker while there are few, a dozen groups beyond that; a marker after the last bar widens
// the time axis, by a year at most), by date. The automatic marker, when given, has a rule of its own beside them,
// so that the user's list is read where it is rather than copied and sorted on each drawing. x is seconds since 1970.
charts::ChartSpec spec(const std::vector<TrendPoint>& points, const std::vector<Marker>& markers, Measure measure,
                       Analysis::Grouping grouping, const std::optional<Marker>& automatic = std::nullopt);

// The period table.
struct Column {
    QString title;
    int minimumWidth = 0;
};
inline constexpr int kColumnCount = 9;
const std::array<Column, kColumnCount>& columns();

struct TableRow {
    std::array<QString, kColumnCount> cells;
    QColor redLineColour;
    QColor comebacksColour;
};
// One row per bucket, newest first.
std::vector<TableRow> tableRows(const std::vector<Analysis::Bucket>& buckets, Analysis::Grouping grouping,
                                const Money& money);
// "By week".
QString tableTitle(Analysis::Grouping grouping);

// The longest label a chip shows, in user-perceived characters.
inline constexpr size_t kChipLabelCharacters = 40;
// A marker chip's text: "Trimmed CLAUDE.md · Jul 10", the label on one line and cut (shownMarkerLabel).
QString chipText(const Marker& marker);
// The user's markers get chips in the model's order, this many at most: more would never fit the one row.
inline constexpr size_t kMaxChips = 24;
// What follows the chips when some markers have none shown: "and 1,234 more".
QString moreText(size_t count);
// How many chips of these widths, `spacing` apart from each other and from the count, fit `width` with, when some
// of the `total` markers are left without a shown chip, the count of the rest (`moreWidth` of that number) after
// them. The most that fit, the count included; none when not even the first fits beside it.
size_t chipsThatFit(const std::vector<int>& widths, size_t total, int width, int spacing,
                    const std::function<int(size_t)>& moreWidth);

inline constexpr int kWideFrom = 1480;
struct Layout {
    bool wide = false;  // the table and the breaks side by side
    int chartHeight = 220;
    bool operator==(const Layout&) const = default;
};
// The layout at a page `width`. From kWideFrom on the chart is taller, and the table and the breaks share the lower
// row when half of it, `halfRow` wide, holds either at its least width, `cardNeeds`: a table squeezed narrower would
// hide columns. Otherwise they stand one under the other.
Layout layoutFor(int width, int halfRow, int cardNeeds);

}  // namespace Trend
}  // namespace plovik

#pragma once

#include "app/charts/ChartSpec.h"
#include "core/analysis/Analysis.h"
#include "core/analysis/StartingWeight.h"

#include <QColor>
#include <QDate>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the Starting-weight screen shows, as plain values: the month of a row, the headline over the month rows, the
// month chart and the rows of the by-project table. The screen's widgets only draw them.
namespace plovik::StartingWeightScreen {

inline constexpr int kSideBySideWidth = 1300;
inline constexpr int kByProjectWidth = 520;
inline constexpr int kStackedChartHeight = 200;
inline constexpr int kMinChartHeight = 200;
inline constexpr int kMaxChartHeight = 480;  // a long history's table would stretch the chart to thousands of pixels

// The first day of a month key's month ("2026-03": 1 March 2026; "2026": January 2026). The key's integers are read
// in order, the first as the year and the second, when there is one, as the month; a key that names no date gives
// `today`. Read from the text, never through a time zone.
QDate monthDate(const std::string& key, QDate today);
// The month in the user's locale, abbreviated month and year: "Mar 2026".
QString monthText(const std::string& key, QDate today);
// The chart's mark of a month: "Mar 26".
QString monthAxisText(QDate month);
// A token axis's mark: formatTokens of a whole value, nothing for another.
QString tokenMark(double value);

struct Headline {
    QString number;   // the latest main month's median
    QString caption;  // "main chats, Mar 2026"
    std::optional<QString> change;
    QColor changeColour;
};
// The newest month of main chats against the one before it with main chats.
Headline headline(const std::vector<StartingWeight>& monthRows, QDate today);

// The month chart: a green bar for main chats and a purple one for helper agents per month with a median, side by
// side in one slot per calendar month.
charts::ChartSpec monthChart(const std::vector<StartingWeight>& monthRows, QDate today);

// One line of the by-project table.
struct ProjectRow {
    std::string project;  // the raw key, "" for rows without one; the line's tooltip
    QString name;         // the display name on the project's newest line only
    QString month;
    QString chats;
    QString median;
    QString change;  // against the project's previous month with main chats, or "–"
    QColor changeColour;
    bool operator==(const ProjectRow&) const = default;
};
// The main-chat rows of each project, newest first; projects by their newest month, newest first, then by name.
std::vector<ProjectRow> projectRows(const std::vector<StartingWeight>& rowsByProject, QDate today);

// Everything the screen shows of one analysis, worked out at once off the GUI thread. The starts point into the
// analysis, which the numbers hold for them.
struct Numbers {
    std::shared_ptr<const Analysis> analysis;
    std::vector<StartingWeight> monthRows;
    Headline headline;
    charts::ChartSpec chart;
    std::vector<ProjectRow> table;
    std::vector<Analysis::StartPair> starts;  // the newest start of each project, newest first
    // The instruction files and memory of each project of `starts`, by project key.
    std::map<std::string, std::map<std::string, std::vector<Analysis::FileSize>>> histories;
};
Numbers numbers(std::shared_ptr<const Analysis> analysis, QDate today);

}  // namespace plovik::StartingWeightScreen

#pragma once

#include "app/charts/ChartSpec.h"
#include "core/analysis/Analysis.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What the What's-inside panel shows of one chat's start, as plain values: which chat, the slices of its bar and
// legend, the widths of the bar's pieces and the chart of its project's instruction files over time.
namespace plovik::WhatsInside {

inline constexpr double kPieceGap = 2;
inline constexpr double kMinPieceWidth = 2;
inline constexpr int kBarHeight = 14;
inline constexpr int kChartHeight = 160;

// The entry shown: the first start of `project`, else the first start; nothing when there is none.
std::optional<size_t> shownEntry(const std::vector<Analysis::StartPair>& starts,
                                 const std::optional<std::string>& project);

// How the panel offers the projects to choose from: nothing to choose below two, a segment each up to a handful,
// and past that a drop-down, since a row of hundreds of segments can be neither shown nor used.
enum class Picker { none, segments, dropDown };
inline constexpr size_t kMaxSegments = 5;
Picker pickerFor(size_t projects);

// The fill of a start part of that kind, and of the part no recorded start part explains.
QColor partColour(StartupLoad::Kind kind);
QColor restColour();
QString restLabel();

struct Slice {
    std::string id;  // raw kind + "|" + name; "rest" for the remainder
    QString label;
    int64_t tokens = 0;
    QColor colour;
    bool operator==(const Slice&) const = default;
};
// The parts of the load, largest first (equal ones in the load's order), then what the first reply's context holds
// beyond them, when it holds more.
std::vector<Slice> slices(const StartupLoad& load, int64_t firstContext);
// The tokens of all slices, at least 1: what shares and widths are taken of.
int64_t total(const std::vector<Slice>& slices);
// The width of each piece of a bar `barWidth` wide: at least 2 pixels, 2 pixels apart.
std::vector<double> pieceWidths(const std::vector<Slice>& slices, double barWidth);
// The share of the total in whole percents in the user's locale: "42%".
QString shareText(int64_t tokens, int64_t total);
// A piece's hover text: "System prompt: 12K".
QString pieceText(const Slice& slice);

struct Headline {
    QString number;   // the first reply's context
    QString caption;  // "first reply of the newest chat in shop, Jul 30 · 21K itemised"
};
Headline headline(const Analysis::StartPair& start);

struct Point {
    std::string id;  // name + "#" + index in its history
    QString file;    // the series: the last two components of the name
    double seconds = 0;
    int64_t tokens = 0;
    bool operator==(const Point&) const = default;
};
// One point per chat start that carried each instruction file or memory index, names in plain order.
std::vector<Point> points(const std::map<std::string, std::vector<Analysis::FileSize>>& history);
// Step lines with points, one series per file label (two paths with the same label share one), coloured from a
// fixed cycle; nothing to draw without points.
charts::ChartSpec chart(const std::vector<Point>& points);

}  // namespace plovik::WhatsInside

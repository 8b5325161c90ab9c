#pragma once

#include "app/charts/ChartMath.h"
#include "app/charts/ChartSpec.h"
#include "app/models/Money.h"
#include "core/analysis/ChatDetail.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The size of one chat reply by reply, as a chart description and texts: the timeline panel only draws them.
namespace plovik::Timeline {

// What the chart takes from a chat's replies, worked out once per chat off the GUI thread, so that drawing a chat of
// hundreds of thousands of replies costs what its pixels do: the sizes thinned to what `columns` pixel columns can
// show (each column's first, lowest, highest and last reply for the line, its highest for the area below it, so no
// peak is lost), the replies that compacted or
// switched model, the re-saves (none for the chat's start) as points coloured by cause, and every reply's x for
// the pointer.
struct Chart {
    charts::Series sizes;
    charts::Series area;  // the sizes' highest point in each column
    std::vector<double> compactions;
    std::vector<double> modelSwitches;
    std::vector<charts::Point> resaves;
    std::shared_ptr<const std::vector<double>> replies;
};
Chart chart(const std::vector<ReplyPoint>& points, int columns);

// The mint area and line of the sizes, the dashed red line with its annotation, compaction and model-switch rules,
// the re-saves and a rule at the hovered reply. Both axes cover every mark, so the red line is always in view.
charts::ChartSpec spec(const Chart& chart, int64_t redLine, std::optional<size_t> hover);

// "red line 150K": whole thousands, rounded down.
QString redLineText(int64_t redLine);

// The reply the chart reports under the pointer (-1 for none), when it is one of the `count` replies.
std::optional<size_t> hoveredReply(int index, size_t count);

// The bottom row while a reply is hovered.
struct ReadOut {
    QString reply;    // "Reply 1" for the first
    QString details;  // date · size · saved [· after gap] [· dollars]
    std::optional<QString> cause;
    QColor causeColour;
};
ReadOut readOut(const ReplyPoint& point, const Money& money);

// The bottom row while nothing is hovered.
struct LegendItem {
    QString symbol;
    QColor colour;
    QString label;
};
std::array<LegendItem, 4> legend();

inline constexpr int kChartHeight = 260;
inline constexpr int kBottomRowHeight = 16;

}  // namespace plovik::Timeline

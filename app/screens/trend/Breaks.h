#pragma once

#include "core/analysis/Analysis.h"

#include <QColor>
#include <QString>

#include <string_view>
#include <vector>

// The breaks panel as plain values: one row per break group, with its counts, its share of all re-saving and the
// bar of that share.
namespace plovik::Breaks {

inline constexpr double kBarWidth = 220;
inline constexpr double kBarHeight = 8;
inline constexpr double kMinBarWidth = 2;

struct Row {
    QString title;
    QString replies;
    QString resaved;  // share of the group's replies that re-saved more than half the chat; "—" without replies
    QString share;    // of all cache writes
    double barWidth = kMinBarWidth;
    QColor barColour;
};

// "5-30m" gives "5–30 min"; a name the panel does not know is shown as it is.
QString title(std::string_view name);
// The groups in their order. A reply whose break fits no group counts in the total only, so the shares may add up
// to less than 100 %.
std::vector<Row> rows(const Analysis::GapGroups& groups);

}  // namespace plovik::Breaks

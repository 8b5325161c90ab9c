/*
 * Turns the analysis' break groups into display rows. Each row gets a readable title for its raw
 * group name and its reply count. It also gets the share of its replies that re-saved more than
 * half the chat, and the group's share of all cache writes with a bar width and colour for that
 * share.
 */
#include "app/screens/trend/Breaks.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"

#include <algorithm>
#include <array>
#include <utility>

namespace plovik::Breaks {

namespace {

constexpr double kAmberOpacity = 0.6;

// Raw group names paired with their shown titles; a name missing here is shown as it is.
const std::array<std::pair<std::string_view, const char16_t*>, 6> kTitles = {{
    {"first", u"First reply"},
    {"<5m", u"Under 5 min"},
    {"5-30m", u"5\u201330 min"},
    {"30-60m", u"30\u201360 min"},
    {"1-2h", u"1\u20132 hours"},
    {">2h", u"Over 2 hours"},
}};

// Only the two longest groups are drawn in red; the rest are faded amber.
bool isLong(std::string_view name) {
    return name == "1-2h" || name == ">2h";
}

}  // namespace

QString title(std::string_view name) {
    for (const auto& [raw, shown] : kTitles)
        if (raw == name) return QString::fromUtf16(shown);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::vector<Row> rows(const Analysis::GapGroups& groups) {
    std::vector<Row> out;
    for (const Analysis::GapGroup& group : groups.groups) {
        // With no cache writes at all, every share is 0 rather than a division by zero, and each
        // bar falls back to kMinBarWidth.
        const double share = groups.totalCacheWrite < 1
                                 ? 0
                                 : static_cast<double>(group.cacheWrite) / static_cast<double>(groups.totalCacheWrite);
        Row row;
        row.title = title(group.name);
        row.replies = formatInteger(group.replies);
        row.resaved =
            group.replies < 1
                ? QStringLiteral("\u2014")
                : localeNumber(static_cast<double>(group.resavedOverHalf) / static_cast<double>(group.replies) * 100,
                               0) +
                      u'%';
        row.share = localeNumber(share * 100, 0) + u'%';
        // Width grows with the share: a 25 % share gives 0.25 × 220 = 55, and a tiny one still
        // shows 2 pixels.
        row.barWidth = std::max(kMinBarWidth, share * kBarWidth);
        row.barColour = isLong(group.name) ? Palette::accentRed : Palette::faded(Palette::accentAmber, kAmberOpacity);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace plovik::Breaks

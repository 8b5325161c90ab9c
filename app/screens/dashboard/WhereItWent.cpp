/*
 * Splits a period's API-equivalent dollar costs into the parts of the bar, the legend rows, the
 * segment widths and an optional background-use line. parts() breaks the re-save cost into expiry
 * re-saves, re-saves from other known causes and a remainder. It keeps the other cost fields as
 * they are and drops any part at or below kMinPartUSD. total() gives the denominator that legend()
 * and segmentWidths() both divide by. Legend amounts are in the plan's dollars, but shares come
 * from the API-equivalent amounts.
 */
#include "app/screens/dashboard/WhereItWent.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"

#include <algorithm>

namespace plovik::WhereItWent {

namespace {

double resaved(const PeriodSummary& summary, ResaveCause cause) {
    const auto found = summary.resaves.find(cause);
    // A cause absent from the map counts as zero dollars.
    return found == summary.resaves.end() ? 0 : found->second.usd;
}

}  // namespace

std::vector<Part> parts(const PeriodSummary& summary) {
    const CostBreakdown& usd = summary.usd;
    const double comebacks = resaved(summary, ResaveCause::expiry);
    double otherCauses = 0;
    for (ResaveCause cause : kAllResaveCauses)
        if (cause != ResaveCause::expiry) otherCauses += resaved(summary, cause);
    // If the known causes add up to more than reSave, the remainder is clamped to zero: for
    // example, 1.0 - 0.7 - 0.5 gives 0, not -0.2.
    const double newParts = std::max(0.0, usd.reSave - comebacks - otherCauses);

    const std::vector<Part> all = {
        {QStringLiteral("Re-reading the saved chat"), usd.reRead, Palette::faded(Palette::accentBlue, 0.6)},
        {QStringLiteral("Re-saving after a comeback"), comebacks, Palette::accentRed},
        {QStringLiteral("Re-saving, other causes"), otherCauses, Palette::accentAmber},
        {QStringLiteral("Saving new parts of the chat"), newParts, Palette::faded(Palette::accentAmber, 0.45)},
        {QStringLiteral("Fresh input"), usd.input, Palette::textSecondary},
        {QStringLiteral("Output (the AI's writing)"), usd.output, Palette::accentGreen},
        {QStringLiteral("Web searches"), usd.tools, Palette::textTertiary},
    };
    std::vector<Part> shown;
    std::copy_if(all.begin(), all.end(), std::back_inserter(shown),
                 [](const Part& part) { return part.usd > kMinPartUSD; });
    return shown;
}

double total(const PeriodSummary& summary) {
    // The floor keeps shares and widths from dividing by zero when the period costs nothing.
    return std::max(summary.usd.total(), kMinTotalUSD);
}

std::vector<LegendRow> legend(const std::vector<Part>& parts, double total, const Money& money) {
    std::vector<LegendRow> rows;
    rows.reserve(parts.size());
    for (const Part& part : parts)
        rows.push_back({part.name, part.tint, money.planDollarText(part.usd),
                        localeNumber(part.usd / total * 100, 0) + u'%', money.noRateText().value_or(QString())});
    return rows;
}

std::vector<double> segmentWidths(const std::vector<Part>& parts, double total, double barWidth) {
    // The room is the bar less one kSegmentGap per part: three parts in a 200 px bar leave 194 px
    // to share.
    const double room = barWidth - kSegmentGap * static_cast<double>(parts.size());
    std::vector<double> widths;
    widths.reserve(parts.size());
    // A segment worth 0.01 of a 1.0 total in 194 px would be 1.94 px and is raised to 2, so the
    // widths can add up to more than the room.
    for (const Part& part : parts) widths.push_back(std::max(kMinSegmentWidth, part.usd * room / total));
    return widths;
}

std::optional<BackgroundLine> backgroundLine(const BackgroundUse& background, const Money& money) {
    // Written as a negated >= so that a NaN amount also gives no line.
    if (!(background.usd >= kMinBackgroundUSD)) return std::nullopt;
    QString explanation = QStringLiteral("Chat titles and web-search summaries Claude Code ran on its own in ") +
                          QString::number(background.chats) + u' ' + countNoun(background.chats, u"chat", u"chats");
    // The web-search clause appears only when there was at least one search.
    if (background.webSearches >= 1)
        explanation +=
            QStringLiteral(", with ") + formatCount(background.webSearches, u"web search", u"web searches");
    explanation += QStringLiteral(". Not in the bar above.");
    return BackgroundLine{money.planDollarText(background.usd), explanation};
}

QString emptyText() {
    return QStringLiteral("Nothing to show for this period.");
}

QString backgroundHelp() {
    return QStringLiteral(
        "Found only in Claude Code's own cost records, never as a reply in the chat, so it is "
        "counted apart from the chats' $.");
}

}  // namespace plovik::WhereItWent

// F6: what each typed message cost in the period against the period before.

#include "core/analysis/Analysis.h"
#include "core/common/Plural.h"
#include "core/findings/FindingRules.h"

#include <fmt/format.h>

#include <cmath>

namespace plovik {

std::optional<Finding> findingTrend(const Analysis& analysis, const TimeWindow& period, const PreviousRange& previous,
                                    const FindingSettings& settings, const FindingStyle& style) {
    // Only the summaries' typed messages and dollars are needed.
    const MessageCost current = messageCost(analysis, period);
    const MessageCost before = messageCost(analysis, previous.window());
    const int64_t p = before.typedMessages;
    const int64_t c = current.typedMessages;
    // Both periods need typed messages: without them there is no per-message rate to compare.
    if (p <= 0 || c <= 0) return std::nullopt;
    const double previousRate = before.usd / static_cast<double>(p);
    // The negated test also turns away a NaN rate.
    if (!(previousRate > 0)) return std::nullopt;
    const double currentRate = current.usd / static_cast<double>(c);
    // For example, $0.50 a message before and $0.60 now gives a change of 0.2. It passes a
    // trendChange of 0.1 and is shown as "20".
    const double change = (currentRate - previousRate) / previousRate;
    if (std::fabs(change) < settings.trendChange) return std::nullopt;

    const std::string percent = wholeText(std::round(std::fabs(change) * 100));
    // The rate gap times this period's message count: (0.60 - 0.50) × 100 messages gives $10, the
    // difference from what the period would have cost at last period's rate.
    const std::string difference = style.usd(std::fabs((currentRate - previousRate) * static_cast<double>(c)));
    Finding finding;
    finding.kind = Finding::Kind::trend;
    // Only a rise is a problem. No change at all can reach here only when trendChange is 0 or
    // less, and it then takes the good branch.
    if (change > 0) {
        finding.tone = Finding::Tone::problem;
        finding.title = "Cost per message up " + percent + "%";
        finding.suggestion =
            "The other findings show where the extra went; start with the one that would have saved the most. At "
            "last period's rate this period would have cost " +
            difference + " less.";
    } else {
        finding.tone = Finding::Tone::good;
        finding.title = "Cost per message down " + percent + "%";
        finding.suggestion = "Keep it up: at last period's rate this period would have cost " + difference + " more.";
    }
    finding.detail = "Each message you typed cost " + style.usd(currentRate) + " on average, against " +
                     style.usd(previousRate) + " in the period before (" +
                     Plural::counted(c, "message", "messages") + ").";
    // Neither savingUSD nor costUSD is set, so a rising trend ranks at 0 and a falling one at -1,
    // and the action stays empty.
    return finding;
}

}  // namespace plovik

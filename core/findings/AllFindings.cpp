#include "core/findings/FindingRules.h"

namespace plovik {

std::vector<Finding> allFindings(const Analysis& analysis, const TimeWindow& period,
                                 const std::optional<PreviousRange>& previous, const FindingSettings& settings,
                                 const FindingStyle& style) {
    const RestartModel restart = restartModel(analysis, settings.defaultRestart);
    const std::vector<size_t> chats = mainChats(analysis);
    ChatTitles titles(analysis);
    std::vector<Finding> built;
    auto keep = [&built](std::optional<Finding> found) {
        if (found) built.push_back(std::move(*found));
    };
    keep(findingBigComeback(chats, restart, settings, style, analysis, period, &titles));
    keep(findingRedLineOverrun(chats, restart, settings, style, analysis, period, &titles));
    keep(findingRunaway(chats, restart, settings, style, analysis, period, &titles));
    if (previous) keep(findingHeavyStart(chats, *previous, settings, style, analysis, period));
    keep(findingNoisyContext(chats, settings, style, analysis, period, &titles));
    if (previous) keep(findingTrend(analysis, period, *previous, settings, style));
    return rankFindings(std::move(built));
}

}  // namespace plovik

#include "core/findings/FindingRules.h"

#include <array>

namespace plovik {

std::vector<Finding> allFindings(const Analysis& analysis, const TimeWindow& period,
                                 const std::optional<PreviousRange>& previous, const FindingSettings& settings,
                                 const FindingStyle& style, const Executor& executor) {
    const RestartModel restart = restartModel(analysis, settings.defaultRestart);
    const std::vector<size_t> chats = mainChats(analysis);
    using Builder = std::function<std::optional<Finding>(ChatTitles*)>;
    const std::array<Builder, 6> builders = {
        [&](ChatTitles* titles) {
            return findingBigComeback(chats, restart, settings, style, analysis, period, titles);
        },
        [&](ChatTitles* titles) {
            return findingRedLineOverrun(chats, restart, settings, style, analysis, period, titles);
        },
        [&](ChatTitles* titles) { return findingRunaway(chats, restart, settings, style, analysis, period, titles); },
        [&](ChatTitles*) -> std::optional<Finding> {
            if (!previous) return std::nullopt;
            return findingHeavyStart(chats, *previous, settings, style, analysis, period);
        },
        [&](ChatTitles* titles) { return findingNoisyContext(chats, settings, style, analysis, period, titles); },
        [&](ChatTitles*) -> std::optional<Finding> {
            if (!previous) return std::nullopt;
            return findingTrend(analysis, period, *previous, settings, style);
        },
    };
    // The builders of a long period each take tens of milliseconds over a million replies: with an executor they run
    // side by side, each with titles of its own (the titles are not shared between threads), and their findings are
    // kept in the builders' order as on one thread.
    std::array<std::optional<Finding>, builders.size()> found;
    if (executor) {
        runTasks(executor, builders.size(), [&](size_t i) {
            ChatTitles titles(analysis);
            found[i] = builders[i](&titles);
        });
    } else {
        ChatTitles titles(analysis);
        for (size_t i = 0; i < builders.size(); ++i) found[i] = builders[i](&titles);
    }
    std::vector<Finding> built;
    for (std::optional<Finding>& finding : found)
        if (finding) built.push_back(std::move(*finding));
    return rankFindings(std::move(built));
}

}  // namespace plovik

#pragma once

#include "core/analysis/PriceTable.h"
#include "core/common/Executor.h"
#include "core/common/Instant.h"
#include "core/common/PythonCompat.h"
#include "core/common/TimeWindow.h"
#include "core/findings/Finding.h"
#include "core/logs/ChatLog.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the finding builders share, and the builders themselves. A period is a TimeWindow: a reply belongs to it
// when start <= t < end, a missing bound not limiting. The builders are free functions over an Analysis, which
// they only read; findings sit above the analysis and the dependency runs one way.
namespace plovik {

class Analysis;

// The period before the one looked at, both ends known.
struct PreviousRange {
    Instant start;
    Instant end;

    TimeWindow window() const { return {start, end}; }
    bool operator==(const PreviousRange&) const = default;
};

// The chats the builders look at: indices into Analysis::chats() of the chats that are no helper and have
// replies, in the analysis's order.
std::vector<size_t> mainChats(const Analysis& analysis);

// How big a fresh chat of a project would start: the median context at the tenth reply of the project's main
// chats, else that of all projects, else the default.
class RestartModel {
public:
    RestartModel(std::map<std::string, int64_t, std::less<>> byProject, std::optional<int64_t> overall,
                 int64_t fallback)
        : m_byProject(std::move(byProject)), m_overall(overall), m_fallback(fallback) {}

    int64_t operator()(std::string_view project) const;

private:
    std::map<std::string, int64_t, std::less<>> m_byProject;
    std::optional<int64_t> m_overall;
    int64_t m_fallback;
};

// Looks at every chat of the analysis, whatever its time.
RestartModel restartModel(const Analysis& analysis, int64_t defaultRestart);

// Whether finding a, built at position i, ranks before finding b, built at position j: the larger rank key first,
// the earlier build position among equal keys.
bool findingRanksBefore(size_t i, const Finding& a, size_t j, const Finding& b);
// The findings in ranked order; `built` is in the order the builders ran.
std::vector<Finding> rankFindings(std::vector<Finding> built);

// The chat's title as the chat lists show it.
std::string chatLogTitle(const ChatLog& chat);

// The titles of an analysis's chats (chatLogTitle), each taken at most once: the builders of one period show many of
// the same chats. One per allFindings call; not for sharing between threads.
class ChatTitles {
public:
    explicit ChatTitles(const Analysis& analysis);
    // The title of chat `chat`, an index into Analysis::chats().
    const std::string& operator()(size_t chat);

private:
    const Analysis& m_analysis;
    std::vector<std::optional<std::string>> m_titles;
};
// The title of chat `chat` from `titles`, or taken afresh without them.
std::string titleOf(ChatTitles* titles, const Analysis& analysis, size_t chat);

// What a fresh chat costs to start: writing the hand-off note and saving the restart size once, at plain rates.
double freshStartCost(const PriceTable::Entry& entry, int64_t restart, int64_t handoffOutputTokens);

// What handing off at reply `at` of chat `chat` (an index into Analysis::chats()) would have saved on the replies
// from `at` up to `end` (exclusive; the chat's end when missing) that lie in `include`, less the fresh start.
// May be negative.
double handoffSaving(const Analysis& analysis, size_t chat, size_t at, std::optional<size_t> end, int64_t restart,
                     int64_t handoffOutputTokens, const TimeWindow& include);

// The typed messages and the dollars of a period exactly as its PeriodSummary counts them (`typedMessages` and
// `usd.total()`), without the rest of the summary.
struct MessageCost {
    int64_t typedMessages = 0;
    double usd = 0;
    bool operator==(const MessageCost&) const = default;
};
MessageCost messageCost(const Analysis& analysis, const TimeWindow& period);

// "59 min", "1 h 30 min", "2 days 2 h".
std::string gapText(double minutes);

// "Most of the growth: <part> in <project> (+<tokens>)."
std::string growthSentence(std::string_view project, const StartupLoad::Part& part, int64_t growth,
                           const FindingStyle& style);
// " · most from <key without its first 5 characters>", and for "Bash" ": " and the commands.
std::string mostFromText(std::string_view compositionKey, const std::vector<std::string>& commands);

// Figures in texts are written without the process locale.
using PythonCompat::fixedText;
using PythonCompat::wholeText;

// Sorts rows by `usd`, highest first, a missing amount counting as 0; equal amounts keep their order.
void sortEvidence(std::vector<Evidence>& rows);

// The builders. Each takes the main chats, the thresholds, the style through which every figure reaches its texts,
// the analysis and the period, and gives its finding or nothing when nothing crossed its threshold.

// F1: comebacks into big chats after the saved copy expired.
std::optional<Finding> findingBigComeback(const std::vector<size_t>& chats, const RestartModel& restart,
                                          const FindingSettings& settings, const FindingStyle& style,
                                          const Analysis& analysis, const TimeWindow& period,
                                          ChatTitles* titles = nullptr);
// F2: chats kept going past the red line.
std::optional<Finding> findingRedLineOverrun(const std::vector<size_t>& chats, const RestartModel& restart,
                                             const FindingSettings& settings, const FindingStyle& style,
                                             const Analysis& analysis, const TimeWindow& period,
                                             ChatTitles* titles = nullptr);
// F3: chats that ran over more than one day or past the reply limit.
std::optional<Finding> findingRunaway(const std::vector<size_t>& chats, const RestartModel& restart,
                                      const FindingSettings& settings, const FindingStyle& style,
                                      const Analysis& analysis, const TimeWindow& period,
                                      ChatTitles* titles = nullptr);
// F4: projects whose new chats start heavier than in the period before.
std::optional<Finding> findingHeavyStart(const std::vector<size_t>& chats, const PreviousRange& previous,
                                         const FindingSettings& settings, const FindingStyle& style,
                                         const Analysis& analysis, const TimeWindow& period);
// F5: chats that are mostly tool output and automatic add-ons.
std::optional<Finding> findingNoisyContext(const std::vector<size_t>& chats, const FindingSettings& settings,
                                           const FindingStyle& style, const Analysis& analysis,
                                           const TimeWindow& period, ChatTitles* titles = nullptr);
// The CLAUDE.md rule of F5 for the biggest tool (nothing when no chat tells) and the command rows.
std::string noisyContextRule(const std::optional<std::string>& tool, const std::vector<CommandUse>& rows);
// F6: the cost per typed message against the period before.
std::optional<Finding> findingTrend(const Analysis& analysis, const TimeWindow& period, const PreviousRange& previous,
                                    const FindingSettings& settings, const FindingStyle& style);

// The findings of a period, ranked: F1 to F6 over the main chats, F4 and F6 only when the period before is given.
// The builders run on `executor` when given (on this thread without one); the findings are the same either way.
std::vector<Finding> allFindings(const Analysis& analysis, const TimeWindow& period,
                                 const std::optional<PreviousRange>& previous, const FindingSettings& settings,
                                 const FindingStyle& style, const Executor& executor = {});

}  // namespace plovik

// F4: projects whose new chats start heavier than in the period before. Every reply re-reads the extra starting
// weight, so it is priced at the cache-read rate, and the part of the start that grew most says what to trim.

#include "core/analysis/Analysis.h"
#include "core/analysis/ChatSummary.h"
#include "core/common/Plural.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"
#include "core/findings/FindingRules.h"
#include "core/logs/StartupParts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <unordered_map>

namespace plovik {

namespace {

// A project's new chats in the period and in the period before, as indices into Analysis::chats().
struct ProjectStarts {
    std::vector<size_t> current;
    std::vector<size_t> earlier;
};

std::optional<int64_t> medianStart(const Analysis& analysis, const std::vector<size_t>& chats) {
    std::vector<int64_t> sizes;
    sizes.reserve(chats.size());
    for (const size_t c : chats) sizes.push_back(analysis.contexts(c).front());
    return PythonCompat::median(std::move(sizes));
}

// The chats' start loads that show at least one part, in order.
std::vector<StartupLoad> shownLoads(const ChatList& all, const std::vector<size_t>& chats) {
    std::vector<StartupLoad> loads;
    for (const size_t c : chats)
        if (!all[c].startup.isEmpty()) loads.push_back(all[c].startup);
    return loads;
}

// The cache-read dollars of `extra` tokens re-read by every reply of the chats in the period, at the tier of each
// reply's own context and without the fast-mode or US-only factors.
double extraCost(const Analysis& analysis, const std::vector<size_t>& chats, int64_t extra, const TimeWindow& period) {
    const double tokens = static_cast<double>(extra);
    double cost = 0;
    for (const size_t c : chats) {
        const std::span<const Instant> times = analysis.times(c);
        const std::span<const int64_t> contexts = analysis.contexts(c);
        const auto [begin, end] = analysis.replyRange(c, period);
        const bool inRange = analysis.inTimeOrder(c);  // then every reply of the range is in the period
        for (size_t i = begin; i < end; ++i) {
            if (!inRange && !period.contains(times[i])) continue;
            const PriceTable::Entry* entry = analysis.priceEntry(c, i);
            if (!entry) continue;
            double rate = entry->rate.cacheRead;
            if (entry->tierAbove && entry->aboveMultiplier && contexts[i] > *entry->tierAbove)
                rate = rate * *entry->aboveMultiplier;
            cost += tokens * rate / 1'000'000.0;
        }
    }
    return cost;
}

struct GrowthRecord {
    std::string_view project;
    StartupLoad::Growth growth;
};

std::string actionFor(const StartupLoad::Part& part, const std::string& names) {
    switch (part.kind) {
    case StartupLoad::Kind::mcpTools:
    case StartupLoad::Kind::mcpInstructions:
    case StartupLoad::Kind::deferredTools:
        return "Switch off unused MCP servers in " + names;
    case StartupLoad::Kind::skills:
    case StartupLoad::Kind::agents:
        return "Switch off unused skills and agents in " + names;
    case StartupLoad::Kind::instructionFile:
    case StartupLoad::Kind::memoryIndex:
        return "Trim " + part.label();
    case StartupLoad::Kind::systemPrompt:
    case StartupLoad::Kind::builtInTools:
    case StartupLoad::Kind::session:
        break;
    }
    return "Trim CLAUDE.md and memory in " + names;
}

}  // namespace

std::optional<Finding> findingHeavyStart(const std::vector<size_t>& chats, const PreviousRange& previous,
                                         const FindingSettings& settings, const FindingStyle& style,
                                         const Analysis& analysis, const TimeWindow& period) {
    const ChatList& all = analysis.chats();
    const TimeWindow before = previous.window();
    // A chat belongs to the period of its first reply overall, even when it goes on past it.
    std::unordered_map<std::string_view, ProjectStarts> projects;
    for (const size_t c : chats) {
        const ChatLog& chat = all[c];
        const Instant first = analysis.firstReplyTime(c);
        if (period.contains(first))
            projects[chat.project].current.push_back(c);
        else if (before.contains(first))
            projects[chat.project].earlier.push_back(c);
    }

    std::vector<std::string_view> keys;
    const auto minChats = static_cast<size_t>(settings.heavyStartMinChatsInUse());
    for (const auto& [project, starts] : projects)
        if (starts.current.size() >= minChats && starts.earlier.size() >= minChats) keys.push_back(project);
    std::sort(keys.begin(), keys.end(),
              [](std::string_view a, std::string_view b) { return Text::compareCanonical(a, b) < 0; });

    std::vector<Evidence> rows;
    std::string names;
    double total = 0;
    std::optional<GrowthRecord> biggest;
    for (const std::string_view project : keys) {
        const ProjectStarts& starts = projects.at(project);
        const std::optional<int64_t> b = medianStart(analysis, starts.earlier);
        const std::optional<int64_t> n = medianStart(analysis, starts.current);
        if (!b || !n || *b <= 0) continue;
        const int64_t extra = satSub(*n, *b);
        const double rise = static_cast<double>(extra) / static_cast<double>(*b);
        if (!(rise > settings.heavyStartRise)) continue;

        const double cost = extraCost(analysis, starts.current, extra, period);
        std::string detail = "starts at " + style.tokens(*n) + ", was " + style.tokens(*b) + " (+" +
                             wholeText(std::round(rise * 100)) + "%) \u00B7 " +
                             Plural::counted(static_cast<int64_t>(starts.current.size()), "chat", "chats") + " \u00B7 extra " + style.usd(cost);
        if (auto growth = StartupLoad::largestGrowth(shownLoads(all, starts.earlier), shownLoads(all, starts.current))) {
            detail += " \u00B7 mostly " + growth->part.label() + " (+" + style.tokens(growth->tokens) + ")";
            // Of equal growths the first project in key order names what grew.
            if (!biggest || growth->tokens > biggest->growth.tokens) biggest = GrowthRecord{project, std::move(*growth)};
        }
        std::string name = ProjectName::displayName(project);
        if (!names.empty()) names += ", ";
        names += name;
        rows.push_back({std::nullopt, std::string(project), std::move(name), std::nullopt, std::move(detail), cost,
                        std::string(project)});
        total += cost;
    }
    if (rows.empty()) return std::nullopt;

    std::string grew;
    std::string advice;
    std::string action;
    if (biggest) {
        grew = growthSentence(biggest->project, biggest->growth.part, biggest->growth.tokens, style);
        advice = biggest->growth.part.advice();
        action = actionFor(biggest->growth.part, names);
    } else {
        grew = "What grew is UNKNOWN: these chats don't show what's inside their start.";
        advice = "Trim CLAUDE.md and memory files in " + names +
                 ": keep rules short and move rarely used detail into files Claude opens only when needed.";
        action = "Trim CLAUDE.md and memory in " + names;
    }

    Finding finding;
    finding.kind = Finding::Kind::heavyStart;
    finding.tone = Finding::Tone::problem;
    finding.title =
        rows.size() == 1 ? "Heavier start in " + names : fmt::format("Heavier starts in {} projects", rows.size());
    finding.detail = "New chats begin bigger than in the period before, and every reply re-reads that extra weight: " +
                     style.usd(total) + ". " + grew;
    finding.suggestion = advice + " Would have saved about " + style.usd(total) + ".";
    finding.savingUSD = total;
    finding.costUSD = total;
    sortEvidence(rows);
    finding.evidence = std::move(rows);
    finding.action = std::move(action);
    return finding;
}

}  // namespace plovik

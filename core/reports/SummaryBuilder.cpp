// buildSummary: the summary document of the last 7 and 30 days, its weeks and projects, from an Analysis.

#include "core/analysis/Analysis.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/findings/FindingRules.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/reports/CommentarySummary.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace plovik {

namespace {

using S = CommentarySummary;

constexpr int64_t kDayMicros = 86'400'000'000;
constexpr int64_t kAdviceItems = 5;
constexpr size_t kEvidenceRows = 3;
constexpr size_t kWeeks = 12;
constexpr int64_t kProjectDays = 30;

double cents(double usd) {
    return roundedTo(usd, 2);
}
std::optional<double> cents(std::optional<double> usd) {
    return usd ? std::optional(cents(*usd)) : std::nullopt;
}
std::optional<double> share(std::optional<double> fraction) {
    return fraction ? std::optional(roundedTo(*fraction, 3)) : std::nullopt;
}

// One period's span, its figures and those of the span before, and its findings, ranked: F1 to F6 in build order,
// ranked with findingRanksBefore (stable).
struct Period {
    int64_t days = 0;
    Instant from;
    Instant beforeFrom;
    std::vector<Finding> findings;
    PeriodSummary current;
    PeriodSummary before;
};

Period periodSpan(Instant now, int64_t days) {
    const int64_t span = days * kDayMicros;
    const Instant from{satSub(now.micros, span)};
    return {days, from, Instant{satSub(from.micros, span)}, {}, {}, {}};
}

// The chats by file, the first of two with one file staying. Only the files that the evidence rows name (at most
// three rows a finding) are looked up, so only they are indexed, in one pass over the chats that stops when all are
// found; a file no chat has keeps no chat.
using ChatIndex = std::unordered_map<std::string_view, const ChatLog*>;

ChatIndex chatIndex(const Analysis& analysis, const std::vector<Period>& periods) {
    ChatIndex index;
    for (const Period& period : periods)
        for (const Finding& finding : period.findings)
            for (size_t i = 0; i < std::min(kEvidenceRows, finding.evidence.size()); ++i)
                if (const auto& file = finding.evidence[i].chat) index.try_emplace(*file, nullptr);
    size_t left = index.size();
    for (const ChatLog& chat : analysis.chats()) {
        if (left == 0) break;
        const auto found = index.find(chat.file);
        if (found == index.end() || found->second) continue;
        found->second = &chat;
        --left;
    }
    return index;
}

// What the document and the builder share: the time zone, the chat index and the title switch.
struct Context {
    const Analysis& analysis;
    FixedOffset tz;
    ChatIndex chats;
    bool includesChatTitles;
};

S::Numbers numbersOf(const PeriodSummary& s) {
    const CostBreakdown& usd = s.usd;
    std::map<std::string, double> whereItWent;
    const double parts[] = {usd.reRead, usd.reSave, usd.input, usd.output, usd.tools};
    for (size_t i = 0; i < S::kWhereItWentKeys.size(); ++i)
        whereItWent.emplace(S::kWhereItWentKeys[i], cents(parts[i]));
    return {cents(usd.total()),
            cents(s.usdPerTypedMessage()),
            s.typedMessages,
            s.replies,
            s.mainChats,
            share(s.redLineShare()),
            share(s.keptUnderRedLineShare()),
            s.habits.chatsEnded,
            s.habits.bigComebacks.count,
            cents(s.habits.bigComebacks.usd),
            s.medianContextMain,
            std::move(whereItWent),
            cents(s.background.usd)};
}

S::EvidenceRow evidenceRow(const Context& context, const Evidence& item) {
    S::EvidenceRow row{
        ProjectName::displayName(item.project), std::nullopt, std::nullopt, std::nullopt, item.detail, cents(item.usd)};
    if (item.chat) {
        if (const auto found = context.chats.find(*item.chat); found != context.chats.end() && found->second) {
            row.chat = found->second->id;
            if (context.includesChatTitles) row.title = found->second->firstPrompt;
        }
    }
    if (item.t) row.date = item.t->iso8601(context.tz).substr(0, 10);
    return row;
}

S::FindingBlock findingBlock(const Context& context, const Finding& finding) {
    S::FindingBlock block{std::string(toRaw(finding.kind)),
                          finding.tone == Finding::Tone::good,
                          finding.title,
                          finding.detail,
                          finding.suggestion,
                          cents(finding.savingUSD),
                          cents(finding.costUSD),
                          {},
                          finding.rule,
                          std::nullopt};
    for (size_t i = 0; i < std::min(kEvidenceRows, finding.evidence.size()); ++i)
        block.evidence.push_back(evidenceRow(context, finding.evidence[i]));
    if (!finding.commands.empty()) {
        std::vector<S::CommandRow>& rows = block.commands.emplace();
        for (const CommandUse& use : finding.commands)
            rows.push_back({use.name, use.chars, use.runs, use.trimmed, use.fix});
    }
    return block;
}

S::AdviceBlock adviceBlock(const Advice& advice) {
    S::AdviceBlock block{advice.headline, {}};
    for (const Advice::Item& item : advice.items) block.items.push_back({item.action, item.why, cents(item.savingUSD)});
    return block;
}

S::PeriodBlock periodBlock(const Context& context, const Period& p, Instant now,
                           const std::optional<PlanMoney>& money) {
    const PeriodSummary& current = p.current;
    S::PeriodBlock block{"last " + std::to_string(p.days) + " days",
                         p.from.iso8601(context.tz),
                         now.iso8601(context.tz),
                         numbersOf(current),
                         numbersOf(p.before),
                         adviceBlock(buildAdvice(p.findings, kAdviceItems, FindingStyle::plain())),
                         {},
                         std::nullopt};
    for (const Finding& finding : p.findings) block.findings.push_back(findingBlock(context, finding));
    if (money) {
        const double perAPI = money->rate();
        const double converted = current.usd.total() * perAPI;
        block.plan = S::PeriodPlan{roundedTo(perAPI, 4), cents(converted), roundedTo(money->feeShare(converted), 3)};
    }
    return block;
}

std::vector<S::Week> weeksOf(const std::vector<Analysis::Bucket>& buckets) {
    std::vector<S::Week> weeks;
    for (size_t i = buckets.size() > kWeeks ? buckets.size() - kWeeks : 0; i < buckets.size(); ++i) {
        const PeriodSummary& s = buckets[i].summary;
        weeks.push_back({buckets[i].label, cents(s.usd.total()), cents(s.usdPerTypedMessage()), share(s.redLineShare()),
                         share(s.keptUnderRedLineShare())});
    }
    return weeks;
}

// The projects with chats in the last 30 days: their chats and dollars from the chat summaries, the starting sizes
// of the main chats that started in the window, and the newest recorded start.
std::vector<S::Project> projectsOf(const Analysis& analysis, Instant now, const Executor& executor) {
    const TimeWindow window{Instant{satSub(now.micros, kProjectDays * kDayMicros)}, now};
    struct Group {
        int64_t chats = 0;
        double usd = 0;
        int64_t biggestChat = 0;
        std::vector<int64_t> starts;
        const StartupLoad* start = nullptr;
    };
    // By raw project key, so that two keys with one display name stay two entries in a fixed order.
    std::map<std::string_view, Group> groups;
    const std::vector<ChatSummary> summaries = analysis.chatSummaries(window, executor);
    for (const ChatSummary& summary : summaries) {
        Group& group = groups[summary.project];
        group.usd += summary.usd.value_or(0.0);
        if (summary.isHelper) continue;
        group.chats += 1;
        group.biggestChat = std::max(group.biggestChat, summary.maxContext);
    }
    const ChatList& chats = analysis.chats();
    for (size_t c = 0; c < chats.size(); ++c) {
        // The time first, from the side-by-side times: most chats started before the window and are not read.
        if (analysis.times(c).empty() || !window.contains(analysis.firstReplyTime(c)) || chats[c].isHelper) continue;
        if (const auto group = groups.find(chats[c].project); group != groups.end())
            group->second.starts.push_back(analysis.contexts(c).front());
    }
    for (const Analysis::StartPair& pair : analysis.latestStarts()) {
        if (const auto group = groups.find(pair.chat->project); group != groups.end() && !group->second.start)
            group->second.start = pair.startup;
    }

    std::vector<S::Project> projects;
    projects.reserve(groups.size());
    for (auto& [key, group] : groups) {
        S::Project project{ProjectName::displayName(key),
                           group.chats,
                           cents(group.usd),
                           PythonCompat::median(std::move(group.starts)),
                           group.biggestChat,
                           {}};
        if (group.start)
            for (const StartupLoad::Part& part : group.start->parts) {
                int64_t& tokens = project.startParts[part.label()];
                tokens = satAdd(tokens, part.estimatedTokens());
            }
        projects.push_back(std::move(project));
    }
    // By the dollars as written, so that the file's order agrees with what it shows; equal dollars by name.
    std::stable_sort(projects.begin(), projects.end(), [](const S::Project& a, const S::Project& b) {
        if (a.usd != b.usd) return a.usd > b.usd;
        return codePointLess(a.name, b.name);
    });
    return projects;
}

}  // namespace

CommentarySummary::PlanBlock planBlock(const PlanMoney& money, Plan plan) {
    return {std::string(titleWithFee(plan)), money.fee, cents(money.monthlyAPIUSD),
            "A month of the plan is worth about $" + PythonCompat::wholeText(std::round(money.monthlyAPIUSD)) +
                " API-equivalent (" + money.basisText() +
                "). Every $ is shown as a share of that: the same chat is the same share in a busy or a quiet month, "
                "and a period's shareOfMonthlyFee says how much of a month's allowance it used."};
}

CommentarySummary buildSummary(const Analysis& analysis, double now, bool includesChatTitles, Plan plan,
                               const std::vector<LimitSample>& samples, const FindingSettings& findingSettings,
                               const Executor& executor, const std::vector<Analysis::Bucket>* weekBuckets) {
    const Instant at = Instant::fromSeconds(now);
    // The parts that read the whole analysis do not depend on one another: side by side on the executor.
    std::optional<PlanMoney> money;
    std::vector<Period> periods = {periodSpan(at, 7), periodSpan(at, 30)};
    std::vector<S::Week> weeks;
    std::vector<S::Project> projects;
    // Every period's two sums come from one pass over the replies; each period's findings are a part of their own.
    constexpr size_t kOtherParts = 4;
    runTasks(executor, kOtherParts + periods.size(), [&](size_t part) {
        if (part >= kOtherParts) {
            Period& period = periods[part - kOtherParts];
            period.findings = allFindings(analysis, {period.from, at}, PreviousRange{period.beforeFrom, period.from},
                                          findingSettings, FindingStyle::plain(), executor);
            return;
        }
        switch (part) {
            case 0:
                money = PlanMoney::make(analysis, plan, samples, at);
                break;
            case 1:
                weeks = weekBuckets ? weeksOf(*weekBuckets) : weeksOf(analysis.buckets(Analysis::Grouping::week));
                break;
            case 2:
                projects = projectsOf(analysis, at, executor);
                break;
            default: {
                std::vector<TimeWindow> windows;
                for (const Period& period : periods) {
                    windows.push_back({period.from, at});
                    windows.push_back({period.beforeFrom, period.from});
                }
                std::vector<PeriodSummary> sums = analysis.summaries(windows);
                for (size_t p = 0; p < periods.size(); ++p) {
                    periods[p].current = std::move(sums[2 * p]);
                    periods[p].before = std::move(sums[2 * p + 1]);
                }
                break;
            }
        }
    });
    const Context context{analysis, analysis.settings().tz, chatIndex(analysis, periods), includesChatTitles};

    CommentarySummary summary;
    summary.generated = at.iso8601(context.tz);
    summary.includesChatTitles = includesChatTitles;
    if (includesChatTitles) summary.about = S::kAboutWithTitles;
    summary.notes.assign(S::kStandardNotes.begin(), S::kStandardNotes.end());
    if (money) {
        summary.plan = planBlock(*money, plan);
        summary.notes.front() = S::kPlanNote;
    }
    summary.thresholds = {{"redLineTokens", analysis.settings().redLine},
                          {"comebackTokens", analysis.settings().comeback}};
    for (const Period& period : periods) summary.periods.push_back(periodBlock(context, period, at, money));
    summary.weeks = std::move(weeks);
    summary.projects = std::move(projects);
    return summary;
}

}  // namespace plovik

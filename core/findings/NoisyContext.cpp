// F5: chats whose content is mostly tool output and automatic add-ons, which every later reply re-reads; the tool
// and the shell commands behind it, and a rule for CLAUDE.md that keeps such output short.

#include "core/analysis/Analysis.h"
#include "core/common/Plural.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"
#include "core/findings/FindingRules.h"
#include "core/logs/ShellCommand.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

namespace plovik {

namespace {

constexpr std::string_view kToolPrefix = "tool:";
constexpr size_t kRowCommands = 2;      // commands named in an evidence row
constexpr size_t kCommandRows = 5;      // commands kept under the finding
constexpr size_t kRuleLinesBefore = 6;  // a command line is added while the rule has at most this many lines

bool nameBefore(std::string_view a, std::string_view b) {
    return Text::compareCanonical(a, b) < 0;
}

// Most characters first, then by name.
template <typename Command>
bool byCharsThenName(const Command& a, const Command& b) {
    if (a.second.chars != b.second.chars) return a.second.chars > b.second.chars;
    return nameBefore(a.first, b.first);
}

// The names of the chat's first commands by characters, for the row of a chat whose biggest tool is the shell.
std::vector<std::string> topCommands(const std::map<std::string, CommandStat>& commands) {
    std::vector<std::pair<std::string_view, CommandStat>> sorted(commands.begin(), commands.end());
    const size_t count = std::min(kRowCommands, sorted.size());
    std::partial_sort(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(count), sorted.end(),
                      byCharsThenName<std::pair<std::string_view, CommandStat>>);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.emplace_back(sorted[i].first);
    return names;
}

struct Opening {
    std::string suggestion;
    std::string action;
};

Opening openingFor(const std::optional<std::string>& tool) {
    if (!tool)
        return {"Hand broad searches and long command runs to helper agents, which return only a summary",
                "Add a helper-agent rule to CLAUDE.md"};
    if (*tool == "Bash")
        return {"Most of it is command output. Run builds and tests quietly and show only failures",
                "Add a quiet-output rule to CLAUDE.md"};
    if (*tool == "Read")
        return {"Most of it is files being read whole. Read only the part of a file that's needed",
                "Add a read-only-what's-needed rule to CLAUDE.md"};
    if (*tool == "Grep" || *tool == "Glob")
        return {"Most of it is search results. Let a helper agent do broad searches and report back",
                "Add a search-with-a-helper rule to CLAUDE.md"};
    return {"Most of it comes from " + *tool + ". Ask for shorter results, or hand the work to a helper agent",
            "Add a shorter-" + *tool + "-results rule to CLAUDE.md"};
}

// A command's name as a code span, fenced by a longer run of backticks than any inside it (and kept off them by a
// space), so that a name holding backticks cannot end the span early.
std::string codeSpan(std::string_view name) {
    size_t longest = 0;
    for (size_t run = 0; const char c : name) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    const std::string pad = longest > 0 && (name.starts_with('`') || name.ends_with('`')) ? " " : "";
    return fence + pad + std::string(name) + pad + fence;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

}  // namespace

std::string noisyContextRule(const std::optional<std::string>& logTool, const std::vector<CommandUse>& rows) {
    // The rule is pasted into CLAUDE.md as it is: a line break in a name from the logs would start a line of its own
    // there, a heading or a fence among them.
    const std::optional<std::string> tool =
        logTool ? std::optional(Text::withControlsAsSpaces(*logTool)) : std::nullopt;
    const std::string base = "Tool output stays in the chat and is re-read on every later reply, so keep it short.";
    if (tool == "Read")
        return joinLines({"## Reading files", base,
                          "- Read only the part of a big file you need (offset and limit); find the lines with Grep "
                          "first."});
    if (tool == "Grep" || tool == "Glob")
        return joinLines({"## Searching", base,
                          "- Do broad searches in a helper agent (Explore) and keep only its summary.",
                          "- Limit search results (`head_limit`, file names only)."});
    if (tool && *tool != "Bash")
        return joinLines({"## " + *tool + " output", base,
                          "- Ask " + *tool +
                              " for the shortest result that answers the question, or hand the work to a helper "
                              "agent."});

    std::vector<std::string> lines = {
        "## Command output", base,
        "- Run builds and tests quietly and show only failures (`2>&1 | grep -E \"error|fail\" | tail -30`)."};
    int64_t sum = 0;
    for (const CommandUse& row : rows) sum = satAdd(sum, row.chars);
    std::set<std::string_view> fixes;
    for (const CommandUse& row : rows) {
        // At least a tenth of the rows' output, fewer than nine in ten runs already trimmed, at most four command
        // lines, and each hint once.
        if (satMul(row.chars, 10) < sum || satMul(row.trimmed, 10) >= satMul(row.runs, 9)) continue;
        if (lines.size() > kRuleLinesBefore || fixes.contains(row.fix)) continue;
        fixes.insert(row.fix);
        lines.push_back("- " + codeSpan(Text::withControlsAsSpaces(row.name)) + ": " + row.fix + ".");
    }
    if (!tool) lines.emplace_back("- Hand broad searches and long runs to a helper agent, which returns only a summary.");
    return joinLines(lines);
}

std::optional<Finding> findingNoisyContext(const std::vector<size_t>& chats, const FindingSettings& settings,
                                           const FindingStyle& style, const Analysis& analysis,
                                           const TimeWindow& period, ChatTitles* titles) {
    // Keyed by views of the chats' own names, which outlive the finding's build: no name is copied per chat.
    std::map<std::string_view, int64_t> toolChats;  // how many noisy chats each tool is the biggest in
    std::unordered_map<std::string_view, CommandStat> commands;
    std::set<std::string_view> projects;
    double saving = 0;
    double cost = 0;
    std::vector<Evidence> rows;

    for (const size_t c : chats) {
        const ChatLog& chat = analysis.chats()[c];
        // A chat in time order with too few replies in the period is passed over on its range alone, before its
        // content is read: a short period leaves out most chats.
        const std::span<const Instant> times = analysis.times(c);
        const auto [begin, end] = analysis.replyRange(c, period);
        const bool inRange = analysis.inTimeOrder(c);
        if (inRange && static_cast<int64_t>(end - begin) < std::max<int64_t>(settings.noisyMinReplies, 1)) continue;

        const Analysis::Composition& composition = analysis.composition(c);
        if (composition.total < 1) continue;
        const double total = static_cast<double>(composition.total);
        const double share = static_cast<double>(composition.noisy) / total;
        if (!(share > settings.noisyShare)) continue;

        // One walk counts the replies in the period (unpriced ones too) and prices them, from the analysis's
        // side-by-side costs so that it reads no reply. A chat without a reply in the period is never among its
        // findings.
        int64_t inPeriod = 0;
        std::optional<size_t> first;
        double chatCost = 0;
        double reRead = 0;
        for (size_t i = begin; i < end; ++i) {
            if (!inRange && !period.contains(times[i])) continue;
            if (!first) first = i;
            ++inPeriod;
            if (!analysis.priceEntry(c, i)) continue;
            const CostBreakdown& amounts = analysis.replyCost(c, i);
            chatCost += amounts.total();
            reRead += amounts.reRead;
        }
        if (!first || inPeriod < settings.noisyMinReplies) continue;

        std::string tail;
        if (composition.biggestTool) {
            const std::string_view key = *composition.biggestTool;
            const std::string_view tool = key.substr(kToolPrefix.size());
            toolChats[tool] += 1;
            tail = mostFromText(key, tool == "Bash" ? topCommands(chat.commands) : std::vector<std::string>{});
        }
        for (const auto& [name, stat] : chat.commands) {
            CommandStat& sum = commands[name];
            sum.chars = satAdd(sum.chars, stat.chars);
            sum.runs = satAdd(sum.runs, stat.runs);
            sum.trimmed = satAdd(sum.trimmed, stat.trimmed);
        }
        projects.insert(chat.project);

        const double toolShare = static_cast<double>(composition.toolOutput) / total;
        saving += reRead * toolShare * settings.noisyCut;
        cost += chatCost;

        rows.push_back({chat.file, chat.project, titleOf(titles, analysis, c), times[*first],
                        wholeText(std::round(share * 100)) + "% tool output and add-ons" + tail + " \u00B7 " +
                            style.usd(chatCost),
                        chatCost, chat.file});
    }
    if (rows.empty()) return std::nullopt;

    std::optional<std::string> topTool;
    int64_t topCount = 0;
    for (const auto& [tool, count] : toolChats) {
        if (!topTool || count > topCount || (count == topCount && nameBefore(tool, *topTool))) {
            topTool = std::string(tool);
            topCount = count;
        }
    }

    // In name order first, as an ordered map would hand them over, so that names equal under canonical comparison
    // keep the same order.
    std::vector<std::pair<std::string_view, CommandStat>> sorted(commands.begin(), commands.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::sort(sorted.begin(), sorted.end(), byCharsThenName<std::pair<std::string_view, CommandStat>>);
    std::vector<CommandUse> commandRows;
    for (size_t i = 0; i < std::min(kCommandRows, sorted.size()); ++i) {
        const auto& [name, stat] = sorted[i];
        if (stat.chars > 0)
            commandRows.push_back({std::string(name), stat.chars, stat.runs, stat.trimmed, quietHint(name)});
    }

    const Opening opening = openingFor(topTool);
    const std::string where =
        projects.size() == 1 ? "the project's CLAUDE.md" : "~/.claude/CLAUDE.md (all projects)";
    Finding finding;
    finding.kind = Finding::Kind::noisyContext;
    finding.tone = Finding::Tone::problem;
    finding.title = Plural::counted(static_cast<int64_t>(rows.size()), "chat is mostly tool output",
                                    "chats are mostly tool output");
    // "Over half" stands whatever the threshold is set to.
    finding.detail = "Over half of these chats is tool output and automatic add-ons, which is re-read on every later "
                     "reply. These chats cost " +
                     style.usd(cost) + ".";
    finding.suggestion = opening.suggestion + ". Make it stick: paste the rule into " + where +
                         ", so you don't have to ask each time. With tool output " +
                         wholeText(std::round(settings.noisyCut * 100)) + "% shorter these chats would have cost about " +
                         style.usd(saving) + " less.";
    finding.savingUSD = saving;
    finding.costUSD = cost;
    sortEvidence(rows);
    finding.evidence = std::move(rows);
    finding.action = opening.action;
    finding.rule = noisyContextRule(topTool, commandRows);
    finding.commands = std::move(commandRows);
    return finding;
}

}  // namespace plovik

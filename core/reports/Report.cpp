// Report::build: the export report of a period as headings, paragraphs, lists, tables and code.

#include "core/reports/Report.h"

#include "core/analysis/Analysis.h"
#include "core/common/Plural.h"
#include "core/common/PythonCompat.h"
#include "core/common/Saturating.h"
#include "core/common/Text.h"

#include <algorithm>
#include <cmath>

namespace plovik {

namespace {

constexpr int64_t kAdviceItems = 5;
constexpr size_t kEvidenceRows = 5;
constexpr size_t kWeeks = 8;
constexpr std::string_view kUnknown = "UNKNOWN";

std::string number(int64_t n) {
    return std::to_string(n);
}

// The date of an instant in the analysis's offset, YYYY-MM-DD.
std::string day(Instant t, FixedOffset tz) {
    // The first ten characters of the ISO text are the date.
    return t.iso8601(tz).substr(0, 10);
}
// The day of the last microsecond before `end`.
std::string dayBefore(Instant end, FixedOffset tz) {
    // The end is exclusive, so a period ending at midnight shows the day before as its last day.
    return day(Instant{satSub(end.micros, 1)}, tz);
}

// The value when the count is at least 1, else UNKNOWN.
template <typename Show>
std::string guarded(std::optional<double> value, Show show) {
    // A missing value, such as a per-message figure with no typed messages, prints as UNKNOWN.
    return value ? show(*value) : std::string(kUnknown);
}

// Holds the report's blocks in order; each method appends its section.
struct Builder {
    const Analysis& analysis;
    const FindingStyle& style;
    FixedOffset tz;
    std::vector<Report::Block> blocks;

    void heading(int64_t level, std::string text) { blocks.emplace_back(Report::Heading{level, std::move(text)}); }
    // The findings' and the advice's texts are plain, and the names from the logs in them are shown as they are.
    static std::string plain(std::string_view text) { return Report::literal(text); }
    void paragraph(std::string text) { blocks.emplace_back(Report::Paragraph{std::move(text)}); }

    std::string usd(double amount) const { return style.usd(amount); }
    std::string percent(std::optional<double> fraction) const { return guarded(fraction, Report::percentText); }

    // The headline figures of one summary, in the table's row order.
    std::vector<std::string> headlineValues(const PeriodSummary& s) const {
        const PeriodSummary::Amount& comebacks = s.habits.bigComebacks;
        return {usd(s.usd.total()),
                guarded(s.usdPerTypedMessage(), [this](double x) { return usd(x); }),
                percent(s.redLineShare()),
                percent(s.keptUnderRedLineShare()),
                number(comebacks.count) + " \u00B7 " + usd(comebacks.usd),
                number(s.mainChats),
                number(s.typedMessages),
                number(s.replies),
                s.medianContextMain ? style.tokens(*s.medianContextMain) : std::string(kUnknown)};
    }

    void headline(const PeriodSummary& current, const std::optional<PeriodSummary>& before) {
        static const char* const kLabels[] = {"Cost",
                                              "$ per typed message",
                                              "Replies over the red line",
                                              "Hand-off rate (chats ended under the red line)",
                                              "Big comebacks",
                                              "Chats",
                                              "Messages typed",
                                              "Replies",
                                              "Typical chat size"};
        Report::Table table{{"Measure", "This period"}, {}};
        // The Before column appears only when a previous period's summary is given.
        if (before) table.headers.emplace_back("Before");
        const std::vector<std::string> now = headlineValues(current);
        const std::vector<std::string> then = before ? headlineValues(*before) : std::vector<std::string>{};
        for (size_t i = 0; i < now.size(); ++i) {
            table.rows.push_back({kLabels[i], now[i]});
            if (before) table.rows.back().push_back(then[i]);
        }
        blocks.emplace_back(std::move(table));
    }

    void whereItWent(const CostBreakdown& usd) {
        const double total = usd.total();
        // The negated test also skips the section for a NaN total, not only for zero.
        if (!(total > 0)) return;
        heading(2, "Where it went");
        const std::pair<const char*, double> parts[] = {{"Re-reading the chat", usd.reRead},
                                                        {"Saving the chat again", usd.reSave},
                                                        {"New input", usd.input},
                                                        {"Claude's answers", usd.output},
                                                        {"Web searches", usd.tools}};
        Report::Table table{{"Paid for", "Cost", "Share"}, {}};
        for (const auto& [name, amount] : parts)
            if (amount > 0) table.rows.push_back({name, this->usd(amount), Report::percentText(amount / total)});
        blocks.emplace_back(std::move(table));
    }

    void advice(const std::vector<Finding>& findings) {
        heading(2, "What to do");
        // At most kAdviceItems actions; with none, only the headline paragraph is written.
        const Advice advice = buildAdvice(findings, kAdviceItems, style);
        paragraph(plain(advice.headline));
        if (advice.items.empty()) return;
        Report::Bullets bullets;
        for (const Advice::Item& item : advice.items) {
            // The action is shown in bold, followed by its reason and any estimated saving.
            std::string text = "**" + plain(item.action) + "**: " + plain(item.why);
            if (item.savingUSD) text += " (would have saved about " + usd(*item.savingUSD) + ")";
            bullets.items.push_back(std::move(text));
        }
        blocks.emplace_back(std::move(bullets));
    }

    void finding(const Finding& f) {
        heading(3, std::string(toRaw(f.kind)) + " \u00B7 " + plain(f.title));
        paragraph(plain(f.detail));
        paragraph("**Suggestion:** " + plain(f.suggestion));
        if (f.savingUSD) paragraph("**Would have saved:** about " + usd(*f.savingUSD) + " (indicative)");
        if (f.rule) {
            paragraph("Rule for CLAUDE.md:");
            blocks.emplace_back(Report::Code{*f.rule});
        }
        if (!f.commands.empty()) {
            Report::Table table{{"Command", "Runs", "Already trimmed", "Quieter"}, {}};
            for (const CommandUse& use : f.commands)
                table.rows.push_back({use.name, number(use.runs), number(use.trimmed), use.fix});
            blocks.emplace_back(std::move(table));
        }
        if (!f.evidence.empty()) {
            Report::Table table{{"Chat", "Date", "What happened", "Cost"}, {}};
            // Shows at most kEvidenceRows rows, then a line naming how many more there are.
            for (size_t i = 0; i < std::min(kEvidenceRows, f.evidence.size()); ++i) {
                const Evidence& row = f.evidence[i];
                table.rows.push_back(
                    {row.name, row.t ? day(*row.t, tz) : std::string(), row.detail, row.usd ? usd(*row.usd) : ""});
            }
            blocks.emplace_back(std::move(table));
            if (f.evidence.size() > kEvidenceRows)
                paragraph("And " + number(static_cast<int64_t>(f.evidence.size() - kEvidenceRows)) + " more.");
        }
    }

    void findingsSection(const std::vector<Finding>& findings) {
        heading(2, "Findings");
        if (findings.empty()) paragraph("Nothing stood out in this period.");
        for (const Finding& f : findings) finding(f);
    }

    void weeks(std::optional<Instant> to) {
        // Weekly buckets run from the start of the data up to `to`, with no lower bound.
        const std::vector<Analysis::Bucket> buckets = analysis.buckets(Analysis::Grouping::week, {std::nullopt, to});
        // Keeps the last eight weeks: 12 buckets start at index 4, and 3 buckets keep all three.
        const size_t first = buckets.size() > kWeeks ? buckets.size() - kWeeks : 0;
        // A single week makes no trend, so the section is skipped.
        if (buckets.size() - first < 2) return;
        heading(2, "Last " + number(static_cast<int64_t>(buckets.size() - first)) + " weeks");
        Report::Table table{{"Week", "Cost", "$ per typed message", "Over the red line"}, {}};
        for (size_t i = first; i < buckets.size(); ++i) {
            const PeriodSummary& s = buckets[i].summary;
            table.rows.push_back({buckets[i].label, usd(s.usd.total()),
                                  guarded(s.usdPerTypedMessage(), [this](double x) { return usd(x); }),
                                  percent(s.redLineShare())});
        }
        blocks.emplace_back(std::move(table));
    }
};

}  // namespace

// Sections are appended in reading order: title, period line, money, headline, costs, advice,
// findings, weeks and notes.
Report Report::build(const Analysis& analysis, std::string_view periodTitle, std::optional<Instant> from,
                     std::optional<Instant> to, const std::optional<PreviousRange>& previous,
                     const std::vector<Finding>& findings, Instant now, const FindingStyle& style,
                     std::string_view moneyLine) {
    const FixedOffset tz = analysis.settings().tz;
    Builder b{analysis, style, tz, {}};
    Report report;
    report.title = "Plovik report: " + Text::lowercased(periodTitle);
    b.heading(1, Report::literal(report.title));

    // Both bounds are needed to name dates; `to` is exclusive, so its last day comes from
    // dayBefore.
    std::string period = from && to ? day(*from, tz) + " to " + dayBefore(*to, tz) : std::string("All time");
    std::string line = "**Period:** " + period;
    if (previous) line += " \u00B7 compared with " + day(previous->start, tz) + " to " + dayBefore(previous->end, tz);
    // The first 16 characters are date, hour and minute; the ISO separator is then replaced by a
    // space.
    std::string made = now.iso8601(tz).substr(0, 16);
    std::replace(made.begin(), made.end(), 'T', ' ');
    b.paragraph(line + " \u00B7 **Made:** " + made);
    b.paragraph("**Money:** " + Report::literal(moneyLine));

    const PeriodSummary current = analysis.summary({from, to});
    // The comparison summary is built only when a previous range is given; otherwise the headline
    // table has no Before column.
    const std::optional<PeriodSummary> before =
        previous ? std::optional(analysis.summary(previous->window())) : std::nullopt;
    b.heading(2, "Headline numbers");
    b.headline(current, before);
    // The note on unpriced replies appears only when some exist, with singular or plural wording.
    if (current.unpricedReplies > 0)
        b.paragraph(number(current.unpricedReplies) +
                    std::string(Plural::noun(current.unpricedReplies,
                                             " reply from a model without a price is left out of the money.",
                                             " replies from models without a price are left out of the money.")));
    b.whereItWent(current.usd);
    b.advice(findings);
    b.findingsSection(findings);
    b.weeks(to);
    b.heading(2, "Notes");
    b.blocks.emplace_back(Report::Bullets{{
        "Savings are indicative only: a nudge towards better habits, not a bill or a promise. Savings of different "
        "findings overlap, so don't add them up.",
        "UNKNOWN means the logs can't show that number.",
        "Made by Plovik from Claude Code's local logs. Nothing was sent anywhere.",
    }});
    report.blocks = std::move(b.blocks);
    return report;
}

// Example: 0.0004 gives "<0.1%", 0.0567 gives 5.7 with one decimal, and 0.123 rounds to "12%". The
// absolute value treats negative fractions the same way.
std::string Report::percentText(double fraction) {
    const double x = fraction * 100;
    if (x == 0) return "0%";
    if (std::fabs(x) < 0.1) return "<0.1%";
    if (std::fabs(x) >= 10) return PythonCompat::wholeText(std::round(x)) + "%";
    return PythonCompat::fixedText(x, 1) + "%";
}

}  // namespace plovik

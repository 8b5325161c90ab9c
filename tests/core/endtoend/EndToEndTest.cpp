// The library end to end, as the application uses it: the real logs laid out as a user's projects folder in a
// temporary home, scanned into a database file, loaded again from it, analysed with the thresholds of the installed
// nudges, and taken through every output (the findings and advice of the four periods, the chat list and a chat's
// page, plan money and plan comparisons from the status line's own readings, summary.json, the report as Markdown
// and HTML, and plovik-audit over the same folder). Every output must be complete and agree with the numbers it
// was made from.

#include "core/analysis/Analysis.h"
#include "core/analysis/Plan.h"
#include "core/analysis/PlanComparison.h"
#include "core/common/AtomicFile.h"
#include "core/common/Json.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/logs/PlanLimits.h"
#include "core/nudges/NudgeConfig.h"
#include "core/nudges/NudgeFiles.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/nudges/SettingsJson.h"
#include "core/reports/CommentarySummary.h"
#include "core/reports/Report.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"
#include "tests/core/analysis/RealDataSupport.h"
#include "tests/core/nudges/ScriptRunner.h"
#include "tests/support/TempDir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using S = CommentarySummary;

constexpr int64_t kDay = 86'400'000'000;
// Just after the newest real reply, so that every period holds some of the logs.
const Instant kNow = *Instant::parse("2026-07-24T00:00:00Z");

// Where each folder of the real logs goes in the projects folder: as Claude Code names the project folder of a
// working folder under /home. ccusage keeps only its own transcript at its top level; its fixtures are projects of
// their own.
struct Layout {
    const char* from;
    const char* to;
    bool recursive;
};
constexpr Layout kLayout[] = {
    {"spotter", "-home-marco-spotter", true},
    {"claude-code-viewer/sample-project", "-home-user-Demo", true},
    {"sniffly/-Users-chip-dev-ai-music", "-home-chip-dev-ai-music", true},
    {"recent/projects/-Users-thomi-Projects-entire-sem", "-home-thomi-Projects-entire-sem", true},
    {"recent/projects/-Users-thomi-Projects-entire-graph", "-home-thomi-Projects-entire-graph", true},
    {"recent/projects/-Users-alex-workspace-entire-graph", "-home-alex-workspace-entire-graph", true},
    {"ccusage/fixtures/claude/projects/project-alpha", "-home-user-project-alpha", true},
    {"ccusage/fixtures/claude/projects/project-beta", "-home-user-project-beta", true},
    {"ccusage", "-home-user-ccusage", false},
};

// Copies every chat log of the real data into `projects` by kLayout; gives the number of files copied.
size_t layOutProjects(const fs::path& projects) {
    size_t copied = 0;
    const auto copy = [&](const fs::path& file, const fs::path& from, const fs::path& to) {
        if (file.extension() != ".jsonl") return;
        const fs::path target = to / fs::relative(file, from);
        fs::create_directories(target.parent_path());
        fs::copy_file(file, target);
        ++copied;
    };
    for (const Layout& layout : kLayout) {
        const fs::path from = test::realData(layout.from);
        const fs::path to = projects / layout.to;
        if (layout.recursive) {
            for (const auto& entry : fs::recursive_directory_iterator(from))
                if (entry.is_regular_file()) copy(entry.path(), from, to);
        } else {
            for (const auto& entry : fs::directory_iterator(from))
                if (entry.is_regular_file()) copy(entry.path(), from, to);
        }
    }
    return copied;
}

size_t realLogCount() {
    size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(test::realData("")))
        if (entry.is_regular_file() && entry.path().extension() == ".jsonl") ++count;
    return count;
}

// Where a formatter wrote a value that is not a number: "nan", "inf", "-inf", "NaN", "Infinity", also glued to a
// unit ("$nan", "infK"). Words of the real logs' text that merely begin with those letters ("information",
// "Nancy") are not formatted numbers: the letters must not follow a letter nor go on as a lowercase word.
std::optional<size_t> notANumber(std::string_view text) {
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 0; i + 3 <= text.size(); ++i) {
        std::string three(text.substr(i, 3));
        for (char& c : three) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (three != "nan" && three != "inf") continue;
        if (i > 0 && letter(text[i - 1])) continue;
        std::string_view rest = text.substr(i + 3);
        if (three == "inf" && rest.size() >= 5) {
            std::string word(rest.substr(0, 5));
            for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (word == "inity") return i;
        }
        if (!rest.empty() && lower(rest.front())) continue;
        return i;
    }
    return std::nullopt;
}

void expectNumbers(std::string_view text, const std::string& what) {
    if (const auto at = notANumber(text)) {
        const size_t from = *at > 40 ? *at - 40 : 0;
        ADD_FAILURE() << what << " writes a number that is none: …" << text.substr(from, 80) << "…";
    }
}

// A text the outputs must fill: not empty, and no number in it failed.
void expectText(std::string_view text, const std::string& what) {
    EXPECT_FALSE(text.empty()) << what << " is empty";
    expectNumbers(text, what);
}

void expectFinite(std::optional<double> value, const std::string& what) {
    EXPECT_TRUE(!value || std::isfinite(*value)) << what << " = " << *value;
}

struct Period {
    std::string title;
    TimeWindow window;
    std::optional<PreviousRange> previous;
};

// The four periods the application shows: 7, 30 and 90 days, each against the as many days before, and all time.
std::vector<Period> fourPeriods() {
    std::vector<Period> periods;
    for (const int64_t days : {int64_t{7}, int64_t{30}, int64_t{90}}) {
        const Instant from{kNow.micros - days * kDay};
        periods.push_back({"Last " + std::to_string(days) + " days",
                           {from, kNow},
                           PreviousRange{Instant{from.micros - days * kDay}, from}});
    }
    periods.push_back({"All time", {}, std::nullopt});
    return periods;
}

// What the store, the installer and the status line leave in the temporary home.
struct Home {
    test::TempDir dir{"plovik-e2e"};
    fs::path claude = dir / ".claude";
    fs::path projects = claude / "projects";
    fs::path database = dir / ".local/share/Plovik/plovik.sqlite";
};

// Scans the projects folder into a new database file as the application's first scan does, then loads the chats
// through a store opened afresh on that file, as after a restart.
std::vector<ChatLog> scanAndLoad(const Home& home, size_t files) {
    fs::create_directories(home.database.parent_path());
    {
        auto store = Store::init(home.database);
        store->addSource(home.projects.string(), std::nullopt, true);
        const ScanReport report =
            Scanner(store, ParseOptions::scanner(), 4)
                .scan([](const Store::Source& s) -> std::optional<fs::path> { return s.path; }, nullptr);
        EXPECT_TRUE(report.failures.empty());
        EXPECT_EQ(report.filesSeen, static_cast<int64_t>(files));
        EXPECT_EQ(report.filesParsed, static_cast<int64_t>(files));
    }
    return Store::init(home.database)->loadChats();
}

// The installed status-line command, from settings.json as Claude Code reads it.
std::string statusLineCommand(const NudgeInstaller& installer) {
    const auto settings = SettingsJson::decodeObject(test::readFile(installer.settingsFile()));
    if (!settings) return {};
    const auto* statusLine = SettingsJson::asObject(SettingsJson::find(*settings, "statusLine"));
    const std::string* command =
        statusLine ? SettingsJson::asString(SettingsJson::find(*statusLine, "command")) : nullptr;
    return command ? *command : std::string();
}

std::string replaced(std::string text, std::string_view from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Runs the installed status line as Claude Code does, on a real chat with limit figures, once for each reading of
// `readings` (5-hour and weekly percentages). The script stamps a reading with the clock's time, months after the
// real logs end; each one is moved onto the logs' last days (two hours apart from 2026-07-21T12:00Z), where it can
// be set against the replies around it. Gives the readings as the application reads them back.
std::vector<LimitSample> statusLineReadings(const Home& home, const NudgeInstaller& installer, const std::string& chat,
                                            const std::vector<std::pair<double, double>>& readings) {
    const std::string command = statusLineCommand(installer);
    EXPECT_FALSE(command.empty());
    const fs::path limits = installer.plovikDir() / "state/limits.jsonl";
    const fs::path work = home.dir / "work";
    fs::create_directories(work);
    const std::string input = replaced(test::readFile(test::testData("nudges/statusline-limits.json")), "TRANSCRIPT",
                                       (home.projects / chat).string());
    const Instant first = *Instant::parse("2026-07-21T12:00:00Z");
    for (size_t i = 0; i < readings.size(); ++i) {
        const auto [fiveHour, sevenDay] = readings[i];
        std::string figures =
            replaced(input, "\"used_percentage\": 23.5", fmt::format("\"used_percentage\": {}", fiveHour));
        figures = replaced(figures, "\"used_percentage\": 41.2", fmt::format("\"used_percentage\": {}", sevenDay));
        const Instant before = Instant::now();
        const test::ScriptRun run = test::runShell(
            command, figures, {"HOME=" + home.dir.path().string(), "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8"},
            work);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_NE(run.out.find(fmt::format("7d {}%", static_cast<int64_t>(std::round(sevenDay)))), std::string::npos)
            << run.out;
        expectText(run.out, "the status line");

        // The line just written: the clock's time, then moved.
        std::string text = test::readFile(limits);
        const size_t line = text.rfind("{\"t\":", text.size() - 1);
        EXPECT_NE(line, std::string::npos) << text;
        if (line == std::string::npos) break;
        const size_t end = text.find_first_not_of("0123456789", line + 5);
        const int64_t stamped = std::stoll(text.substr(line + 5, end - line - 5));
        EXPECT_GE(stamped, before.micros / 1'000'000 - 1);
        EXPECT_LE(stamped, Instant::now().micros / 1'000'000 + 1);
        text.replace(line + 5, end - line - 5,
                     std::to_string(first.micros / 1'000'000 + static_cast<int64_t>(i) * 7200));
        test::writeFile(limits, text);
    }
    return PlanLimits::readSamples(limits);
}

// ---- the checks of each output ----

void checkFindings(const Period& period, const std::vector<Finding>& findings, const Advice& advice) {
    for (const Finding& f : findings) {
        const std::string what = period.title + " " + std::string(toRaw(f.kind));
        expectText(f.title, what + " title");
        expectText(f.detail, what + " detail");
        expectText(f.suggestion, what + " suggestion");
        // The trend says what happened, not what to do.
        if (f.kind == Finding::Kind::trend)
            expectNumbers(f.action, what + " action");
        else
            expectText(f.action, what + " action");
        if (f.rule) expectText(*f.rule, what + " rule");
        EXPECT_TRUE(std::isfinite(f.costUSD)) << what;
        expectFinite(f.savingUSD, what + " saving");
        // Without the period before there is nothing to compare a start or a trend with.
        EXPECT_TRUE(period.previous || (f.kind != Finding::Kind::heavyStart && f.kind != Finding::Kind::trend)) << what;
        for (const Evidence& row : f.evidence) {
            expectText(row.name, what + " evidence name");
            expectText(row.detail, what + " evidence detail");
            expectText(row.project, what + " evidence project");
            expectText(row.id, what + " evidence id");
            expectFinite(row.usd, what + " evidence usd");
        }
        for (const CommandUse& use : f.commands) {
            expectText(use.name, what + " command");
            expectText(use.fix, what + " command fix");
        }
    }
    expectText(advice.headline, period.title + " advice headline");
    for (const Advice::Item& item : advice.items) {
        expectText(item.action, period.title + " advice action");
        expectText(item.why, period.title + " advice why");
        expectFinite(item.savingUSD, period.title + " advice saving");
    }
}

void checkChats(const Analysis& analysis, const std::vector<ChatSummary>& summaries) {
    ASSERT_FALSE(summaries.empty());
    double usd = 0;
    for (const ChatSummary& chat : summaries) {
        const std::string what = "chat " + chat.id;
        expectText(chat.id, what + " id");
        expectText(chat.chatID, what + " chat id");
        expectText(chat.project, what + " project");
        expectText(chat.title(), what + " title");
        EXPECT_TRUE(chat.project.starts_with("-home-")) << chat.project;
        EXPECT_TRUE(std::isfinite(chat.costUnits)) << what;
        expectFinite(chat.usd, what + " usd");
        expectFinite(chat.usdWithHelpers(), what + " usd with helpers");
        EXPECT_TRUE(std::isfinite(chat.helperUSD) && std::isfinite(chat.backgroundUSD)) << what;
        usd += chat.usd.value_or(0);
    }
    // Helper chats are listed on their own and counted into their parents: their own dollars add up to the total.
    const double total = analysis.summary().usd.total();
    EXPECT_NEAR(usd, total, 1e-9 * total);
}

void checkDetail(const ChatDetail& detail, const ChatSummary& listed) {
    EXPECT_EQ(detail.summary.id, listed.id);
    EXPECT_EQ(detail.summary.usd, listed.usd);
    EXPECT_EQ(detail.summary.helpers, listed.helpers);
    EXPECT_EQ(detail.helpers.size(), static_cast<size_t>(listed.helpers));
    EXPECT_GT(detail.summary.helpers, 0);
    EXPECT_EQ(detail.points.size(), static_cast<size_t>(detail.summary.replies));
    double shares = 0;
    for (const ChatDetail::Share& share : detail.composition) {
        expectText(share.key, "composition key");
        EXPECT_TRUE(std::isfinite(share.share)) << share.key;
        shares += share.share;
    }
    EXPECT_NEAR(shares, 1.0, 1e-9);
    for (const ChatDetail::ToolShare& tool : detail.toolOutput) {
        expectText(tool.tool, "tool");
        EXPECT_TRUE(std::isfinite(tool.share)) << tool.tool;
    }
    for (const ReplyPoint& point : detail.points) {
        expectFinite(point.usd, "reply usd");
        expectFinite(point.gapMinutes, "reply gap");
    }
    for (const ChatSummary& helper : detail.helpers) {
        EXPECT_TRUE(helper.isHelper);
        EXPECT_EQ(helper.parent, detail.summary.chatID);
    }
}

void checkPlans(const Analysis& analysis, const std::vector<LimitSample>& samples, size_t readings,
                std::optional<double> largestSaving) {
    const std::vector<LimitHit> hits = PlanLimits::distinctHits(analysis.chats());
    for (const Plan plan : kAllPlans) {
        const std::string what(toRaw(plan));
        const std::optional<PlanMoney> money = PlanMoney::make(analysis, plan, samples, kNow);
        const std::optional<PlanComparison> comparison = PlanComparison::make(
            analysis, plan, PlanHistory{plan, std::nullopt, std::nullopt}, samples, hits, largestSaving, kNow, 90);
        if (plan == Plan::api) {
            EXPECT_FALSE(money);
            EXPECT_FALSE(comparison);
            continue;
        }
        // Measured from every reading the status line wrote: they rise and lie within hours of each other.
        ASSERT_TRUE(money) << what;
        EXPECT_EQ(money->basis.kind, PlanMoney::Basis::Kind::limits) << what;
        EXPECT_EQ(money->basis.readings, static_cast<int64_t>(readings)) << what;
        EXPECT_TRUE(std::isfinite(money->monthlyAPIUSD) && money->monthlyAPIUSD > 0) << what;
        EXPECT_TRUE(std::isfinite(money->rate()) && money->rate() > 0) << what;
        expectText(money->basisText(), what + " basis");

        ASSERT_TRUE(comparison) << what;
        EXPECT_EQ(comparison->columns.size(), kAllPlans.size()) << what;
        EXPECT_EQ(comparison->allowance.weeklyBasis.kind, PlanComparison::WeeklyBasis::Kind::readings) << what;
        expectText(comparison->headline, what + " headline");
        expectText(comparison->confidence, what + " confidence");
        expectText(comparison->basisNote, what + " basis note");
        EXPECT_FALSE(comparison->reasons.empty()) << what;
        for (const std::string& reason : comparison->reasons) expectText(reason, what + " reason");
        for (const std::string& assumption : comparison->assumptions) expectText(assumption, what + " assumption");
        for (const double value : {comparison->monthlyAPIUSD, comparison->busiestWeekUSD, comparison->typedPerMonth})
            EXPECT_TRUE(std::isfinite(value)) << what;
        expectFinite(comparison->allowance.weeklyUSD, what + " weekly allowance");
        expectFinite(comparison->allowance.fiveHourUSD, what + " 5-hour allowance");
        expectFinite(comparison->adviceShareOfWeek, what + " advice share");
        for (const PlanComparison::Column& column : comparison->columns) {
            const std::string of = what + " column " + std::string(column.id());
            EXPECT_TRUE(std::isfinite(column.monthlyCost)) << of;
            for (const auto& value : {column.monthShare, column.busiestWeekShare, column.costPerMessage, column.value})
                expectFinite(value, of);
            EXPECT_GE(column.stops.value_or(0), 0) << of;
        }
    }
}

// The document read back from summary.json, against the analysis it was built from.
void checkSummary(const Analysis& analysis, const S& summary, size_t readings, const NudgeConfig& thresholds) {
    expectText(summary.about, "about");
    expectText(summary.generated, "generated");
    for (const std::string& note : summary.notes) expectText(note, "note");
    EXPECT_EQ(summary.thresholds.at("redLineTokens"), thresholds.redK * 1000);
    EXPECT_EQ(summary.thresholds.at("comebackTokens"), thresholds.comebackK * 1000);
    ASSERT_TRUE(summary.plan);
    expectText(summary.plan->name, "plan name");
    EXPECT_NE(summary.plan->how.find("measured from " + std::to_string(readings) + " weekly-limit readings"),
              std::string::npos)
        << summary.plan->how;

    ASSERT_EQ(summary.periods.size(), 2u);
    for (const S::PeriodBlock& period : summary.periods) {
        const int64_t days = period.name == "last 7 days" ? 7 : 30;
        const Instant from{kNow.micros - days * kDay};
        EXPECT_EQ(period.numbers.usd, roundedTo(analysis.summary({from, kNow}).usd.total(), 2)) << period.name;
        ASSERT_TRUE(period.before);
        EXPECT_EQ(period.before->usd,
                  roundedTo(analysis.summary({Instant{from.micros - days * kDay}, from}).usd.total(), 2));
        expectText(period.from, period.name + " from");
        expectText(period.to, period.name + " to");
        expectText(period.advice.headline, period.name + " advice");
        for (const S::AdviceBlock::Item& item : period.advice.items) {
            expectText(item.action, period.name + " advice action");
            expectText(item.why, period.name + " advice why");
        }
        for (const S::FindingBlock& finding : period.findings) {
            const std::string what = period.name + " " + finding.id;
            expectText(finding.title, what + " title");
            expectText(finding.detail, what + " detail");
            expectText(finding.suggestion, what + " suggestion");
            for (const S::EvidenceRow& row : finding.evidence) {
                expectText(row.project, what + " evidence project");
                expectText(row.detail, what + " evidence detail");
                if (row.chat) expectText(*row.chat, what + " evidence chat");
                if (row.title) expectText(*row.title, what + " evidence title");
            }
        }
        ASSERT_TRUE(period.plan);
        EXPECT_GT(period.plan->perAPIUSD, 0);
    }
    EXPECT_GT(summary.periods[1].numbers.replies, 0);

    // Each project's dollars: the sum of its chat summaries over the 30 days, under its display name.
    std::map<std::string, double> byProject;
    for (const ChatSummary& chat : analysis.chatSummaries({Instant{kNow.micros - 30 * kDay}, kNow}))
        byProject[chat.project] += chat.usd.value_or(0);
    std::multiset<std::pair<std::string, double>> expected;
    for (const auto& [project, usd] : byProject) expected.emplace(ProjectName::displayName(project), roundedTo(usd, 2));
    std::multiset<std::pair<std::string, double>> written;
    for (const S::Project& project : summary.projects) {
        expectText(project.name, "project name");
        written.emplace(project.name, project.usd);
    }
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(written.empty());
    for (const S::Week& week : summary.weeks) expectText(week.week, "week");
}

// The rows of a table as Markdown writes them.
std::string markdownRow(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const std::string& cell : cells) {
        // Whatever Markdown or inline HTML would read is escaped with a backslash; line breaks are spaces.
        std::string escaped;
        for (const char c : cell) {
            if (c == '\n' || c == '\r') {
                escaped += ' ';
                continue;
            }
            if (std::string_view("\\`*_[]<>&~|").find(c) != std::string_view::npos) escaped += '\\';
            escaped += c;
        }
        line += " " + escaped + " |";
    }
    return line;
}

void checkReport(const Analysis& analysis, const Period& period, const std::vector<Finding>& findings,
                 const Report& report, const std::string& markdown, const std::string& html) {
    const FindingStyle& style = FindingStyle::plain();
    const FixedOffset tz = analysis.settings().tz;
    expectNumbers(markdown, period.title + " Markdown");
    expectNumbers(html, period.title + " HTML");
    EXPECT_TRUE(html.ends_with("</body></html>"));
    EXPECT_TRUE(markdown.ends_with("Nothing was sent anywhere.\n"));

    // The cost cell: the period's total as the style writes it, and the period before beside it.
    const std::string cost = style.usd(analysis.summary(period.window).usd.total());
    std::vector<std::string> costRow{"Cost", cost};
    if (period.previous) costRow.push_back(style.usd(analysis.summary(period.previous->window()).usd.total()));
    const Report::Table* headline = nullptr;
    for (const Report::Block& block : report.blocks)
        if (const auto* table = std::get_if<Report::Table>(&block); table && !headline) headline = table;
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->rows.at(0), costRow);
    EXPECT_NE(markdown.find(markdownRow(costRow)), std::string::npos) << period.title;
    EXPECT_NE(html.find("<td>Cost</td><td>" + cost + "</td>"), std::string::npos) << period.title;

    // Every text is filled; only an evidence row without a time or dollars leaves its date or cost cell empty.
    size_t next = 0;  // the finding whose heading comes next
    const Finding* current = nullptr;
    for (const Report::Block& block : report.blocks) {
        if (const auto* heading = std::get_if<Report::Heading>(&block)) {
            expectText(heading->text, period.title + " heading");
            current = nullptr;
            if (heading->level == 3) {
                ASSERT_LT(next, findings.size()) << heading->text;
                current = &findings[next++];
                EXPECT_EQ(heading->text, std::string(toRaw(current->kind)) + " \u00B7 " + current->title);
            }
        } else if (const auto* paragraph = std::get_if<Report::Paragraph>(&block)) {
            expectText(paragraph->text, period.title + " paragraph");
        } else if (const auto* bullets = std::get_if<Report::Bullets>(&block)) {
            for (const std::string& item : bullets->items) expectText(item, period.title + " bullet");
        } else if (const auto* code = std::get_if<Report::Code>(&block)) {
            expectText(code->text, period.title + " code");
        } else if (const auto* table = std::get_if<Report::Table>(&block)) {
            const bool evidence = table->headers == std::vector<std::string>{"Chat", "Date", "What happened", "Cost"};
            if (evidence) {
                // The finding's first five evidence items, in order.
                ASSERT_TRUE(current) << period.title;
                const size_t shown = std::min<size_t>(5, current->evidence.size());
                ASSERT_EQ(table->rows.size(), shown) << period.title << " " << toRaw(current->kind);
                for (size_t i = 0; i < shown; ++i) {
                    const Evidence& item = current->evidence[i];
                    const std::vector<std::string> row{item.name, item.t ? item.t->iso8601(tz).substr(0, 10) : "",
                                                       item.detail, item.usd ? style.usd(*item.usd) : ""};
                    EXPECT_EQ(table->rows[i], row);
                    EXPECT_NE(markdown.find(markdownRow(row)), std::string::npos) << markdownRow(row);
                }
                const bool more = markdown.find("And " + std::to_string(current->evidence.size() - shown) + " more.") !=
                                  std::string::npos;
                EXPECT_EQ(more, current->evidence.size() > 5);
            }
            for (const std::vector<std::string>& row : table->rows) {
                ASSERT_EQ(row.size(), table->headers.size());
                for (size_t i = 0; i < row.size(); ++i) {
                    if (evidence && (i == 1 || i == 3)) continue;  // checked against the item above
                    expectText(row[i], period.title + " table " + table->headers[i]);
                }
            }
        }
    }
    EXPECT_EQ(next, findings.size()) << period.title;
}

// plovik-audit over the projects folder, against the reader's own counts of the same files; gives its chat count.
int64_t checkAudit(const Home& home, int64_t atLeastReplies) {
    const fs::path work = home.dir / "audit";
    fs::create_directories(work);
    const test::ScriptRun run = test::runShell(
        NudgeInstaller::shellQuoted(PLOVIK_AUDIT_BIN) + " " + NudgeInstaller::shellQuoted(home.projects.string()), "",
        {"PATH=/usr/bin:/bin"}, work);
    EXPECT_EQ(run.exitCode, 0);
    if (run.exitCode != 0) return -1;
    expectNumbers(run.out, "the reference report");

    const std::vector<ChatLog> chats =
        ClaudeCodeReader(ParseOptions{ParseOptions::Mode::reference, false, false}).readAll(home.projects);
    int64_t replies = 0, input = 0, cacheRead = 0, cacheWrite = 0, cacheWrite1h = 0, output = 0;
    for (const ChatLog& chat : chats)
        for (const Reply& reply : chat.replies) {
            ++replies;
            input += reply.input;
            cacheRead += reply.cacheRead;
            cacheWrite += reply.cacheWrite;
            cacheWrite1h += reply.cacheWrite1h;
            output += reply.output;
        }
    EXPECT_GE(replies, atLeastReplies);

    JsonDecoder decoder;
    const JsonRef document = decoder.decode(run.out);
    EXPECT_TRUE(document.isObject());
    if (!document.isObject()) return -1;
    const auto integer = [&](std::initializer_list<std::string_view> path) -> int64_t {
        JsonRef value = document;
        for (const std::string_view key : path) value = value.get(key);
        EXPECT_TRUE(value.is(JsonKind::Int));
        return value.is(JsonKind::Int) ? value.node()->integer : -1;
    };
    EXPECT_EQ(integer({"chat_files"}), static_cast<int64_t>(chats.size()));
    EXPECT_EQ(integer({"summary", "replies"}), replies);
    EXPECT_EQ(integer({"summary", "tokens", "input"}), input);
    EXPECT_EQ(integer({"summary", "tokens", "cache_read"}), cacheRead);
    EXPECT_EQ(integer({"summary", "tokens", "cache_write"}), cacheWrite);
    EXPECT_EQ(integer({"summary", "tokens", "cache_write_1h"}), cacheWrite1h);
    EXPECT_EQ(integer({"summary", "tokens", "output"}), output);
    EXPECT_EQ(integer({"summary", "tokens", "total"}), input + cacheRead + cacheWrite + output);
    return integer({"chat_files"});
}

// Linux names are bytes: a chat whose file or folder name is not UTF-8 is read by the scan and by plovik-audit like
// any other, kept in the store under the same bytes (so a rescan finds it unchanged), never skipped.
TEST(EndToEnd, NamesThatAreNotUtf8AreReadLikeAnyOther) {
    const Home home;
    const auto chat = [](const std::string& id) {
        return R"({"type":"assistant","timestamp":"2026-07-20T10:00:00.000Z","requestId":"r)" + id +
               R"(","message":{"id":"m)" + id +
               R"(","model":"claude-sonnet-4-5","usage":{"input_tokens":3,"output_tokens":5}}})" + "\n";
    };
    const std::vector<std::string> names = {"-home-me-app/a.jsonl", "-home-me-app/b\xFF\xFE.jsonl",
                                            "-home-me-caf\xE9/c.jsonl"};
    for (size_t i = 0; i < names.size(); ++i) test::writeFile(home.projects / names[i], chat(std::to_string(i)));

    const std::vector<ChatLog> chats = scanAndLoad(home, names.size());
    std::vector<std::string> files;
    for (const ChatLog& log : chats) {
        files.push_back(log.file);
        EXPECT_EQ(log.replies.size(), 1u) << log.file;
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, names);

    auto store = Store::init(home.database);
    const auto location = [](const Store::Source& s) -> std::optional<fs::path> { return s.path; };
    const ScanReport again = Scanner(store, ParseOptions::scanner(), 4).scan(location, nullptr);
    EXPECT_EQ(again.filesSeen, 3);
    EXPECT_EQ(again.filesUnchanged, 3);
    EXPECT_TRUE(again.failures.empty());

    EXPECT_EQ(checkAudit(home, 3), static_cast<int64_t>(chats.size()));
}

TEST(EndToEnd, RealLogsThroughEveryOutput) {
    const Home home;
    const size_t files = layOutProjects(home.projects);
    ASSERT_EQ(files, realLogCount());

    std::vector<ChatLog> chats = scanAndLoad(home, files);
    ASSERT_FALSE(chats.empty());

    // The nudges, with thresholds other than the defaults as the settings sheet saves them, so that the analysis
    // can only have its red line and comeback size from the installed file.
    const NudgeInstaller installer(home.claude, NudgeFiles::load(fs::path(PLOVIK_SOURCE_DIR) / "app/resources/nudges"));
    installer.install(true);
    ASSERT_TRUE(installer.status().installed());
    NudgeConfig saved = NudgeConfig::load(installer.configFile());
    saved.redK = 120;
    saved.comebackK = 80;
    saved.save(installer.configFile());
    const NudgeConfig thresholds = NudgeConfig::load(installer.configFile());
    ASSERT_EQ(thresholds, saved);

    Analysis::Settings settings = testing::realSettings();
    settings.redLine = thresholds.redK * 1000;
    settings.comeback = thresholds.comebackK * 1000;
    const Analysis analysis(std::move(chats), settings);
    const FindingStyle& style = FindingStyle::plain();

    // The findings and advice of the four periods.
    std::vector<std::vector<Finding>> findings;
    for (const Period& period : fourPeriods()) {
        findings.push_back(allFindings(analysis, period.window, period.previous, FindingSettings{}, style));
        checkFindings(period, findings.back(), buildAdvice(findings.back(), 5, style));
    }
    EXPECT_FALSE(findings[1].empty());
    EXPECT_FALSE(findings[3].empty());

    // The chat list and the page of the chat with helper chats.
    const std::vector<ChatSummary> summaries = analysis.chatSummaries();
    checkChats(analysis, summaries);
    const auto withHelpers = std::find_if(summaries.begin(), summaries.end(), [](const ChatSummary& chat) {
        return chat.id == "-home-marco-spotter/4d5611e5-241a-462a-8d15-5122611a9569.jsonl";
    });
    ASSERT_NE(withHelpers, summaries.end());
    const std::optional<ChatDetail> detail = analysis.chatDetail(withHelpers->id);
    ASSERT_TRUE(detail);
    checkDetail(*detail, *withHelpers);

    // Plan money and the comparisons from the status line's readings; the largest saving of the 30 days' problems.
    const std::vector<std::pair<double, double>> readings = {{3, 10}, {18, 12}, {40, 15}, {71, 19}, {12, 24}, {55, 30}};
    const std::vector<LimitSample> samples = statusLineReadings(home, installer, withHelpers->id, readings);
    ASSERT_EQ(samples.size(), readings.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        EXPECT_EQ(samples[i].fiveHour, readings[i].first);
        EXPECT_EQ(samples[i].sevenDay, readings[i].second);
    }
    std::optional<double> largestSaving;
    for (const Finding& f : findings[1])
        if (f.tone == Finding::Tone::problem && f.savingUSD)
            largestSaving = std::max(largestSaving.value_or(*f.savingUSD), *f.savingUSD);
    checkPlans(analysis, samples, readings.size(), largestSaving);

    // summary.json where Claude reads it, read back.
    const S built = buildSummary(analysis, kNow.seconds(), true, Plan::pro, samples, FindingSettings{});
    EXPECT_EQ(encodeSummary(buildSummary(analysis, kNow.seconds(), true, Plan::pro, samples, FindingSettings{},
                                         threadExecutor(4))),
              encodeSummary(built));
    const fs::path summaryFile = writeSummaryFile(home.claude, built);
    EXPECT_EQ(summaryFile, installer.summaryFile());
    const std::string summaryText = test::readFile(summaryFile);
    expectNumbers(summaryText, "summary.json");
    checkSummary(analysis, decodeSummary(summaryText), readings.size(), thresholds);

    // The report of each period, written as Markdown and HTML and read back.
    const fs::path exports = home.dir / "Documents";
    fs::create_directories(exports);
    const std::vector<Period> periods = fourPeriods();
    for (size_t p = 0; p < periods.size(); ++p) {
        const Period& period = periods[p];
        const Report report = Report::build(analysis, period.title, period.window.from, period.window.to,
                                            period.previous, findings[p], kNow, style, "Dollars are API-equivalent.");
        const std::string name = "Plovik report " + std::to_string(p);
        AtomicFile::write(exports / (name + ".md"), report.markdown());
        AtomicFile::write(exports / (name + ".html"), report.html());
        checkReport(analysis, period, findings[p], report, test::readFile(exports / (name + ".md")),
                    test::readFile(exports / (name + ".html")));
    }

    checkAudit(home, 1000);
}

}  // namespace
}  // namespace plovik

// The export report: golden Markdown and HTML of the hand-made chats for a week against the week before and for all
// time, the worked examples as tables, and the rendering rules on small hand-written reports.

#include "core/analysis/Analysis.h"
#include "core/reports/Report.h"
#include "tests/core/reports/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

namespace plovik {
namespace {

using testing::at;
using testing::expectGolden;
using testing::R;

// The money sentence handed to every Report::build call; the week test expects it back after
// "**Money:** " in a paragraph.
const std::string kMoneyLine = "Dollars are API-equivalent: what the same use would cost at API list prices.";

// Builds one evidence row for the project "-home-ana-docs". The first field is left empty and the
// last is "row". A missing time stays empty; otherwise at() parses the ISO text.
Evidence evidence(std::string name, std::optional<std::string> t, std::string detail, std::optional<double> usd) {
    return {std::nullopt,
            "-home-ana-docs",
            std::move(name),
            t ? std::optional(at(*t)) : std::nullopt,
            std::move(detail),
            usd,
            "row"};
}

// Findings as a caller hands them over, ranked, with every part the report shows and texts that need escaping.
std::vector<Finding> handMadeFindings() {
    // Every text of this finding carries |, <, >, & or Markdown marks, so the golden files show
    // how headings, cells and the rule's code block treat them.
    Finding noisy;
    noisy.kind = Finding::Kind::noisyContext;
    noisy.title = "Tool output | noisy <chats>";
    noisy.detail = "Over **half** of these chats is tool output & add-ons.";
    noisy.suggestion = "Run tests with `--silent` and pipe long output through `| tail -30`.";
    // The only saving among the three findings; the week test expects "worth about $1.50" with
    // this finding's action.
    noisy.savingUSD = 1.5;
    noisy.costUSD = 3;
    noisy.action = "Add a quiet-output rule to CLAUDE.md";
    // The rule turns into the report's single Code block; the week test counts exactly one.
    noisy.rule = "## Command output\n- Run **tests** quietly <always> & show failures.";
    noisy.commands = {{"ls | head", 100, 3, 1, "pipe through `| head -50`"},
                      {"git status", 50, 10, 0, "use `git status --short`"}};
    // Seven rows: one without a date, one without money and one with a line feed in its name. With
    // five shown, the report adds "And 2 more.".
    noisy.evidence = {evidence("Chat | one", "2026-03-15T08:00:00Z", "70% tool output", 0.9),
                      evidence("<b>two</b> & co", "2026-03-14T23:30:00Z", "**not bold** in a cell", 0.5),
                      evidence("three", std::nullopt, "no date", 0.4),
                      evidence("four\nlines", "2026-03-13T08:00:00Z", "a line feed in the name", std::nullopt),
                      evidence("five", "2026-03-12T08:00:00Z", "fifth", 0.1),
                      evidence("six", "2026-03-11T08:00:00Z", "sixth", 0.05),
                      evidence("seven", "2026-03-10T08:00:00Z", "seventh", 0.05)};

    Finding comeback;
    comeback.kind = Finding::Kind::bigComeback;
    comeback.title = "1 comeback into a big chat";
    comeback.detail = "Coming back after the saved chat expired re-saved 120K.";
    comeback.suggestion = "After a long break, start a fresh chat.";
    comeback.costUSD = 0.6;  // no saving
    comeback.action = "Start a fresh chat after a long break";
    comeback.evidence = {evidence("Add the basket page", "2026-03-11T09:10:00Z", "120K saved again", 0.6)};

    // A good-tone trend; its title reappears in the "Biggest win" paragraph followed by ": keep
    // going.".
    Finding trend;
    trend.kind = Finding::Kind::trend;
    trend.tone = Finding::Tone::good;
    trend.title = "Cost per message down 12%";
    trend.detail = "Each message you typed cost less.";
    trend.suggestion = "Keep it up.";
    return {noisy, comeback, trend};
}

// Copies every block holding the alternative Block, in report order, using get_if on the block
// variant.
template <typename Block>
std::vector<Block> blocksOf(const Report& report) {
    std::vector<Block> found;
    for (const Report::Block& block : report.blocks)
        if (const auto* b = std::get_if<Block>(&block)) found.push_back(*b);
    return found;
}

// Compares the whole text exactly, marks included, so "**Period:**" must be written with its
// asterisks.
bool hasHeading(const Report& report, std::string_view text) {
    for (const Report::Heading& h : blocksOf<Report::Heading>(report))
        if (h.text == text) return true;
    return false;
}

// Exact match on the stored paragraph text, before any Markdown or HTML rendering.
bool hasParagraph(const Report& report, std::string_view text) {
    for (const Report::Paragraph& p : blocksOf<Report::Paragraph>(report))
        if (p.text == text) return true;
    return false;
}

// The table right after the heading with this text.
std::optional<Report::Table> tableAfter(const Report& report, std::string_view heading) {
    // Only the block immediately after the heading counts: a heading followed by a paragraph
    // yields nullopt. The i + 1 bound keeps the look-ahead inside the vector, and an empty report
    // never enters the loop.
    for (size_t i = 0; i + 1 < report.blocks.size(); ++i) {
        const auto* h = std::get_if<Report::Heading>(&report.blocks[i]);
        if (h && h->text == heading)
            if (const auto* t = std::get_if<Report::Table>(&report.blocks[i + 1])) return *t;
    }
    return std::nullopt;
}

// Returns the first row whose first cell equals the label, or an empty vector when no row does.
std::vector<std::string> row(const Report::Table& table, std::string_view label) {
    for (const auto& r : table.rows)
        if (!r.empty() && r[0] == label) return r;
    return {};
}

// Gives the tests analysis() over the hand-made fixture chats. week() builds 2026-03-10 to
// 2026-03-17 against the seven days before, made at 09:30:12.
class ReportBuild : public testing::WithAnalysis<testing::fixtureAnalysis> {
protected:
    static Report week(const std::vector<Finding>& findings) {
        return Report::build(analysis(), "Last 7 days", at("2026-03-10T00:00:00Z"), at("2026-03-17T00:00:00Z"),
                             PreviousRange{at("2026-03-03T00:00:00Z"), at("2026-03-10T00:00:00Z")}, findings,
                             at("2026-03-17T09:30:12Z"), FindingStyle::plain(), kMoneyLine);
    }
};

// Hand-worked from the fixture (see SummaryDocumentTest): the week costs $2.449 of which re-reading $0.474,
// re-saving $0.84, fresh input $0.01, output $1.00 and a web search $0.125 ($0.12 in the plain style, which rounds
// ties to even as "%.2f" does); 12 of 56 main replies past the red line (21%), 2 of 3 ended chats under it (67%);
// the week before has 3 replies of 10K, $0.006 and no typed message.
TEST_F(ReportBuild, AWeekAgainstTheWeekBeforeGolden) {
    const Report report = week(handMadeFindings());
    expectGolden("report_week.md", report.markdown());
    expectGolden("report_week.html", report.html());

    // The lowercased period label follows "Plovik report: ", and the same text opens the blocks as
    // a level-1 heading.
    EXPECT_EQ(report.title, "Plovik report: last 7 days");
    EXPECT_EQ(report.blocks.front(), Report::Block(Report::Heading{1, "Plovik report: last 7 days"}));
    // The end 03-17 00:00 is exclusive, so the period is shown ending on 03-16; the making time is
    // shown to the minute, dropping the 12 seconds.
    EXPECT_TRUE(hasParagraph(report,
                             "**Period:** 2026-03-10 to 2026-03-16 \u00B7 compared with 2026-03-03 to 2026-03-09 "
                             "\u00B7 **Made:** 2026-03-17 09:30"));
    EXPECT_TRUE(hasParagraph(report, "**Money:** " + kMoneyLine));
    const auto headline = tableAfter(report, "Headline numbers");
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->headers, (std::vector<std::string>{"Measure", "This period", "Before"}));
    // $2.449 rounds to $2.45 and the week before's $0.006 rounds to $0.01.
    EXPECT_EQ(row(*headline, "Cost"), (std::vector<std::string>{"Cost", "$2.45", "$0.01"}));
    // The week before has no typed message, so its cost per typed message cannot be divided out.
    EXPECT_EQ(row(*headline, "$ per typed message")[2], "UNKNOWN");
    // 12 / 56 = 0.214, which is at least a tenth, so it is shown as the whole percent 21%.
    EXPECT_EQ(row(*headline, "Replies over the red line"),
              (std::vector<std::string>{"Replies over the red line", "21%", "0%"}));
    // 2 / 3 = 0.667 gives 67%; the week before shows UNKNOWN for this ratio.
    EXPECT_EQ(row(*headline, "Hand-off rate (chats ended under the red line)"),
              (std::vector<std::string>{"Hand-off rate (chats ended under the red line)", "67%", "UNKNOWN"}));
    EXPECT_EQ(row(*headline, "Big comebacks"),
              (std::vector<std::string>{"Big comebacks", "1 \u00B7 $0.60", "0 \u00B7 $0.00"}));
    // All 57 replies count here, the helper's and the unpriced one included.
    EXPECT_EQ(row(*headline, "Replies"), (std::vector<std::string>{"Replies", "57", "3"}));
    // The median main context of 5000 tokens is written in thousands as 5K.
    EXPECT_EQ(row(*headline, "Typical chat size"), (std::vector<std::string>{"Typical chat size", "5K", "10K"}));
    EXPECT_TRUE(hasParagraph(report, "1 reply from a model without a price is left out of the money."));
    const auto went = tableAfter(report, "Where it went");
    ASSERT_TRUE(went);
    // Each share is the part's dollars over the $2.449 total: 0.474 → 0.1936 (19%), 0.84 → 0.343
    // (34%), 0.01 → 0.0041 (0.4%, under a tenth so one decimal), 1.0 → 0.408 (41%) and 0.125 →
    // 0.051 (5.1%).
    EXPECT_EQ(went->rows, (std::vector<std::vector<std::string>>{{"Re-reading the chat", "$0.47", "19%"},
                                                                 {"Saving the chat again", "$0.84", "34%"},
                                                                 {"New input", "$0.01", "0.4%"},
                                                                 {"Claude's answers", "$1.00", "41%"},
                                                                 {"Web searches", "$0.12", "5.1%"}}));
    // Built from the saving finding's action with its first letter lowercased and its $1.50
    // saving, then the good trend's title.
    EXPECT_TRUE(hasParagraph(report,
                             "Biggest win: add a quiet-output rule to CLAUDE.md, worth about $1.50 in this "
                             "period. Cost per message down 12%: keep going."));
    // The finding heading is "F5 · " plus the raw title. Its | and <> stay unescaped in the block,
    // and escaping happens only when the block is rendered.
    EXPECT_TRUE(hasHeading(report, "F5 \u00B7 Tool output | noisy <chats>"));
    // Seven evidence rows minus the five shown.
    EXPECT_TRUE(hasParagraph(report, "And 2 more."));
    EXPECT_TRUE(hasHeading(report, "Last 6 weeks"));
    EXPECT_EQ(blocksOf<Report::Code>(report).size(), 1u);
}

TEST_F(ReportBuild, AllTimeGolden) {
    // No period bounds, no previous range and no findings: the report covers everything the
    // analysis holds.
    const Report report = Report::build(analysis(), "All time", std::nullopt, std::nullopt, std::nullopt, {},
                                        at("2026-03-17T09:30:00Z"), FindingStyle::plain(), kMoneyLine);
    expectGolden("report_all_time.md", report.markdown());
    expectGolden("report_all_time.html", report.html());

    EXPECT_EQ(report.title, "Plovik report: all time");
    EXPECT_TRUE(hasParagraph(report, "**Period:** All time \u00B7 **Made:** 2026-03-17 09:30"));
    const auto headline = tableAfter(report, "Headline numbers");
    ASSERT_TRUE(headline);
    // Without a previous range, the "Before" column is dropped.
    EXPECT_EQ(headline->headers, (std::vector<std::string>{"Measure", "This period"}));
    // All of it: the 30 days' $2.4558, $20 on 02-01 and legacy's first $0.0002.
    EXPECT_EQ(row(*headline, "Cost"), (std::vector<std::string>{"Cost", "$22.46"}));
    // The "What to do" section appears even with no findings, holding the "Nothing to fix"
    // paragraph.
    EXPECT_TRUE(hasHeading(report, "What to do"));
    EXPECT_TRUE(hasParagraph(report, "Nothing to fix: no habit crossed a threshold in this period."));
    EXPECT_TRUE(hasParagraph(report, "Nothing stood out in this period."));
    EXPECT_TRUE(blocksOf<Report::Bullets>(report).size() == 1u);  // the notes only: no advice items
}

// The end 03-08 00:00 is exclusive, so the last included microsecond falls on 03-07, and that is
// the day printed; the previous range likewise ends on 02-28.
TEST_F(ReportBuild, TheEndDayIsTheDayOfTheLastMicrosecond) {
    const Report report = Report::build(analysis(), "Week", at("2026-03-01T00:00:00Z"), at("2026-03-08T00:00:00Z"),
                                        PreviousRange{at("2026-02-22T00:00:00Z"), at("2026-03-01T00:00:00Z")}, {},
                                        at("2026-03-08T12:00:00Z"), FindingStyle::plain(), kMoneyLine);
    EXPECT_TRUE(hasParagraph(report,
                             "**Period:** 2026-03-01 to 2026-03-07 \u00B7 compared with 2026-02-22 to 2026-02-28 "
                             "\u00B7 **Made:** 2026-03-08 12:00"));
}

// Each case gives evidence counts and the rows shown: up to five rows appear, and any rest is
// counted in an "And N more." paragraph, with N = items − 5.
TEST_F(ReportBuild, EvidenceShowsTheFirstFiveRowsAndCountsTheRest) {
    const struct {
        size_t items;
        size_t rows;
        std::optional<std::string> more;
    } cases[] = {
        {0, 0, std::nullopt}, {4, 4, std::nullopt}, {5, 5, std::nullopt}, {6, 5, "And 1 more."}, {7, 5, "And 2 more."}};
    for (const auto& c : cases) {
        // resize keeps the first c.items of the seven hand-made rows. The filler row would only be
        // used for counts above seven, which no case reaches.
        Finding finding = handMadeFindings()[0];
        finding.evidence.resize(c.items, evidence("x", std::nullopt, "y", std::nullopt));
        const Report report = week({finding});
        const std::vector<Report::Table> tables = blocksOf<Report::Table>(report);
        const auto chats = std::find_if(tables.begin(), tables.end(),
                                        [](const Report::Table& t) { return t.headers.front() == "Chat"; });
        // With no evidence at all, no table headed "Chat" is made, so the search ends at
        // tables.end() and counts zero rows.
        EXPECT_EQ(chats == tables.end() ? 0u : chats->rows.size(), c.rows) << c.items;
        // Checks that the count paragraph appears exactly when a case expects one; the next check
        // tells which count it names.
        EXPECT_EQ(hasParagraph(report, "And 1 more.") || hasParagraph(report, "And 2 more."), c.more.has_value());
        if (c.more) {
            EXPECT_TRUE(hasParagraph(report, *c.more)) << c.items;
        }
    }
}

// One chat a week, on Wednesdays from 2026-01-07.
Analysis weeklyChats(int weeks) {
    std::vector<ChatLog> chats;
    for (int i = 0; i < weeks; ++i) {
        // One week is 7 × 86,400,000,000 microseconds, so chat i lands at noon on the Wednesday i
        // weeks after 2026-01-07.
        const Instant t{at("2026-01-07T12:00:00Z").micros + int64_t{i} * 7 * 86'400'000'000};
        chats.push_back(testing::chatAt(fmt::format("-home-ana-w/w{}.jsonl", i), {R(t).read(100000)}));
    }
    return Analysis(std::move(chats), testing::fixtureSettings());
}

// A single week gets no weekly table, and two or more get one row per week up to eight. 2026-01-07
// is a Wednesday, so its week starts Monday 01-05. With 12 weeks, the shown eight start at week 5:
// 01-07 + 28 days is Wednesday 02-04, whose Monday is 02-02.
TEST(ReportWeeks, TheLastEightOfAtLeastTwoWeeks) {
    const struct {
        int weeks;
        std::optional<std::string> heading;
        std::string first;
    } cases[] = {{1, std::nullopt, ""},
                 {2, "Last 2 weeks", "2026-01-05"},
                 {12, "Last 8 weeks", "2026-02-02"}};  // weeks 5 to 12 of 12
    for (const auto& c : cases) {
        const Analysis analysis = weeklyChats(c.weeks);
        const Report report = Report::build(analysis, "All time", std::nullopt, std::nullopt, std::nullopt, {},
                                            at("2026-06-01T00:00:00Z"), FindingStyle::plain(), kMoneyLine);
        for (const Report::Heading& h : blocksOf<Report::Heading>(report))
            EXPECT_TRUE(!h.text.starts_with("Last ") || h.text == c.heading) << h.text;
        if (!c.heading) continue;
        const auto table = tableAfter(report, *c.heading);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->headers,
                  (std::vector<std::string>{"Week", "Cost", "$ per typed message", "Over the red line"}));
        EXPECT_EQ(table->rows.size(), static_cast<size_t>(std::min(c.weeks, 8)));
        // The first row is the oldest week shown. These chats type no message, so their
        // per-message cost is UNKNOWN.
        EXPECT_EQ(table->rows.front(), (std::vector<std::string>{c.first, "$0.02", "UNKNOWN", "0%"}));
    }
    // The weeks stop at the period's end: up to 2026-01-14 only the first week has replies.
    const Analysis analysis = weeklyChats(12);
    // Only the first chat's reply falls inside 01-07 to 01-14, leaving a single week and so no
    // weekly table, although eleven later weeks exist.
    const Report report =
        Report::build(analysis, "Week", at("2026-01-07T00:00:00Z"), at("2026-01-14T00:00:00Z"), std::nullopt, {},
                      at("2026-06-01T00:00:00Z"), FindingStyle::plain(), kMoneyLine);
    for (const Report::Heading& h : blocksOf<Report::Heading>(report)) EXPECT_FALSE(h.text.starts_with("Last "));
}

// A week in 2025, before any fixture reply. Sums show zero, ratios and the median show UNKNOWN,
// and the split table is left out.
TEST_F(ReportBuild, APeriodWithoutRepliesShowsUnknownsAndNoSplit) {
    const Report report =
        Report::build(analysis(), "Quiet week", at("2025-01-01T00:00:00Z"), at("2025-01-08T00:00:00Z"), std::nullopt,
                      {}, at("2026-03-17T09:30:00Z"), FindingStyle::plain(), kMoneyLine);
    EXPECT_EQ(report.title, "Plovik report: quiet week");
    EXPECT_FALSE(hasHeading(report, "Where it went"));
    EXPECT_TRUE(hasHeading(report, "What to do"));
    const auto headline = tableAfter(report, "Headline numbers");
    ASSERT_TRUE(headline);
    // The rows have two cells each because there is no previous range.
    EXPECT_EQ(headline->rows, (std::vector<std::vector<std::string>>{
                                  {"Cost", "$0.00"},
                                  {"$ per typed message", "UNKNOWN"},
                                  {"Replies over the red line", "UNKNOWN"},
                                  {"Hand-off rate (chats ended under the red line)", "UNKNOWN"},
                                  {"Big comebacks", "0 \u00B7 $0.00"},
                                  {"Chats", "0"},
                                  {"Messages typed", "0"},
                                  {"Replies", "0"},
                                  {"Typical chat size", "UNKNOWN"},
                              }));
}

// Exactly zero gives "0%". A magnitude under 0.001 gives "<0.1%", sign dropped. Under a tenth the
// value gets one decimal, and from a tenth up a whole percent. 0.0999 is still under a tenth, so
// it keeps one decimal and prints 9.99 as "10.0%". 0.125 is 12.5 and rounds away from zero to 13%
// (or −13%).
TEST(ReportPercentText, ZeroBelowATenthOneDecimalAndWholePercents) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0, "0%"},          {0.0004, "<0.1%"}, {-0.0004, "<0.1%"}, {0.001, "0.1%"}, {0.075, "7.5%"},
        {0.05, "5.0%"},     {0.0999, "10.0%"}, {0.1, "10%"},       {0.125, "13%"},  {-0.125, "-13%"},
        {0.2142857, "21%"}, {1, "100%"},       {2.5, "250%"},
    };
    for (const auto& c : cases) EXPECT_EQ(Report::percentText(c.fraction), c.text) << c.fraction;
}

// ---- rendering ----------------------------------------------------------------------------------

std::string style() {
    // The HTML output places this file's text right after the escaped title.
    return test::readFile(test::testData("reports/style.html"));  // the 640 characters of the page style
}

TEST(ReportRender, AnEmptyReportAndAnEscapedTitle) {
    // The size check catches a changed or missing style file before it can mislead the HTML
    // comparison.
    ASSERT_EQ(style().size(), 640u);
    const Report empty{"Q&A <week>", {}};
    // Markdown leaves the title out, so a report with no blocks renders only the closing line
    // feed.
    EXPECT_EQ(empty.markdown(), "\n");
    EXPECT_EQ(empty.html(), "<!doctype html><html><head><meta charset=\"utf-8\"><title>Q&amp;A &lt;week&gt;" + style() +
                                "</body></html>");
}

TEST(ReportRender, EveryBlockKindInMarkdownAndHtml) {
    const Report report{
        "t",
        {Report::Heading{3, "F5 \u00B7 a **b** <c>"}, Report::Paragraph{"**Period:** 2026-03-01 to 2026-03-07"},
         Report::Bullets{{"**Do it**: now", "`x` & y"}},
         Report::Table{{"A|B", "<C>"}, {{"a|b\nc", "**x** & <y>"}, {"", "z"}}},
         Report::Code{"## Rule\n- **keep** <short>"}}};
    // In Markdown, heading, paragraph and bullet texts keep their ** and backticks, and the
    // heading's <> are escaped. Cells escape |, <>, & and **, and turn a line feed into a space;
    // an empty cell renders as "|  |". The code block is fenced and kept verbatim.
    EXPECT_EQ(report.markdown(),
              "### F5 \u00B7 a **b** \\<c\\>\n\n"
              "**Period:** 2026-03-01 to 2026-03-07\n\n"
              "- **Do it**: now\n- `x` & y\n\n"
              "| A\\|B | \\<C\\> |\n| --- | --- |\n| a\\|b c | \\*\\*x\\*\\* \\& \\<y\\> |\n|  | z |\n\n"
              "```\n## Rule\n- **keep** <short>\n```\n");
    // In HTML, ** and backtick pairs in headings, paragraphs and bullets become <b> and <code>.
    // Table cells and <pre> only escape &, < and >, keeping |, ** and line feeds as they are.
    EXPECT_EQ(report.html(), "<!doctype html><html><head><meta charset=\"utf-8\"><title>t" + style() +
                                 "<h3>F5 \u00B7 a <b>b</b> &lt;c&gt;</h3>\n"
                                 "<p><b>Period:</b> 2026-03-01 to 2026-03-07</p>\n"
                                 "<ul><li><b>Do it</b>: now</li><li><code>x</code> &amp; y</li></ul>\n"
                                 "<table><tr><th>A|B</th><th>&lt;C&gt;</th></tr>"
                                 "<tr><td>a|b\nc</td><td>**x** &amp; &lt;y&gt;</td></tr><tr><td></td><td>z</td></tr>"
                                 "</table>\n"
                                 "<pre>## Rule\n- **keep** &lt;short&gt;</pre>\n"
                                 "</body></html>");
}

// Chat titles and first prompts reach table cells as typed: nothing in them may turn into formatting, a link, an
// image to fetch or a tag in a Markdown viewer.
TEST(ReportRender, MarkdownCellsEscapeWhatMarkdownAndHtmlWouldRead) {
    const struct {
        const char* cell;
        const char* markdown;
    } cases[] = {
        {"fix `main.cpp` **now**", "fix \\`main.cpp\\` \\*\\*now\\*\\*"},
        {"<img src=https://example.com/x.png>", "\\<img src=https://example.com/x.png\\>"},
        {"<b>bold</b> & &amp;", "\\<b\\>bold\\</b\\> \\& \\&amp;"},
        {"![a](http://x/y.png) [l](u)", "!\\[a\\](http://x/y.png) \\[l\\](u)"},
        {"_it_ ~~gone~~ a\\*b", "\\_it\\_ \\~\\~gone\\~\\~ a\\\\\\*b"},
        {"two\r\nlines | x", "two  lines \\| x"},
        {"caf\u00E9 $1.50 #3", "caf\u00E9 $1.50 #3"},
    };
    for (const auto& c : cases) {
        const Report report{"t", {Report::Table{{"Chat"}, {{c.cell}}}}};
        EXPECT_EQ(report.markdown(), std::string("| Chat |\n| --- |\n| ") + c.markdown + " |\n") << c.cell;
    }
}

// The findings' texts, with tool, project and command names in them, reach headings, paragraphs and bullets as plain
// text: nothing in them may turn into formatting, a link, a tag, an entity, a block of its own or the end of a
// heading, and what Markdown cannot read as syntax is left as it is.
TEST(ReportRender, PlainTextInHeadingsParagraphsAndBulletsIsEscaped) {
    const struct {
        const char* plain;
        const char* markdown;
    } cases[] = {
        {"Tool <x> & [y](javascript:z) ![i](u)", "Tool \\<x\\> & \\[y\\](javascript:z) !\\[i\\](u)"},
        {"**bold** `code` a\\b", "\\*\\*bold\\*\\* \\`code\\` a\\\\b"},
        {"snake_case _it_ ~/.claude ~~gone~~", "snake_case \\_it\\_ ~/.claude ~\\~gone\\~\\~"},
        {"&amp; &#60; & more", "\\&amp; \\&#60; & more"},
        {"line\nbreak\r\n# x\ttab\u2028end", "line break  # x tab end"},
        {"# heading", "\\# heading"},
        {"- item", "\\- item"},
        {"+ item", "\\+ item"},
        {"12. item", "12\\. item"},
        {"3) item", "3\\) item"},
        {"    code", "code"},
        {"\n---", "\\---"},
        {"2026 report", "2026 report"},
        {"Heavier start in my-app (+20%) \u00B7 $1.50, #3", "Heavier start in my-app (+20%) \u00B7 $1.50, #3"},
    };
    for (const auto& c : cases) {
        const Report report{"t", {Report::Paragraph{Report::literal(c.plain)}}};
        EXPECT_EQ(report.markdown(), std::string(c.markdown) + "\n") << c.plain;
    }

    // Marks of the report's own around plain text; a code span is fenced past the backticks inside it.
    const Report report{
        "t",
        {Report::Heading{3, "F5 \u00B7 " + Report::literal("a # b ##")},
         Report::Paragraph{"**Suggestion:** " + Report::literal("x*y")},
         Report::Paragraph{"`" + Report::literal("a`b") + "` and `" + Report::literal("`a") + "`"},
         Report::Bullets{{Report::literal("- x"), "**" + Report::literal("a_b") + "**: " + Report::literal("1. y")}}}};
    // A trailing "##" is escaped so it cannot close the heading. A code span whose content holds a
    // backtick gets a double-backtick fence, padded with a space when the content starts with a
    // backtick. Only the leading "- x" of a bullet is escaped; "1. y" after the report's own
    // "**a_b**: " stays as it is.
    EXPECT_EQ(report.markdown(),
              "### F5 \u00B7 a \\# b \\##\n\n"
              "**Suggestion:** x\\*y\n\n"
              "``a`b`` and `` `a ``\n\n"
              "- \\- x\n- **a_b**: 1. y\n");
}

// The fence is one backtick longer than the longest run inside, but never shorter than three: a
// run of three gives four, five give six.
TEST(ReportRender, CodeIsFencedLongerThanAnyRunOfBackticksInIt) {
    const struct {
        const char* code;
        const char* fence;
    } cases[] = {
        {"## Rule\n- `npm test`: add `--silent`.", "```"},
        {"a ``` b", "````"},
        {"```\n# not a heading", "````"},
        {"x`````", "``````"},
    };
    for (const auto& c : cases) {
        const Report report{"t", {Report::Code{c.code}}};
        EXPECT_EQ(report.markdown(), std::string(c.fence) + "\n" + c.code + "\n" + c.fence + "\n") << c.code;
    }
}

// A right-to-left override in a chat title would reverse the rest of the line in a viewer and in the PDF.
TEST(ReportRender, BidiControlsFromTheLogsAreLeftOut) {
    // Both U+202E and U+2066 are bidirectional controls; they are dropped from every block kind in
    // both outputs.
    const std::string hostile = "Fix \u202Etxt.exe\u2066 build";
    const Report report{"t",
                        {Report::Heading{3, hostile}, Report::Paragraph{hostile}, Report::Bullets{{hostile}},
                         Report::Table{{"Chat"}, {{hostile}}}, Report::Code{hostile}}};
    // The title "t" cannot contain the phrase, so the expected count of 5 is one per block:
    // heading, paragraph, bullet, cell and code.
    for (const std::string& text : {report.markdown(), report.html()}) {
        EXPECT_EQ(text.find("\u202E"), std::string::npos);
        EXPECT_EQ(text.find("\u2066"), std::string::npos);
        const std::string_view inOrder = "Fix txt.exe build";
        size_t count = 0;
        // This loop variable shadows testing::at within the loop.
        for (size_t at = text.find(inOrder); at != std::string::npos; at = text.find(inOrder, at + 1)) ++count;
        EXPECT_EQ(count, 5u) << text;
    }
}

// &, < and > are escaped first, so tags and entities in the input show as text. ** and backtick
// marks are then paired left to right, and a last mark without a partner stays literal. In
// "***b***" the first two asterisks open bold, so one asterisk is left on each side. A backslash
// turns the mark after it into plain text and is dropped, "\\" gives one backslash, and a
// backslash before any other character is kept.
TEST(ReportRender, MarksArePairedAndAnUnpairedLastOneStays) {
    const struct {
        const char* text;
        const char* html;
    } cases[] = {
        {"no marks", "no marks"},
        {"one ** mark", "one ** mark"},
        {"**a** b ** c", "<b>a</b> b ** c"},
        {"**a** **b**", "<b>a</b> <b>b</b>"},
        {"`a` and `b", "<code>a</code> and `b"},
        {"**`a`**", "<b><code>a</code></b>"},
        {"a ***b***", "a <b>*b</b>*"},
        {"<b>&amp;</b>", "&lt;b&gt;&amp;amp;&lt;/b&gt;"},
        {"\\*\\*a\\*\\* \\`b\\` c\\\\ d\\e", "**a** `b` c\\ d\\e"},  // escaped marks are plain
        {"**a\\*\\*b** `\\``", "<b>a**b</b> <code>`</code>"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Report::htmlEscape(c.text), c.html) << c.text;
}

}  // namespace
}  // namespace plovik

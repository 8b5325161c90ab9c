/*
 * Tests the functions behind the starting-weight screen that turn StartingWeight rows into what it
 * shows: the headline comparing the latest month of main chats with the one before, month keys
 * read as dates and text, the month bar chart, and the by-project table. Every test builds its
 * rows with the local row helper and passes the fixed kToday. The table-driven tests loop over a
 * local Case struct and put the case name or index in each failure message.
 */
#include "app/look/Palette.h"
#include "app/screens/start/StartingWeight.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace plovik {

namespace {

using namespace StartingWeightScreen;

// A fixed "today" keeps results off the real clock; a month key with no number in it falls back to
// this date, as the "x" and "" cases show.
const QDate kToday(2026, 8, 1);

// Defaults make a main-chat row with no project and three chats; the braces fill StartingWeight
// with month, project, helpers flag, chats and median in that order, unlike this helper's
// parameter order.
StartingWeight row(const char* month, std::optional<int64_t> median, bool helpers = false,
                   std::optional<std::string> project = std::nullopt, int64_t chats = 3) {
    return StartingWeight{month, std::move(project), helpers, chats, median};
}

}  // namespace

class StartingWeightTest : public QObject {
    Q_OBJECT

private slots:
    void headlineReadsTheLatestMainMonthAgainstTheOneBefore() {
        struct Case {
            const char* name;
            std::vector<StartingWeight> rows;
            const char* number;
            const char* caption;
            const char* change;  // null: no change line
            QColor colour;
        };
        // Worked numbers: May 10,000 against April 11,000 is -1,000/11,000, about -9.1%, so "↓ 9%"
        // in green; 12,000 against 1,000 is 12 times, shown as "12×". A 0 previous median gives no
        // change line. As these cases show, 5,000 reads "5.0K" while 10,000 and 12,000 read "10K"
        // and "12K".
        const std::vector<Case> cases = {
            {"no rows", {}, "—", "main chats, ", nullptr, Palette::textTertiary},
            {"helpers only", {row("2026-05", 20000, true)}, "—", "main chats, ", nullptr, Palette::textTertiary},
            {"one month", {row("2026-03", 12000)}, "12K", "main chats, Mar 2026", nullptr, Palette::textTertiary},
            // Helper rows around the main ones change nothing; the earlier main month is the one compared with.
            {"lower",
             {row("2026-04", 11000), row("2026-04", 90000, true), row("2026-05", 10000), row("2026-05", 1, true)},
             "10K", "main chats, May 2026", "↓ 9% vs before", Palette::accentGreen},
            // The text rounds the change away, the colour still follows the raw medians.
            {"a hair higher", {row("2026-06", 100000), row("2026-07", 100100)}, "100K", "main chats, Jul 2026",
             "→ same as before", Palette::accentRed},
            {"ten times", {row("2026-06", 1000), row("2026-07", 12000)}, "12K", "main chats, Jul 2026",
             "↑ 12× vs before", Palette::accentRed},
            {"previous zero", {row("2026-06", 0), row("2026-07", 5000)}, "5.0K", "main chats, Jul 2026",
             nullptr, Palette::accentRed},
        };
        for (const Case& c : cases) {
            const Headline headline = StartingWeightScreen::headline(c.rows, kToday);
            QVERIFY2(headline.number == QString::fromUtf8(c.number), c.name);
            QVERIFY2(headline.caption == QString::fromUtf8(c.caption), qPrintable(headline.caption));
            QVERIFY2(headline.change == (c.change ? std::optional(QString::fromUtf8(c.change)) : std::nullopt), c.name);
            // The colour is only checked where a change line is expected, so the colours given for
            // the no-change cases are never compared.
            if (c.change) QVERIFY2(headline.changeColour == c.colour, c.name);
        }
    }

    void monthKeysAreReadFromTheirText() {
        struct Case {
            const char* key;
            QDate date;
            const char* text;
        };
        // A key is split on '-' into year and month pieces. The year is filled in with January
        // when no month follows, and month 13 of 2025 becomes January 2026.
        const std::vector<Case> cases = {
            {"2026-03", QDate(2026, 3, 1), "Mar 2026"},
            {"2026", QDate(2026, 1, 1), "Jan 2026"},
            {"x", kToday, "Aug 2026"},
            {"", kToday, "Aug 2026"},
            {"--2025--11-", QDate(2025, 11, 1), "Nov 2025"},  // empty pieces dropped
            {"2025-x-02", QDate(2025, 2, 1), "Feb 2025"},     // only the pieces that are numbers count
            {"2025-13", QDate(2026, 1, 1), "Jan 2026"},       // a calendar runs on into the next year
        };
        for (const Case& c : cases) {
            QVERIFY2(monthDate(c.key, kToday) == c.date, c.key);
            QVERIFY2(monthText(c.key, kToday) == QString::fromUtf8(c.text), c.key);
        }
    }

    // One slot per calendar month from the first bar to the last, main chats left of helper agents, and no bar for a
    // row without a median.
    void monthChartHasABarPerRowWithAMedian() {
        // April has a row but no median, so it gets no bar; May has no row at all. Both still get
        // a tick, because the axis covers every calendar month between the first and last bar.
        const std::vector<StartingWeight> rows = {row("2026-03", 10000), row("2026-03", 4000, true),
                                                  row("2026-04", std::nullopt), row("2026-06", 12000)};
        const charts::ChartSpec chart = monthChart(rows, kToday);
        QCOMPARE(chart.marks.size(), size_t{2});
        const auto& main = std::get<charts::BarMark>(chart.marks[0]);
        const auto& helpers = std::get<charts::BarMark>(chart.marks[1]);
        QCOMPARE(main.name, QStringLiteral("Main chats"));
        QCOMPARE(helpers.name, QStringLiteral("Helper agents"));
        QCOMPARE(main.fill.top, Palette::accentGreen);
        QCOMPARE(helpers.fill.top, Palette::accentPurple);
        QCOMPARE(main.cornerRadius, 3.0);
        // The x value of a month is year × 12 + (month − 1), so March 2026 is 24,314 and June is
        // three more.
        const double march = 2026 * 12 + 2;
        QCOMPARE(main.xs, (std::vector<double>{march, march + 3}));
        QCOMPARE(main.ys, (std::vector<double>{10000, 12000}));
        QCOMPARE(helpers.xs, (std::vector<double>{march}));
        // Both series share one slot per month: main chats are shifted left, helpers right, and
        // their widths together fit within one slot so bars of neighbouring months never overlap.
        QVERIFY(main.offset < 0 && helpers.offset > 0 && main.width + helpers.width <= 1);
        QVERIFY(chart.legend.shown);

        QStringList marks;
        for (const charts::Tick& tick : *chart.x.ticks) marks << tick.label;
        QCOMPARE(marks, QStringLiteral("Mar 26,Apr 26,May 26,Jun 26").split(u','));
        QCOMPARE(chart.y.label(20000), QStringLiteral("20K"));
        // A value such as 2.5 gets an empty label, while 20,000 gets "20K".
        QCOMPARE(chart.y.label(2.5), QString());
    }

    void projectTableRunsNewestFirstWithEachProjectsChange() {
        // Project keys are folder names with '-' for '/'; the table shows only the last piece, so
        // "-home-me-shop" reads "shop".
        const std::string shop = "-home-me-shop", api = "-home-me-api", zeta = "-home-me-zeta";
        const std::vector<StartingWeight> rows = {
            row("2026-03", 10000, false, shop),     row("2026-03", 50000, true, shop),
            row("2026-04", 0, false, std::nullopt), row("2026-05", 7000, false, std::nullopt),
            row("2026-05", 9000, true, api),        row("2026-06", 5000, false, api),
            row("2026-06", 9200, false, shop),      row("2026-06", 100000, false, zeta),
            row("2026-07", 100100, false, zeta),
        };
        struct Line {
            std::string project;
            const char* name;
            const char* month;
            const char* change;
            QColor colour;
        };
        // The en dash marks a row with no earlier main month to compare with, or with a 0 median
        // to compare against.
        const char* dash = "\u2013";
        // zeta's newest month is the newest of all; api and shop share June, in the order of their names; the rows
        // without a project come last, as the project "".
        const std::vector<Line> expected = {
            {zeta, "zeta", "Jul 2026", "→ same as before", Palette::accentRed},
            {zeta, "", "Jun 2026", dash, Palette::textTertiary},
            {api, "api", "Jun 2026", dash, Palette::textTertiary},
            // June against March: the project's previous month with main chats, not the calendar's.
            {shop, "shop", "Jun 2026", "↓ 8%", Palette::accentGreen},
            {shop, "", "Mar 2026", dash, Palette::textTertiary},
            {"", "", "May 2026", dash, Palette::textTertiary},  // against 0: no change to tell
            {"", "", "Apr 2026", dash, Palette::textTertiary},
        };
        const std::vector<ProjectRow> table = projectRows(rows, kToday);
        QCOMPARE(table.size(), expected.size());
        // A project's name appears only on its newest row; its older rows carry an empty name, as
        // in the expected list.
        for (size_t i = 0; i < table.size(); ++i) {
            const QByteArray at = QByteArray::number(static_cast<int>(i));
            QVERIFY2(table[i].project == expected[i].project, at);
            QVERIFY2(table[i].name == QString::fromUtf8(expected[i].name), at);
            QVERIFY2(table[i].month == QString::fromUtf8(expected[i].month), at);
            QVERIFY2(table[i].change == QString::fromUtf8(expected[i].change), qPrintable(table[i].change));
            QVERIFY2(table[i].changeColour == expected[i].colour, at);
        }
        // Row 3 is shop's June row: three chats from the helper's default, and a median of 9,200
        // shown as "9.2K", which is 8% below March's 10,000.
        QCOMPARE(table[3].chats, QStringLiteral("3"));
        QCOMPARE(table[3].median, QStringLiteral("9.2K"));
        // A project's name is drawn without the bidirectional controls of its folder name.
        const std::vector<ProjectRow> reversed = projectRows({row("2026-03", 10000, false, "-home-me-\u202epohs")}, kToday);
        QCOMPARE(reversed.front().name, QStringLiteral("pohs"));
    }
};

// Registers the class as a Qt test with the app's test runner; the moc include at the end supplies
// the meta-object code that Q_OBJECT and the private slots need.
PLOVIK_APP_TEST(StartingWeightTest);

}  // namespace plovik

#include "StartingWeightTest.moc"

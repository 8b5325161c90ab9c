/*
 * Tests the welcome sheet's pure logic in the Welcome namespace. It covers how the inputs map to
 * the four setup steps, which folder row and buttons to show, what the first look holds, the
 * sheet's sizes, the home abbreviation and the progress pill's text. Most tests are tables of
 * named rows: each row is run through one function, the result is compared whole, and the row's
 * name is the failure message. No widgets are built; every function takes plain values and returns
 * plain values.
 */
#include "app/look/Palette.h"
#include "app/screens/help/Welcome.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

using Kind = GlassPillButton::Kind;
using Welcome::FirstLook;
using Welcome::FolderCase;
using Welcome::State;

namespace {

// Fills the seven state inputs from four flags. Connected and ready are each repeated for two
// inputs, and the sixth input is always false.
State stateOf(bool connected, bool ready, bool sawAdvice, bool nudges) {
    return Welcome::state({connected, connected, ready, ready, nudges, false, sawAdvice});
}

}  // namespace

class WelcomeLogicTest : public QObject {
    Q_OBJECT

private slots:
    void stateCountsTheFourSteps() {
        struct Row {
            const char* name;
            Welcome::StateInputs in;
            State state;
        };
        // Traced from the rows, a step counts for the connection (which needs the first two inputs
        // together), for the sixth input, for the seventh and for the fifth. Ready numbers set a
        // flag in the state but add no step, so "all four" is the only row at 4.
        const std::vector<Row> rows = {
            {"nothing", {}, {}},
            {"main row out of reach", {true, false, false, false, false, false, false}, {}},
            {"connected", {true, true, false, false, false, false, false}, {true, false, false, false, false, 1}},
            {"analysis without chats",
             {true, true, true, false, false, false, false},
             {true, false, false, false, false, 1}},
            {"numbers alone are no step",
             {true, true, true, true, false, false, false},
             {true, true, false, false, false, 1}},
            {"plan told, no folder",
             {false, false, false, false, false, true, false},
             {false, false, false, true, false, 1}},
            {"all four", {true, true, true, true, true, true, true}, {true, true, true, true, true, 4}},
            {"advice and nudges without a folder",
             {false, true, false, false, true, false, true},
             {false, false, true, false, true, 2}},
        };
        for (const Row& row : rows) QVERIFY2(Welcome::state(row.in) == row.state, row.name);
    }

    void folderRowTakesTheFirstCaseThatApplies() {
        struct Row {
            const char* name;
            Welcome::FolderInputs in;
            Welcome::FolderRow row;
        };
        const QString reading = QStringLiteral("Reading your chats…");
        // Traced from the rows, the cases are tried in order. No folder (first input false) wins
        // even over a scan. A scan (third input) then beats an unreachable folder, while a build
        // (fourth input) does not. Next comes a build over numbers, then a grouped chat count, and
        // last a connected row with no hint.
        const std::vector<Row> rows = {
            {"no folder",
             {},
             {FolderCase::noFolder, false, QStringLiteral("Plovik only reads it."),
              QStringLiteral("Choose projects folder…")}},
            {"no folder while scanning",
             {false, false, true, true, false, 0},
             {FolderCase::noFolder, false, QStringLiteral("Plovik only reads it."),
              QStringLiteral("Choose projects folder…")}},
            {"out of reach",
             {true, false, false, false, true, 12},
             {FolderCase::unreachable, false, QStringLiteral("Plovik can't open this folder."),
              QStringLiteral("Choose it again…")}},
            {"out of reach while scanning",
             {true, false, true, false, false, 0},
             {FolderCase::connected, true, reading, {}}},
            {"out of reach while building",
             {true, false, false, true, false, 0},
             {FolderCase::unreachable, false, QStringLiteral("Plovik can't open this folder."),
              QStringLiteral("Choose it again…")}},
            {"scanning", {true, true, true, false, false, 0}, {FolderCase::connected, true, reading, {}}},
            {"building over numbers", {true, true, false, true, true, 40}, {FolderCase::connected, true, reading, {}}},
            {"ready",
             {true, true, false, false, true, 12345},
             {FolderCase::connected, false, QStringLiteral("· 12,345 chats read"), {}}},
            {"connected, nothing read", {true, true, false, false, false, 0}, {FolderCase::connected, false, {}, {}}},
        };
        for (const Row& row : rows) {
            const Welcome::FolderRow got = Welcome::folderRow(row.in);
            // The hint that came out is appended, so a failure shows the text actually produced.
            QVERIFY2(got == row.row, qPrintable(QString::fromLatin1(row.name) + QStringLiteral(": ") + got.hint));
        }
    }

    void buttonsLeadToTheStepThatMattersNext() {
        struct Row {
            const char* name;
            State state;
            Welcome::ButtonLook advice;
            Welcome::ButtonLook nudges;
            QString main;
        };
        // The install text that the nudges button's hint repeats once nudges are set up.
        const QString installed = QStringLiteral("Aug 1, 2026");
        const QString advice = QStringLiteral("Show my Advice");
        const QString setUp = QStringLiteral("Set up nudges…");
        const QString open = QStringLiteral("Open Nudges");
        // Each row gives a state, the advice and nudges buttons' text, kind, enabled flag and
        // hint, and the main button's title. The primary kind moves to advice once the numbers are
        // ready, and to nudges once the advice was seen. Only the unconnected state reads "Get
        // started".
        const std::vector<Row> rows = {
            {"first launch",
             stateOf(false, false, false, false),
             {advice, Kind::secondary, false, QStringLiteral("Ready after step 1.")},
             {setUp, Kind::secondary, true, {}},
             QStringLiteral("Get started")},
            {"first read",
             stateOf(true, false, false, false),
             {advice, Kind::secondary, false, QStringLiteral("Ready when the first read finishes.")},
             {setUp, Kind::secondary, true, {}},
             QStringLiteral("Go to Dashboard")},
            {"numbers ready",
             stateOf(true, true, false, false),
             {advice, Kind::primary, true, {}},
             {setUp, Kind::secondary, true, {}},
             QStringLiteral("Go to Dashboard")},
            {"advice seen",
             stateOf(true, true, true, false),
             {advice, Kind::secondary, true, {}},
             {setUp, Kind::primary, true, {}},
             QStringLiteral("Go to Dashboard")},
            {"all done",
             stateOf(true, true, true, true),
             {advice, Kind::secondary, true, {}},
             {open, Kind::secondary, true, QStringLiteral("Installed Aug 1, 2026.")},
             QStringLiteral("Go to Dashboard")},
            {"installed before the advice",
             stateOf(true, true, false, true),
             {advice, Kind::primary, true, {}},
             {open, Kind::secondary, true, QStringLiteral("Installed Aug 1, 2026.")},
             QStringLiteral("Go to Dashboard")},
        };
        for (const Row& row : rows) {
            QVERIFY2(Welcome::adviceButton(row.state) == row.advice, row.name);
            QVERIFY2(Welcome::nudgesButton(row.state, installed) == row.nudges, row.name);
            QCOMPARE(Welcome::mainButtonTitle(row.state), row.main);
            // Compare plans is enabled exactly when the numbers are ready, in every row.
            QCOMPARE(Welcome::comparePlansEnabled(row.state), row.state.numbersReady);
        }
        // The fixture's now must format to the same text the rows expect.
        QCOMPARE(Welcome::installedDate(dateOf(test::FixtureHome::now())), installed);
    }

    void firstLookNeedsACostInTheLastThirtyDays() {
        struct Row {
            const char* name;
            Welcome::FirstLookInputs in;
            FirstLook look;
        };
        // Figures need the first two inputs and a cost above zero, so 0.01 is enough and a rescan
        // does not hide them. With no cost, a running scan or build shows the reading state, but
        // only with the fourth input set: "scanning without a folder" falls back to the
        // placeholder.
        const std::vector<Row> rows = {
            {"figures", {true, true, 0.01, true, false, false}, FirstLook::figures},
            {"figures while rescanning", {true, true, 3, true, true, true}, FirstLook::figures},
            {"nothing in 30 days, idle", {true, true, 0, true, false, false}, FirstLook::placeholder},
            {"nothing in 30 days, scanning", {true, true, 0, true, true, false}, FirstLook::reading},
            {"no comparison, building", {false, false, 0, true, false, true}, FirstLook::reading},
            {"numbers not ready", {true, false, 5, true, false, false}, FirstLook::placeholder},
            {"scanning without a folder", {false, false, 0, false, true, false}, FirstLook::placeholder},
            {"nothing", {}, FirstLook::placeholder},
        };
        for (const Row& row : rows) QVERIFY2(Welcome::firstLook(row.in) == row.look, row.name);
        // The idle placeholder promises no read under way.
        QCOMPARE(Welcome::placeholder(true).symbol, QStringLiteral("hourglass"));
        QVERIFY(!Welcome::placeholder(true).text.contains(QStringLiteral("Reading")));
        // Without a read under way, the placeholder promises the figures once step 1 is done.
        QCOMPARE(Welcome::placeholder(false),
                 (Welcome::Placeholder{QStringLiteral("sparkles"),
                                       QStringLiteral("Your cost, how much of it is re-reading, and your biggest win "
                                                      "appear here as soon as step 1 is done.")}));
    }

    void tilesOfTheFirstLook() {
        // With the API plan and no rate, the cost shows as dollars and the note counts the chats.
        QCOMPARE(Welcome::costTile(Money{Plan::api, std::nullopt}, 12.34, 42),
                 (Welcome::TileSpec{QStringLiteral("Cost"), Palette::accentBlue, QStringLiteral("$12.34"),
                                    QStringLiteral("API-equivalent, over 42 chats")}));
        // Grouping would read "1,234 chats": the count is plain digits.
        QCOMPARE(Welcome::costTile(Money{Plan::api, 0.5}, 1, 1234).note,
                 QStringLiteral("API-equivalent, over 1234 chats"));
        // Without a rate the share reads "—" and the note says why.
        const Money proWithoutRate{Plan::pro, std::nullopt};
        QCOMPARE(Welcome::costTile(proWithoutRate, 12.34, 42),
                 (Welcome::TileSpec{QStringLiteral("Cost"), Palette::accentBlue, QStringLiteral("—"),
                                    *proWithoutRate.noRateText()}));
        // $200 of API use at 0.5 plan dollars each is $100, half the Max 20× month's $200.
        const Money max20{Plan::max20, 0.5};
        const Welcome::TileSpec cost = Welcome::costTile(max20, 200, 3);
        QCOMPARE(cost.value, std::optional(QStringLiteral("50%")));
        QCOMPARE(cost.note, max20.monthShareText(200).value());

        // Re-reading is the first figure's share of the second: 2.5 of 10 is 25 %, and 0.996 of 1
        // rounds to 100 %.
        QCOMPARE(Welcome::reReadingTile(2.5, 10).value, std::optional(QStringLiteral("25%")));
        QCOMPARE(Welcome::reReadingTile(0.996, 1).value, std::optional(QStringLiteral("100%")));

        // With no items, the headline is ignored and the note says no costly habits were found.
        // One item, even an empty one, makes the headline the note, and the tile then has no
        // value.
        Advice advice;
        advice.headline = "Start fresh chats more often.";
        QCOMPARE(Welcome::biggestWinTile(advice).note, QStringLiteral("No costly habits found in this period. Nice."));
        advice.items.push_back({});
        const Welcome::TileSpec win = Welcome::biggestWinTile(advice);
        QCOMPARE(win.note, QStringLiteral("Start fresh chats more often."));
        QVERIFY(!win.value);
    }

    void sizesAndBreakpoints() {
        // A 700-high screen gives 620, a 1200-high screen 940, no screen 860, and 600 falls to the
        // least height. idealSize pairs a width of 940 with that height, and the ideal width stays
        // below the 1100 breakpoint for one row of benefits.
        QCOMPARE(Welcome::idealHeight(700), 620);
        QCOMPARE(Welcome::idealHeight(1200), 940);
        QCOMPARE(Welcome::idealHeight(std::nullopt), 860);
        QCOMPARE(Welcome::idealHeight(600), Welcome::kMinHeight);
        QCOMPARE(Welcome::idealSize(700), QSize(940, 620));
        QVERIFY(!Welcome::benefitsInOneRow(1099));
        QVERIFY(Welcome::benefitsInOneRow(1100));
        QVERIFY(!Welcome::benefitsInOneRow(Welcome::kIdealWidth));
    }

    void homeIsAbbreviatedOnlyAsAWholeLeadingFolder() {
        struct Row {
            const char16_t* path;
            const char16_t* home;
            const char16_t* shown;
        };
        // Home is replaced by "~" only where it ends at a folder boundary at the start of the
        // path. A trailing slash on home is ignored, and "/home/us" does not match "/home/user". A
        // later repeat of home stays as written, a root home abbreviates only "/" itself, and an
        // empty home changes nothing.
        const std::vector<Row> rows = {
            {u"/home/user/.claude/projects", u"/home/user", u"~/.claude/projects"},
            {u"/home/user/.claude/projects", u"/home/user/", u"~/.claude/projects"},
            {u"/home/user/.claude/projects", u"/home/us", u"/home/user/.claude/projects"},
            {u"/home/user", u"/home/user", u"~"},
            {u"/home/user/", u"/home/user", u"~/"},
            {u"/srv/home/user/projects", u"/home/user", u"/srv/home/user/projects"},
            {u"/data/projects", u"/", u"/data/projects"},
            {u"/", u"/", u"~"},
            {u"/home/user/x/home/user", u"/home/user", u"~/x/home/user"},
            {u"/home/user/projects", u"", u"/home/user/projects"},
        };
        for (const Row& row : rows)
            QCOMPARE(Welcome::abbreviatedHome(QString::fromUtf16(row.path), QString::fromUtf16(row.home)),
                     QString::fromUtf16(row.shown));
    }

    void progressPillText() {
        // Each Progress holds whether it is drawn, whether all is done, the fraction and the text.
        // The counts are written without grouping, as the 1000 row shows.
        QCOMPARE(Welcome::progress(4, 4), (Welcome::Progress{true, true, 1.0, QStringLiteral("All done")}));
        QCOMPARE(Welcome::progress(2, 4), (Welcome::Progress{true, false, 0.5, QStringLiteral("2 of 4 done")}));
        QCOMPARE(Welcome::progress(0, 4), (Welcome::Progress{true, false, 0.0, QStringLiteral("0 of 4 done")}));
        QCOMPARE(Welcome::progress(1000, 2000).text, QStringLiteral("1000 of 2000 done"));
        // No steps: nothing drawn, nothing divided.
        QCOMPARE(Welcome::progress(0, 0), Welcome::Progress{});
        QCOMPARE(Welcome::progress(3, 0), Welcome::Progress{});
    }
};

PLOVIK_APP_TEST(WelcomeLogicTest);

}  // namespace plovik

#include "WelcomeTest.moc"

/*
 * Tests SettingsText, the functions that choose the settings screen's layout and turn schedules,
 * folders, nudge install state, limit readings, summary writes and command cost into row text and
 * tints. Each slot builds a table of cases, using the small helpers below to fill only the fields
 * a case varies, and compares each function's result. Times are built as local wall-clock instants
 * and formatted per locale, so the expected strings depend on the test time zone and on the ICU
 * spacing noted in the cases. The last slot checks tokenImpactLook's label, symbol, tint and help
 * text for each TokenImpact.
 */
#include "app/look/Palette.h"
#include "app/screens/setup/SettingsText.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

namespace {

using test::FixtureHome;

// A local time (the tests run in Europe/Berlin) as an instant.
Instant berlin(int month, int day, int hour, int minute = 0) {
    // The milliseconds from QDateTime are multiplied by 1000 because Instant is built from
    // microseconds. The year is fixed, so only month, day and time vary between cases.
    return Instant{QDateTime(QDate(2026, month, day), QTime(hour, minute)).toMSecsSinceEpoch() * 1000};
}

// Sets only main and enabled; every other field keeps its default.
LibraryModel::SourceRow source(bool main, bool enabled) {
    LibraryModel::SourceRow row;
    row.source.main = main;
    row.source.enabled = enabled;
    return row;
}

NudgeInstaller::Status nudgeStatus(bool statusLine, bool guard, bool scripts, bool current,
                                   NudgeInstaller::CommandState command) {
    NudgeInstaller::Status status;
    status.statusLineInstalled = statusLine;
    status.guardInstalled = guard;
    status.scriptsPresent = scripts;
    status.scriptsCurrent = current;
    status.command = command;
    return status;
}

// A week of replies that read `cacheRead` cache tokens for $3 of re-reading.
PeriodSummary week(int64_t replies, int64_t cacheRead) {
    PeriodSummary summary;
    summary.replies = replies;
    summary.tokens.cacheRead = cacheRead;
    summary.usd.reRead = 3.0;
    return summary;
}

// The middle part shared by every estimate: the token count goes before it, and a period or the
// week's cost goes after.
const QString kTokensPart = QStringLiteral(" tokens to the start of every chat (the one line Claude Code lists for it)");

}  // namespace

class SettingsTextTest : public QObject {
    Q_OBJECT

private slots:
    void compactAndIndexFollowTheWidth() {
        struct Case {
            int width;
            bool compact;
            bool index;
        };
        // 700 is the first width that is not compact and 900 the first that shows the index, so
        // 699 and 899 test each boundary from just below.
        for (const Case c : {Case{600, true, false}, Case{699, true, false}, Case{700, false, false},
                             Case{899, false, false}, Case{900, false, true}, Case{940, false, true}}) {
            QCOMPARE(SettingsText::isCompact(c.width), c.compact);
            QCOMPARE(SettingsText::showsIndex(c.width), c.index);
        }
    }

    void currentIsTheFirstCardAtLeastFifteenPercentVisible() {
        using S = SettingsSection;
        struct Case {
            std::array<double, 5> visible;
            std::optional<S> current;
        };
        // visible holds each card's visible fraction in section order: index 0 is reading, 1
        // claudeCode, 3 money and 4 findings. The first card at 0.15 or more wins even when a
        // later card is fully visible; 0.149 is not enough, and no card reaching 0.15 gives
        // nullopt.
        const std::vector<Case> cases{
            {{1, 0.4, 0, 0, 0}, S::reading},
            {{0.14, 1, 1, 0, 0}, S::claudeCode},
            {{0.15, 1, 0, 0, 0}, S::reading},
            {{0, 0, 0, 0.2, 1}, S::money},
            {{0, 0, 0, 0, 0.15}, S::findings},
            {{0.1, 0.149, 0, 0, 0.05}, std::nullopt},
            {{0, 0, 0, 0, 0}, std::nullopt},
        };
        for (const Case& c : cases) QCOMPARE(SettingsText::currentSection(c.visible), c.current);
    }

    void scheduleStatusNamesTheNextRunAndTheLastScan() {
        const Instant now = FixtureHome::now();  // Saturday 2026-08-01 09:30
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const QLocale de(QLocale::German, QLocale::Germany);
        // A past scan at 7:00 local time, shown with its full date in the status.
        const Instant last = berlin(7, 31, 7);
        // ICU puts a narrow no-break space before the AM/PM marker.
        const QString am = QStringLiteral("\u202fAM");
        struct Case {
            const char* name;
            ScanSchedule schedule;
            std::optional<Instant> last;
            QLocale locale;
            QString status;
        };
        // Daily names the next morning at 7:00 and weekly a later day at the same hour. Off
        // ignores any last scan. The German case uses 24-hour times and numeric dates.
        const std::vector<Case> cases{
            {"off", ScanSchedule::off, std::nullopt, us, QStringLiteral("Off")},
            {"off after scans", ScanSchedule::off, last, us, QStringLiteral("Off")},
            {"daily", ScanSchedule::daily, std::nullopt, us, QStringLiteral("Next: Sun, Aug 2, 7:00") + am},
            {"daily after a scan", ScanSchedule::daily, last, us,
             QStringLiteral("Next: Sun, Aug 2, 7:00") + am + QStringLiteral(" \u00b7 last Jul 31, 2026, 7:00") + am},
            {"weekly", ScanSchedule::weekly, std::nullopt, us, QStringLiteral("Next: Fri, Aug 7, 7:00") + am},
            // A last scan later than now was taken by a wrong clock: it is no scan, and is not shown.
            {"daily after a scan in the future", ScanSchedule::daily, berlin(12, 1, 7), us,
             QStringLiteral("Next: Sun, Aug 2, 7:00") + am},
            {"daily, German", ScanSchedule::daily, last, de,
             QStringLiteral("Next: So., 2. Aug., 07:00 \u00b7 last 31.07.2026, 07:00")},
        };
        // On a mismatch the message gives the case name and the text that was actually produced.
        for (const Case& c : cases)
            QVERIFY2(SettingsText::scheduleStatus(c.schedule, now, c.last, c.locale) == c.status,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.name),
                                                             SettingsText::scheduleStatus(c.schedule, now, c.last,
                                                                                          c.locale))));
    }

    void extraFoldersCountEveryFolderButTheMainOne() {
        struct Case {
            std::vector<LibraryModel::SourceRow> rows;
            QString status;
        };
        // A folder not marked main counts as extra whether or not it is enabled, and only enabled
        // extras count as switched on. A main folder is left out even when disabled, as in the
        // last case.
        const std::vector<Case> cases{
            {{}, QStringLiteral("None")},
            {{source(true, true)}, QStringLiteral("None")},
            {{source(true, true), source(false, false), source(false, false), source(false, false)},
             QStringLiteral("3 extra, 0 switched on")},
            {{source(false, true), source(true, false), source(false, false)}, QStringLiteral("2 extra, 1 switched on")},
        };
        for (const Case& c : cases) QCOMPARE(SettingsText::extraFoldersStatus(c.rows), c.status);
        // 1200 folders show the count is not capped and is printed without a group separator.
        std::vector<LibraryModel::SourceRow> many(1200, source(false, true));
        QCOMPARE(SettingsText::extraFoldersStatus(many), QStringLiteral("1200 extra, 1200 switched on"));
    }

    void statusLineAndCommandRowsFollowWhatIsInstalled() {
        using C = NudgeInstaller::CommandState;
        struct Case {
            const char* name;
            bool claudeFolder;
            NudgeInstaller::Status status;
            QString line;
            QColor lineTint;
            QString button;
            QString command;
            QColor commandTint;
        };
        const QString installed = QStringLiteral("Installed");
        const QString update = QStringLiteral("Update available");
        const QString notInstalled = QStringLiteral("Not installed: install the nudges");
        const QString pressUpdate = QStringLiteral("Press Update on Nudges to add it");
        // Statusline, guard, current scripts and a current command give Installed. An absent or
        // ours command, or stale scripts, give Update available. Missing scripts give Not
        // installed. The command row is judged on its own: a foreign command keeps Installed on
        // the line but warns about the user's own file, and without a .claude folder the command
        // row reads Not installed even when everything else is current.
        const std::vector<Case> cases{
            {"all current", true, nudgeStatus(true, true, true, true, C::current), installed, Palette::accentGreen,
             QStringLiteral("Uninstall\u2026"), installed, Palette::accentGreen},
            {"command absent", true, nudgeStatus(true, true, true, true, C::absent), update, Palette::accentAmber,
             QStringLiteral("Update\u2026"), pressUpdate, Palette::accentAmber},
            {"older command", true, nudgeStatus(true, true, true, true, C::ours), update, Palette::accentAmber,
             QStringLiteral("Update\u2026"), pressUpdate, Palette::accentAmber},
            {"old scripts", true, nudgeStatus(true, true, true, false, C::current), update, Palette::accentAmber,
             QStringLiteral("Update\u2026"), installed, Palette::accentGreen},
            {"foreign command", true, nudgeStatus(true, true, true, true, C::foreign), installed,
             Palette::accentGreen, QStringLiteral("Uninstall\u2026"),
             QStringLiteral("Your own plovik.md is there, so Plovik leaves it"), Palette::accentAmber},
            {"scripts missing", true, nudgeStatus(true, true, false, false, C::current),
             QStringLiteral("Not installed"), Palette::textTertiary, QStringLiteral("Install\u2026"), notInstalled,
             Palette::textTertiary},
            {"nothing", true, nudgeStatus(false, false, false, false, C::absent), QStringLiteral("Not installed"),
             Palette::textTertiary, QStringLiteral("Install\u2026"), notInstalled, Palette::textTertiary},
            {"no .claude folder", false, nudgeStatus(true, true, true, true, C::current), installed,
             Palette::accentGreen, QStringLiteral("Uninstall\u2026"), notInstalled, Palette::textTertiary},
        };
        for (const Case& c : cases) {
            const SettingsText::StatusLineState line = SettingsText::statusLineState(c.status);
            // RowStatus is compared with text and tint together, so a wrong colour fails the case
            // just as wrong text does.
            QVERIFY2(line.status == (RowStatus{c.line, c.lineTint}), c.name);
            QVERIFY2(line.button == c.button, c.name);
            QVERIFY2(SettingsText::commandStatus(c.claudeFolder, c.status) == (RowStatus{c.command, c.commandTint}),
                     c.name);
        }
    }

    void limitsStatusCountsTheReadings() {
        // With no samples the row says nothing has been received yet, in the tertiary tint.
        QCOMPARE(SettingsText::limitsStatus({}),
                 (RowStatus{QStringLiteral("None received yet: Claude Code hasn't passed limit figures"),
                            Palette::textTertiary}));
        // 1234 default samples, with times set only on the first and last. The row shows the back
        // sample's time without a year and the total count with a group separator, in green.
        std::vector<LimitSample> samples(1234);
        samples.front().t = berlin(6, 1, 8);
        samples.back().t = berlin(7, 31, 17, 5);
        QCOMPARE(SettingsText::limitsStatus(samples),
                 (RowStatus{QStringLiteral("Last reading Jul 31, 5:05\u202fPM \u00b7 1,234 in all"),
                            Palette::accentGreen}));
    }

    void summaryRowPutsAProblemBeforeAnEarlierWrite() {
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        const Date written = dateOf(berlin(8, 1, 9, 12));
        const std::optional<QString> problem = QStringLiteral("Couldn't write it: disk full");
        struct Case {
            const char* name;
            bool on;
            std::optional<Date> written;
            std::optional<QString> problem;
            RowStatus status;
        };
        // A problem wins over both an unwritten and a written summary and is shown amber. Off wins
        // over everything, even a problem.
        const std::vector<Case> cases{
            {"off", false, written, problem, {QStringLiteral("Off"), Palette::textTertiary}},
            {"problem before a write", true, std::nullopt, problem, {*problem, Palette::accentAmber}},
            {"problem after a write", true, written, problem, {*problem, Palette::accentAmber}},
            {"not yet", true, std::nullopt, std::nullopt,
             {QStringLiteral("Written after the next scan"), Palette::textTertiary}},
            {"written", true, written, std::nullopt, {QStringLiteral("Written 9:12\u202fAM"), Palette::accentGreen}},
        };
        for (const Case& c : cases) {
            const RowStatus got = SettingsText::summaryStatus(c.on, c.written, c.problem, us);
            // Qt's short time may use a plain space before AM where ICU does not: either is the short time.
            QString text = got.text;
            // Both texts have every plain space swapped for a narrow no-break space, so the
            // comparison ignores which of the two the time format used. The other words change the
            // same way on both sides.
            text.replace(QChar(u' '), QChar(0x202f));
            QString want = c.status.text;
            want.replace(QChar(u' '), QChar(0x202f));
            QVERIFY2(text == want && got.tint == c.status.tint, qPrintable(QLatin1String(c.name) + u": " + got.text));
        }
    }

    void commandEstimateRoundsTheTokensUp() {
        const Money plain;  // the API plan: plain dollars
        struct Case {
            int characters;
            std::optional<PeriodSummary> week;
            QString estimate;
        };
        // Tokens are characters divided by four, rounded up: 57 and 60 give 15, and 61 gives 16.
        // The week's cost is replies times tokens times reRead, per cacheRead token. Zero replies
        // or zero cache-read tokens drop the cost part.
        const std::vector<Case> cases{
            {57, std::nullopt, QStringLiteral("Installed, it adds about 15") + kTokensPart + u'.'},
            {60, std::nullopt, QStringLiteral("Installed, it adds about 15") + kTokensPart + u'.'},
            {61, std::nullopt, QStringLiteral("Installed, it adds about 16") + kTokensPart + u'.'},
            // 10 replies x 15 tokens x $3 / 1,000 cache-read tokens.
            {57, week(10, 1000), QStringLiteral("Installed, it adds about 15") + kTokensPart +
                                     QStringLiteral(": $0.45 over the last 7 days.")},
            {57, week(0, 1000), QStringLiteral("Installed, it adds about 15") + kTokensPart + u'.'},
            {57, week(10, 0), QStringLiteral("Installed, it adds about 15") + kTokensPart + u'.'},
        };
        for (const Case& c : cases) {
            // The footprint is a line of repeated characters of the given length, so only its
            // length can affect the estimate.
            const CommandFootprint footprint{std::string(static_cast<size_t>(c.characters), 'x')};
            QCOMPARE(SettingsText::commandEstimate(footprint, c.week, plain), c.estimate);
        }
        // Without a footprint the estimate is empty, even when a week is given.
        QCOMPARE(SettingsText::commandEstimate(std::nullopt, week(10, 1000), plain), QString());
    }

    void commandFootprintComesFromTheShippedFile() {
        // The function reads nudges/plovik.md under the given resources path. It yields nothing
        // when the file is missing, when there is no front matter between --- lines, or when the
        // path is empty. Otherwise it yields a line holding the description.
        QTemporaryDir resources;
        QVERIFY(QDir(resources.path()).mkpath(QStringLiteral("nudges")));
        const QString file = resources.filePath(QStringLiteral("nudges/plovik.md"));
        QCOMPARE(SettingsText::shippedCommandFootprint(resources.path()), std::nullopt);  // no file
        // Truncate makes each write replace the previous content, and the file closes when out
        // leaves the lambda, before the next read.
        const auto write = [&](const QByteArray& bytes) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        };
        write("Say what to change.\n");
        QCOMPARE(SettingsText::shippedCommandFootprint(resources.path()), std::nullopt);  // no front matter
        write("---\ndescription: Say what to change\n---\nRead the summary.\n");
        const std::optional<CommandFootprint> footprint = SettingsText::shippedCommandFootprint(resources.path());
        QVERIFY(footprint);
        QVERIFY2(footprint->line.find("Say what to change") != std::string::npos, footprint->line.c_str());
        QCOMPARE(SettingsText::shippedCommandFootprint(QString()), std::nullopt);
    }

    void tokenImpactTexts() {
        struct Case {
            TokenImpact impact;
            QString label;
            QString symbol;
            QColor tint;
            QString help;
        };
        // none and saves share the green leaf; the three kinds that spend tokens share the amber
        // bolt and differ in label and help.
        const std::vector<Case> cases{
            {TokenImpact::none, QStringLiteral("No tokens"), QStringLiteral("leaf.fill"), Palette::accentGreen,
             QStringLiteral("Runs on this computer. Nothing is added to your chats.")},
            {TokenImpact::saves, QStringLiteral("Saves tokens"), QStringLiteral("leaf.fill"), Palette::accentGreen,
             QStringLiteral("Nothing is added to your chats; a stopped message isn't sent, so nothing is spent.")},
            {TokenImpact::onDemand, QStringLiteral("Tokens only when you run it"), QStringLiteral("bolt.fill"),
             Palette::accentAmber,
             QStringLiteral("Running /plovik reads the summary (about 4\u20135K tokens) and writes a short answer. "
                            "Installed, Claude Code also lists the command's one-line description at the start of "
                            "each chat (about 15 tokens); the row shows what that came to.")},
            {TokenImpact::little, QStringLiteral("A few more tokens per /plovik"), QStringLiteral("bolt.fill"),
             Palette::accentAmber, QStringLiteral("Chat titles make the summary Claude reads a little longer.")},
            {TokenImpact::onPaste, QStringLiteral("Tokens only when you paste it"), QStringLiteral("bolt.fill"),
             Palette::accentAmber,
             QStringLiteral("Copying costs nothing; the summary is read as part of the chat you paste it into "
                            "(about 4\u20135K tokens).")},
        };
        for (const Case& c : cases) {
            const TokenImpactLook look = tokenImpactLook(c.impact);
            QCOMPARE(look.label, c.label);
            QCOMPARE(look.symbol, c.symbol);
            QCOMPARE(look.tint, c.tint);
            QCOMPARE(look.help, c.help);
        }
    }
};

PLOVIK_APP_TEST(SettingsTextTest);

}  // namespace plovik

#include "SettingsTextTest.moc"

/*
 * Checks that the test fixture builds a home that is reproducible and self-contained. dumpStore
 * turns a fixture's SQLite store into sorted text lines, leaving out columns that differ by nature
 * and replacing row ids with folder and file names, so two fixtures must give equal dumps. The
 * other slots open the fixture's database, preferences, limit readings and nudge install and check
 * the sizes, time spans, values, clock and locale it sets up. The last slot checks that the
 * temporary home holds the app's folders and is removed with the fixture.
 */
#include "app/models/Marker.h"
#include "app/platform/Preferences.h"
#include "core/logs/PlanLimits.h"
#include "core/nudges/NudgeConfig.h"
#include "core/nudges/NudgeInstaller.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;

// Columns that differ between two scans of the same files by nature: the wall-clock times of the scan, the files'
// inodes, the folders' bookmarks (which hold the folder's absolute path and inode) and the files' stamps (given in the
// order the files were saved). Row ids are replaced by what they stand for.
const std::set<std::string> kVaryingColumns = {"added",    "lastScan", "firstSeen", "lastParsed", "started",
                                               "finished", "inode",    "bookmark",  "stamp"};

// Renders one cell so that rows from different stores compare as strings: null as the bare word
// null, integers in decimal, floats in their shortest form, blobs as an SQL hex literal and text
// in double quotes, so the text "null" and a null cell stay apart.
std::string valueText(const SQLite::Column& column) {
    if (column.isNull()) return "null";
    if (column.isInteger()) return std::to_string(column.getInt64());
    if (column.isFloat()) {
        char buffer[32];
        // to_chars without a format writes the shortest text that reads back as the same double,
        // and it does not depend on the locale as a stream would.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, column.getDouble()).ptr;
        return std::string(buffer, end);
    }
    if (column.isBlob()) {
        // Each byte becomes two lowercase hex digits, high nibble first; for example the byte 0xA7
        // gives the digits a and 7.
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        const auto* bytes = static_cast<const unsigned char*>(column.getBlob());
        for (int i = 0; i < column.getBytes(); ++i) {
            hex += kHex[bytes[i] >> 4];
            hex += kHex[bytes[i] & 15];
        }
        return "x'" + hex + "'";
    }
    // Any other storage class left here is text.
    return '"' + column.getString() + '"';
}

// Every row of every table as one sorted list of lines, folders named by their path under the home and files by
// folder and relative path, so that two stores built the same way compare equal wherever they lie.
std::vector<std::string> dumpStore(const fs::path& database, const fs::path& home) {
    // Opened read-only, so dumping never changes the fixture's store.
    SQLite::Database db(database.string(), SQLite::OPEN_READONLY);
    // Source ids map to the folder's path relative to the home; for example a folder at /tmp/h/p
    // under the home /tmp/h reads as p, whichever temporary home the fixture got.
    std::map<int64_t, std::string> folders;
    for (SQLite::Statement rows(db, "SELECT id, path FROM source"); rows.executeStep();)
        folders[rows.getColumn(0).getInt64()] =
            fs::path(rows.getColumn(1).getString()).lexically_relative(home).string();
    // File ids map to "folder:relPath". The folder map must be complete first, and at() throws if
    // a file names a source id that has no row, which fails the test.
    std::map<int64_t, std::string> files;
    for (SQLite::Statement rows(db, "SELECT id, sourceId, relPath FROM file"); rows.executeStep();)
        files[rows.getColumn(0).getInt64()] =
            folders.at(rows.getColumn(1).getInt64()) + ":" + rows.getColumn(2).getString();

    // SQLite's own tables, whose names start with sqlite_, are left out of the dump.
    std::vector<std::string> lines;
    SQLite::Statement tables(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (tables.executeStep()) {
        const std::string table = tables.getColumn(0).getString();
        // The table name is quoted as an identifier. Each row becomes one line that starts with
        // the table name and a space, which countPrefixed relies on.
        for (SQLite::Statement rows(db, "SELECT * FROM \"" + table + "\""); rows.executeStep();) {
            std::string line = table;
            for (int i = 0; i < rows.getColumnCount(); ++i) {
                const std::string column = rows.getColumnName(i);
                const SQLite::Column value = rows.getColumn(i);
                // Varying columns are dropped from the line entirely, name and value alike.
                if (kVaryingColumns.count(column)) continue;
                std::string text = valueText(value);
                // Ids are replaced by what they point at: a source row's id and path both become
                // its relative folder, a file row's id and any fileId become "folder:relPath", and
                // any sourceId becomes the folder; a reference to a missing row throws.
                if (column == "id" && table == "source")
                    text = folders.at(value.getInt64());
                else if (column == "id" && table == "file")
                    text = files.at(value.getInt64());
                else if (column == "sourceId")
                    text = folders.at(value.getInt64());
                else if (column == "fileId")
                    text = files.at(value.getInt64());
                else if (column == "path" && table == "source")
                    text = folders.at(rows.getColumn("id").getInt64());
                // A line reads like "source id=p path=p …", with columns in the table's own order.
                line += " " + column + "=" + text;
            }
            lines.push_back(std::move(line));
        }
    }
    // Sorting removes any dependence on the order of tables and rows, so stores filled in a
    // different insert order still compare equal.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// rfind with position 0 matches only at the start of a line; the trailing space in a prefix such
// as "file " keeps the lines of a table whose name merely begins with "file" out of the count.
size_t countPrefixed(const std::vector<std::string>& lines, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

}  // namespace

// Each slot builds its own fixtures, and each fixture removes its home when it goes out of scope.
class FixtureHomeTest : public QObject {
    Q_OBJECT

private slots:
    void twoHomesHoldTheSameStore() {
        QElapsedTimer timer;
        // Only the first build is timed, and the time is only reported, never checked.
        timer.start();
        const FixtureHome first;
        qInfo("FixtureHome built in %.2f s", static_cast<double>(timer.elapsed()) / 1000.0);
        const FixtureHome second;
        // The homes must differ, or equal dumps would prove nothing about reproducibility.
        QVERIFY(first.home() != second.home());

        const std::vector<std::string> dump = dumpStore(first.databaseFile(), first.home());
        // The whole dumps must match line for line, after the varying columns are dropped and the
        // ids are named.
        QVERIFY(dump == dumpStore(second.databaseFile(), second.home()));
        // The fixture holds exactly one folder, one file row per project file, over a thousand
        // replies and one scan run.
        QCOMPARE(countPrefixed(dump, "source "), size_t{1});
        QCOMPARE(countPrefixed(dump, "file "), size_t(FixtureHome::kProjectFiles));
        QVERIFY(countPrefixed(dump, "reply ") > 1000);
        QCOMPARE(countPrefixed(dump, "run "), size_t{1});
    }

    // The logs are what the fixture promises: about 15 MB, parsed without failures, over the 100 days up to
    // 2026-07-31 (in Berlin), all before "now".
    void logsSpanTheHundredDaysBeforeNow() {
        const FixtureHome home;
        int64_t bytes = 0;
        // Sums the sizes of regular files only, walking the whole projects tree.
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(home.projectsFolder()))
            if (entry.is_regular_file()) bytes += static_cast<int64_t>(entry.file_size());
        // The total must be within 10% of kProjectBytes; the integer *9/10 and *11/10 round down.
        QVERIFY(bytes > FixtureHome::kProjectBytes * 9 / 10 && bytes < FixtureHome::kProjectBytes * 11 / 10);

        SQLite::Database db(home.databaseFile().string(), SQLite::OPEN_READONLY);
        // A non-null error column marks a file that failed to parse, so the count must be zero.
        QCOMPARE(db.execAndGet("SELECT count(*) FROM file WHERE error IS NOT NULL").getInt64(), int64_t{0});
        const QTimeZone berlin(FixtureHome::kTimeZone);
        const auto date = [&](const char* query) {
            // Reply times are microseconds since the epoch; dividing by 1000 gives the
            // milliseconds Qt expects, and the date is read in the fixture's time zone, not the
            // machine's.
            return QDateTime::fromMSecsSinceEpoch(db.execAndGet(query).getInt64() / 1000, berlin).date();
        };
        const QDate last = date("SELECT max(t) FROM reply");
        const QDate first = date("SELECT min(t) FROM reply");
        // The newest reply falls on the end day or up to three days before it, and the oldest
        // falls 90 to 100 days before it.
        QVERIFY2(last <= QDate(2026, 7, 31) && last >= QDate(2026, 7, 28), qPrintable(last.toString()));
        QVERIFY2(first >= QDate(2026, 7, 31).addDays(-100) && first <= QDate(2026, 7, 31).addDays(-90),
                 qPrintable(first.toString()));
    }

    // The full home is a returning user's: a plan chosen, the welcome sheet no longer shown at launch. The file is
    // read back as the app reads it at start.
    void preferencesAreAReturningUsers() {
        const FixtureHome home;
        const fs::path file = fs::path(home.context().folders().config.toStdString()) / "preferences.json";
        // Built on the fixture's clock, as the app reads the file at start.
        const Preferences preferences(file, home.clock());
        QCOMPARE(preferences.text(PreferenceKeys::moneyPlan), QStringLiteral("max5"));
        QCOMPARE(preferences.boolean(PreferenceKeys::welcomeAtLaunch), false);
        const std::optional<QByteArray> markers = preferences.data(PreferenceKeys::trendMarkers);
        QVERIFY(markers);
        // value_or gives an empty list when decoding fails, so a bad payload shows as a size of 0
        // instead of throwing.
        QCOMPARE(decodeMarkers(markers->toStdString()).value_or(std::vector<Marker>{}).size(), size_t{2});
    }

    void nowIsSummerMorningInBerlinInEnglish() {
        // The empty variant is enough here, because the clock and the locale do not depend on the
        // logs.
        const FixtureHome home(FixtureHome::Contents::empty);
        const QDateTime now =
            QDateTime::fromMSecsSinceEpoch(home.clock().now().micros / 1000, QTimeZone(FixtureHome::kTimeZone));
        QCOMPARE(now.toString(Qt::ISODate), QStringLiteral("2026-08-01T09:30:00+02:00"));
        // Checks the process-wide default QLocale in effect while the fixture exists.
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    }

    void limitReadingsCoverThirtyDaysUpToNow() {
        const FixtureHome home;
        const std::vector<LimitSample> samples = PlanLimits::readSamples(home.limitReadingsFile());
        QVERIFY(samples.size() > 30 * 20);
        // Microseconds in a day: 86,400 seconds times 1,000,000.
        const int64_t day = 86'400'000'000;
        // The checks take front() as the oldest reading and back() as the newest, so the file is
        // expected in time order. There must be over 600 readings (more than 20 a day for 30
        // days), the newest within the day before now, and the oldest more than kReadingDays - 1
        // days back.
        QVERIFY(samples.back().t <= FixtureHome::now());
        QVERIFY(samples.back().t.micros > FixtureHome::now().micros - day);
        QVERIFY(samples.front().t.micros < FixtureHome::now().micros - (FixtureHome::kReadingDays - 1) * day);
        for (const LimitSample& sample : samples) {
            // Both windows' percentages must be present and within 0 to 100.
            QVERIFY(sample.fiveHour && *sample.fiveHour >= 0 && *sample.fiveHour <= 100);
            QVERIFY(sample.sevenDay && *sample.sevenDay >= 0 && *sample.sevenDay <= 100);
        }
    }

    void nudgesAreInstalledAsAUserWouldHaveThem() {
        const FixtureHome home;
        // Uses default NudgeFiles and the fixture's fixed clock; the test only reads the status
        // and never installs.
        const NudgeInstaller installer(home.claudeFolder(), NudgeFiles{}, [] { return FixtureHome::now(); });
        const NudgeInstaller::Status status = installer.status();
        QVERIFY(status.installed());
        QVERIFY(status.scriptsPresent);
        QCOMPARE(status.cleanupPeriodDays, std::optional<int64_t>(365));
        QCOMPARE(NudgeConfig::load(installer.configFile()), NudgeConfig{});
        const FixtureHome empty(FixtureHome::Contents::empty);
        // The empty variant creates no such folder at all.
        QVERIFY(!fs::exists(empty.claudeFolder()));
    }

    // Everything the app may write lies under the temporary home, which goes with the fixture; the empty variant
    // has nothing in it yet.
    void foldersStayInsideTheHome() {
        // The app's folders are only computed here: the home must still be an empty directory
        // after their paths are read.
        const FixtureHome home(FixtureHome::Contents::empty);
        const AppFolders& folders = home.context().folders();
        const QString root = QString::fromStdString(home.home().string());
        QCOMPARE(folders.home, root);
        QVERIFY(folders.config.startsWith(root + QLatin1Char('/')));
        QVERIFY(folders.data.startsWith(root + QLatin1Char('/')));
        QVERIFY(fs::is_empty(home.home()));
        fs::path gone;
        {
            // The inner scope destroys this fixture before the last check, so its home must be
            // gone once the scope closes.
            const FixtureHome other(FixtureHome::Contents::empty);
            gone = other.home();
            QVERIFY(fs::exists(gone));
        }
        QVERIFY(!fs::exists(gone));
    }
};

// Registers the test class with the app's test harness.
PLOVIK_APP_TEST(FixtureHomeTest);

}  // namespace plovik

#include "FixtureHomeTest.moc"

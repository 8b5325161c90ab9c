/*
 * Exercises the settings store that keeps typed values in one JSON file inside a temporary folder,
 * made fresh before each test function. Each test builds a Preferences on that file path and a
 * fixed test clock. It writes the file by hand or through set, then checks the values through
 * typed keys, through the raw JSON, or through the file's bytes after flush() or destruction. The
 * clock's fixed time fixes the name an unreadable file is moved aside under, so tests can spell
 * that name exactly. Reading is checked never to touch the file, and writing is checked to be
 * whole, sorted, private and free of leftover temporary files.
 */
#include "app/platform/Preferences.h"
#include "core/common/FileSizeSignal.h"
#include "core/common/RawValues.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/TestClock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using R = PreferenceReading;

// Keys of one name read every way, so that one stored value meets every reader.
constexpr PreferenceKey kAsBoolean{"value", R::boolean, true};
// switchOn reads more loosely than boolean: in the rows below, any number counts, zero as off and
// any other as on. Only a JSON boolean moves the plain boolean reader off its default.
constexpr PreferenceKey kAsSwitch{"value", R::switchOn, true};
constexpr PreferenceKey kAsText{"value", R::text, std::string_view("welcome")};
// integer takes whole numbers only: 0 and 0.0 both read as 0, but 2.5 falls back to the default
// 150.
constexpr PreferenceKey kAsInteger{"value", R::integer, int64_t{150}};
// Date and data keys default to none, so a reader that meets anything but its tag returns nullopt;
// the rows encode that as -1 and an empty array.
constexpr PreferenceKey kAsDate{"value", R::date, {}};
constexpr PreferenceKey kAsData{"value", R::data, {}};

enum class Answer { yes, no, welcome };
// Pairs each Answer with the exact stored text; the rows show matching is case-sensitive, so "no"
// gives Answer::no while "No" finds no entry.
constexpr RawTable<Answer, 3> kAnswers{{{Answer::yes, "yes"}, {Answer::no, "no"}, {Answer::welcome, "welcome"}}};

// A missing file gives an empty string, so a test can show that reading never created the file by
// comparing against the earlier result.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // Truncating means shorter contents never keep the tail bytes of an earlier file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives 0 when stat fails, so a missing file differs from any inode taken earlier.
ino_t inodeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Files in the folder besides the given one.
std::vector<std::string> othersIn(const fs::path& folder, const fs::path& except) {
    // Only names are returned, so a test can compare them with the expected aside file's name.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path() != except) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

// Holds only the folder and the clock; each store is built inside the test function using it, so
// the store's final write on destruction happens within that test.
class PreferencesTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_folder;
    // Starts at the fixture's fixed now, which the aside file names below are spelled from.
    test::TestClock m_clock{test::FixtureHome::now()};

    // Every test uses this one path, directly in the temporary folder, so othersIn sees any
    // sibling the store leaves.
    fs::path file() const { return fs::path(m_folder->path().toStdString()) / "preferences.json"; }

private slots:
    // Qt calls init before each test function; emplace first destroys the previous folder,
    // removing its files, so no test sees another's file.
    void init() { m_folder.emplace(); }

    // Each row stores one member's JSON and gives what every reader should then return from that
    // same member.
    void readersFollowTheStoredType_data() {
        QTest::addColumn<QString>("stored");  // the member's JSON, or empty for none
        QTest::addColumn<bool>("boolean");
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("integer");
        QTest::addColumn<qint64>("dateMicros");  // -1: none
        QTest::addColumn<QByteArray>("data");    // empty: none
        // The Answer rawValue gives when reading the member as text through kAnswers.
        QTest::addColumn<int>("raw");
        // welcome matches kAsText's default text, so every row whose stored text is missing or not
        // in the table expects it.
        const int welcome = int(Answer::welcome);
        // clang-format off
        QTest::newRow("true")         << "true"       << true  << true  << "welcome" << qint64(150) << qint64(-1) << QByteArray() << welcome;
        QTest::newRow("false")        << "false"      << false << false << "welcome" << qint64(150) << qint64(-1) << QByteArray() << welcome;
        QTest::newRow("the number 0") << "0"          << true  << false << "welcome" << qint64(0)   << qint64(-1) << QByteArray() << welcome;
        QTest::newRow("0.0")          << "0.0"        << true  << false << "welcome" << qint64(0)   << qint64(-1) << QByteArray() << welcome;
        QTest::newRow("the number 2") << "2"          << true  << true  << "welcome" << qint64(2)   << qint64(-1) << QByteArray() << welcome;
        QTest::newRow("2.5")          << "2.5"        << true  << true  << "welcome" << qint64(150) << qint64(-1) << QByteArray() << welcome;
        QTest::newRow("text false")   << "\"false\""  << true  << true  << "false"   << qint64(150) << qint64(-1) << QByteArray() << welcome;
        QTest::newRow("text no")      << "\"no\""     << true  << true  << "no"      << qint64(150) << qint64(-1) << QByteArray() << int(Answer::no);
        QTest::newRow("text No")      << "\"No\""     << true  << true  << "No"      << qint64(150) << qint64(-1) << QByteArray() << welcome;
        // The data reader needs the $data tag, here decoding to the three bytes shown; every other
        // reader sees an object and falls back to its default.
        QTest::newRow("data")         << R"({"$data":"AAH/"})" << true << true << "welcome" << qint64(150) << qint64(-1)
                                      << QByteArray("\x00\x01\xff", 3) << welcome;
        // $date holds seconds with a fraction: 1785569400.25 s becomes 1785569400250000 µs in the
        // Instant.
        QTest::newRow("date")         << R"({"$date":1785569400.25})" << true << true << "welcome" << qint64(150)
                                      << qint64(1785569400250000) << QByteArray() << welcome;
        // JSON null leaves every reader on its default, yet contains() still reports the member
        // present because the row's stored text is not empty.
        QTest::newRow("null")         << "null"       << true  << true  << "welcome" << qint64(150) << qint64(-1) << QByteArray() << welcome;
        QTest::newRow("absent")       << ""           << true  << true  << "welcome" << qint64(150) << qint64(-1) << QByteArray() << welcome;
        // clang-format on
    }

    void readersFollowTheStoredType() {
        QFETCH(QString, stored);
        // The "absent" row writes no file at all, so the store must cope with a missing one.
        if (!stored.isEmpty()) writeFile(file(), "{\"value\": " + stored.toStdString() + "}");
        const std::string before = readFile(file());
        // Built after the bytes are taken, so the final comparison also covers anything the
        // constructor alone might write.
        const Preferences preferences(file(), m_clock);

        QFETCH(bool, boolean);
        QFETCH(bool, switchOn);
        QFETCH(QString, text);
        QFETCH(qint64, integer);
        QFETCH(qint64, dateMicros);
        QFETCH(QByteArray, data);
        QFETCH(int, raw);
        QCOMPARE(preferences.boolean(kAsBoolean), boolean);
        QCOMPARE(preferences.switchOn(kAsSwitch), switchOn);
        QCOMPARE(preferences.text(kAsText), text);
        QCOMPARE(qint64(preferences.integer(kAsInteger)), integer);
        QCOMPARE(preferences.date(kAsDate),
                 dateMicros < 0 ? std::nullopt : std::optional<Instant>(Instant{dateMicros}));
        QCOMPARE(preferences.data(kAsData), data.isEmpty() ? std::nullopt : std::optional<QByteArray>(data));
        QCOMPARE(int(preferences.rawValue(kAsText, kAnswers)), raw);
        QCOMPARE(preferences.contains(QStringLiteral("value")), !stored.isEmpty());
        QCOMPARE(readFile(file()), before);  // reading never writes
    }

    void valuesKeepTheirTypeAcrossARestart() {
        QByteArray everyByte;
        // All 256 byte values, including zero and bytes invalid as UTF-8, so a lossy data encoding
        // would show.
        for (int b = 0; b < 256; ++b) everyByte.append(char(b));
        // -9007199254740993 lies past 2^53, where a double cannot hold every integer, so reading
        // it back equal shows integers never pass through floating point. The real 2.0 and the
        // text "2" check that the type survives where the JSON text alone could read as an
        // integer.
        const std::vector<std::pair<QString, PreferenceValue>> values = {
            {QStringLiteral("boolean"), PreferenceValue::boolean(false)},
            {QStringLiteral("integer"), PreferenceValue::integer(-9'007'199'254'740'993)},
            {QStringLiteral("whole real"), PreferenceValue::real(2.0)},
            {QStringLiteral("real"), PreferenceValue::real(0.1)},
            {QStringLiteral("text"), PreferenceValue::text(QStringLiteral("Max 5× \"quoted\" \\ / \n"))},
            {QStringLiteral("number text"), PreferenceValue::text(QStringLiteral("2"))},
            {QStringLiteral("data"), PreferenceValue::data(everyByte)},
            {QStringLiteral("empty data"), PreferenceValue::data({})},
            {QStringLiteral("date"), PreferenceValue::date(Instant{1'785'569'400'123'457})},
            {QStringLiteral("ключ"), PreferenceValue::boolean(true)},
        };
        {
            // The inner scope destroys this store before reopening, so its destructor's write must
            // be complete before the second Preferences reads the file.
            Preferences preferences(file(), m_clock);
            for (const auto& [key, value] : values) preferences.set(key, value);
        }
        const Preferences restarted(file(), m_clock);
        for (const auto& [key, value] : values) {
            const std::optional<PreferenceValue> read = restarted.value(key);
            QVERIFY2(read.has_value(), qPrintable(key));
            // Checked apart from == so that a value coming back under another type fails with its
            // key named.
            QVERIFY2(read->type() == value.type(), qPrintable(key));
            QVERIFY2(*read == value, qPrintable(key));
        }
    }

    // The file is made and written off the GUI thread, and a burst of changes may be written once: whatever the
    // timing, the file ends up holding the last of them, by flush() and by the time the settings are gone. A long
    // value stored first keeps the writer busy making its text while the burst comes.
    void aBurstOfChangesLandsWhole_data() {
        QTest::addColumn<bool>("flushed");  // else the destructor is what waits
        // Size of a value stored before the burst, 0 for none; 8'000'000 bytes give the writer a
        // long text to build while the changes keep coming.
        QTest::addColumn<int>("longBytes");
        QTest::newRow("flushed") << true << 0;
        QTest::newRow("destroyed") << false << 0;
        QTest::newRow("flushed, after a long value") << true << 8'000'000;
        QTest::newRow("destroyed, after a long value") << false << 8'000'000;
    }

    void aBurstOfChangesLandsWhole() {
        QFETCH(bool, flushed);
        QFETCH(int, longBytes);
        constexpr int kChanges = 200;
        const QByteArray longValue(longBytes, 'm');
        // After 200 rounds, count holds kChanges - 1 = 199 and period is "All time" because 199 is
        // odd; members appear sorted, blob first when present.
        const std::string expected =
            "{\n" +
            (longBytes ? "  \"blob\": {\n    \"$data\": \"" + longValue.toBase64().toStdString() + "\"\n  },\n"
                       : std::string()) +
            "  \"count\": " + std::to_string(kChanges - 1) + ",\n  \"period\": \"All time\"\n}\n";
        {
            Preferences preferences(file(), m_clock);
            if (longBytes) preferences.set(QStringLiteral("blob"), PreferenceValue::data(longValue));
            for (int i = 0; i < kChanges; ++i) {
                // Each set may start or queue a write; only the final file is asserted, not how
                // many writes happen.
                preferences.set(QStringLiteral("count"), PreferenceValue::integer(i));
                preferences.set(QStringLiteral("period"),
                                PreferenceValue::text(i % 2 ? QStringLiteral("All time") : QStringLiteral("7 days")));
            }
            if (flushed) {
                preferences.flush();
                // After flush() the file must already be whole, before the destructor runs.
                QCOMPARE(readFile(file()), expected);
            }
        }
        // Checked again after destruction, which must have waited for any write still under way.
        QCOMPARE(readFile(file()), expected);
        QVERIFY(othersIn(file().parent_path(), file()).empty());  // no temporary file left behind
    }

    // The file is for people too: sorted keys, one member a line, bytes and dates tagged; private to the user.
    void fileIsSortedTaggedAndPrivate() {
        Preferences preferences(file(), m_clock);
        preferences.set(QStringLiteral("welcomeAtLaunch"), PreferenceValue::boolean(false));
        preferences.set(QStringLiteral("moneyPlan"), PreferenceValue::text(QStringLiteral("max5")));
        // The two bytes of "{}" are written base64-encoded under $data, as "e30=".
        preferences.set(QStringLiteral("claudeFolderBookmark"), PreferenceValue::data("{}"));
        // 1785569400500000 µs is written as 1785569400.5 seconds, with trailing zeros dropped.
        preferences.set(QStringLiteral("scheduleStart"), PreferenceValue::date(Instant{1'785'569'400'500'000}));
        // Keys are set out of order; the expected text lists them sorted, indented by two spaces,
        // with a closing newline.
        preferences.set(QStringLiteral("exportFormat"), PreferenceValue::integer(1));
        preferences.flush();
        QCOMPARE(QString::fromStdString(readFile(file())), QStringLiteral(R"({
  "claudeFolderBookmark": {
    "$data": "e30="
  },
  "exportFormat": 1,
  "moneyPlan": "max5",
  "scheduleStart": {
    "$date": 1785569400.5
  },
  "welcomeAtLaunch": false
}
)"));
        struct stat info {};
        QCOMPARE(::stat(file().c_str(), &info), 0);
        // Only permission bits are compared: 0600 is read and write for the owner and nothing for
        // group or others.
        QCOMPARE(info.st_mode & 07777, mode_t{0600});
    }

    void changedFiresOnceForEachRealChange() {
        Preferences preferences(file(), m_clock);
        // The signal carries the changed key as its first argument.
        QSignalSpy changed(&preferences, &Preferences::changed);
        const QString key = QStringLiteral("scanOnOpen");

        preferences.set(key, PreferenceValue::boolean(true));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.last().at(0).toString(), key);
        preferences.flush();
        // Compared after the next flush, so a rewrite that replaces the file would show up as a
        // new inode.
        const ino_t written = inodeOf(file());

        preferences.set(key, PreferenceValue::boolean(true));
        QCOMPARE(changed.count(), 1);
        preferences.flush();
        QCOMPARE(inodeOf(file()), written);  // an equal value is not written again

        preferences.set(key, PreferenceValue::integer(1));  // same meaning, another type: a change
        QCOMPARE(changed.count(), 2);
        preferences.remove(key);
        QCOMPARE(changed.count(), 3);
        QVERIFY(!preferences.contains(key));
        // Removing a key that is already gone is no change and emits nothing.
        preferences.remove(key);
        QCOMPARE(changed.count(), 3);
        preferences.flush();
        // With every key removed, the file still exists and holds an empty object and a newline.
        QCOMPARE(readFile(file()), std::string("{}\n"));
    }

    // What a hand edit leaves that no reader knows stays in the file, as it was written, until overwritten.
    void unknownValuesAreKeptAsWritten() {
        // No reader decodes any member here: an array, a $data tag over non-base64 text, a $date
        // object with an extra member, and an integer too large for 64 bits.
        writeFile(file(), R"({"list": [1, 2.50, "x"], "odd": {"$data": "not base64!"}, "two": {"$date": 1, "x": 2},
                             "huge": 123456789012345678901234567890})");
        Preferences preferences(file(), m_clock);
        constexpr PreferenceKey odd{"odd", R::data, {}};
        // The undecodable tag gives none rather than partial bytes.
        QCOMPARE(preferences.data(odd), std::nullopt);
        // The oversized integer still reads as a number through asNumber.
        QVERIFY(preferences.value(QStringLiteral("huge"))->asNumber().has_value());
        // Setting another key forces a rewrite, which must carry the unknown members through
        // unchanged, "2.50" keeping its trailing zero.
        preferences.set(QStringLiteral("new"), PreferenceValue::boolean(true));
        preferences.flush();
        const std::string text = readFile(file());
        for (const char* kept : {R"("$data": "not base64!")", "2.50", R"("x": 2)"})
            QVERIFY2(text.find(kept) != std::string::npos, kept);
    }

    // A file the user or an editor touched: a byte-order mark is read past; anything that does not parse leaves every
    // setting on its default, is kept byte for byte beside the new file at once, and the window is told where, once.
    void hostileFilesKeepWhatTheyCanAndSaySo_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        // Over a thousand nested arrays inside one member; the whole file is rejected, not just
        // that member.
        const QByteArray deep =
            QByteArray(R"({"moneyPlan": "max5", "x": )") + QByteArray(1001, '[') + QByteArray(1001, ']') + "}";
        // The only readable row: a UTF-8 byte-order mark before otherwise plain JSON.
        QTest::newRow("a byte-order mark") << QByteArray("\xEF\xBB\xBF{\"moneyPlan\": \"max5\"}\n") << true;
        // Comments and trailing commas are outside strict JSON, so they make the file unreadable.
        QTest::newRow("a comment") << QByteArray("{\"moneyPlan\": \"max5\" // mine\n}") << false;
        QTest::newRow("a trailing comma") << QByteArray(R"({"moneyPlan": "max5",})") << false;
        QTest::newRow("one value nested too deep") << deep << false;
        QTest::newRow("garbage") << QByteArray("\x01\x02 moneyPlan=max5") << false;
        // Valid JSON, but a top-level array is not an object of settings.
        QTest::newRow("an array") << QByteArray(R"(["moneyPlan", "max5"])") << false;
        QTest::newRow("invalid UTF-8") << QByteArray("{\"moneyPlan\": \"max\xff\"}") << false;
        // An empty file counts as unreadable, unlike a missing one.
        QTest::newRow("empty") << QByteArray() << false;
    }

    void hostileFilesKeepWhatTheyCanAndSaySo() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        writeFile(file(), bytes.toStdString());
        Preferences preferences(file(), m_clock);
        // moneyPlan's default is "pro", which every unreadable row must show.
        QCOMPARE(preferences.text(PreferenceKeys::moneyPlan),
                 readable ? QStringLiteral("max5") : QStringLiteral("pro"));
        // 2026-08-01 07:30 UTC, the test clock's now
        const fs::path aside = file().string() + ".unreadable-20260801T073000Z";
        if (readable) {
            // A readable file leaves nothing to report, stays byte for byte as it was and gets no
            // sibling.
            QCOMPARE(preferences.takeResetNotice(), std::nullopt);
            QCOMPARE(readFile(file()), bytes.toStdString());
            QVERIFY(othersIn(file().parent_path(), file()).empty());
            return;
        }
        QCOMPARE(preferences.takeResetNotice(),
                 std::optional(QStringLiteral("Plovik couldn't read its settings file, so every setting is back to its "
                                              "default. The old file is kept as ") +
                               QString::fromStdString(aside.string()) + u'.'));
        QCOMPARE(preferences.takeResetNotice(), std::nullopt);  // said once
        QCOMPARE(readFile(aside), bytes.toStdString());
        // The unreadable file is moved aside, not copied, so nothing sits at the settings path
        // until the next write.
        QVERIFY(!fs::exists(file()));

        preferences.set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        preferences.flush();
        QCOMPARE(readFile(file()), std::string("{\n  \"welcomeAtLaunch\": false\n}\n"));
        QCOMPARE(readFile(aside), bytes.toStdString());
        // The aside file is the only sibling left after the new write.
        QCOMPARE(othersIn(file().parent_path(), file()), std::vector<std::string>{aside.filename().string()});
    }

    // A second unreadable file in the same second does not take the place of the first one kept.
    void aFileKeptAsideBeforeIsNotReplaced() {
        // Made beforehand under the name the clock would give, so the new unreadable file must
        // take that name plus "-2".
        const fs::path first = file().string() + ".unreadable-20260801T073000Z";
        writeFile(first, "the first");
        writeFile(file(), "the second");
        Preferences preferences(file(), m_clock);
        QCOMPARE(readFile(first), std::string("the first"));
        QCOMPARE(readFile(first.string() + "-2"), std::string("the second"));
        QVERIFY(
            preferences.takeResetNotice()->endsWith(QString::fromStdString(first.string()) + QStringLiteral("-2.")));
    }

    void unreadableFileIsLeftAlone_data() {
        QTest::addColumn<bool>("folder");  // else a named pipe, which is never read: it could block
        QTest::newRow("a folder") << true;
        QTest::newRow("a named pipe") << false;
    }

    // Nothing is written over what could not be read: it may hold the user's settings (an I/O error), and a
    // pipe would be replaced by a file.
    void unreadableFileIsLeftAlone() {
        QFETCH(bool, folder);
        if (folder) {
            // A folder with a file inside, to show the store neither removes nor replaces it.
            fs::create_directory(file());
            writeFile(file() / "inside", "mine");
        } else {
            // Makes a named pipe at the settings path; opening it for reading could wait for a
            // writer forever.
            QCOMPARE(::mkfifo(file().c_str(), 0600), 0);
        }
        Preferences preferences(file(), m_clock);
        QSignalSpy changed(&preferences, &Preferences::changed);
        // welcomeAtLaunch defaults to true, seen here because nothing could be read.
        QCOMPARE(preferences.boolean(PreferenceKeys::welcomeAtLaunch), true);
        const std::optional<QString> notice = preferences.takeResetNotice();
        QVERIFY(notice);
        // The error text inside the parentheses differs from case to case, so only the notice's
        // start and end are checked.
        QVERIFY2(notice->startsWith(QStringLiteral("Plovik couldn't read its settings file (")), qPrintable(*notice));
        QVERIFY2(notice->endsWith(QStringLiteral("), so every setting is back to its default. The file is left as it "
                                                 "was, at ") +
                                  QString::fromStdString(file().string()) +
                                  QStringLiteral(", and settings changed now last only until Plovik quits.")),
                 qPrintable(*notice));

        preferences.set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        // The change lives in memory for this run and emits changed, though flush writes nothing.
        QCOMPARE(preferences.boolean(PreferenceKeys::welcomeAtLaunch), false);  // kept for this run
        QCOMPARE(changed.count(), 1);
        preferences.flush();
        // symlink_status looks at the path itself, showing the folder or pipe is still there and
        // not replaced by a file.
        QCOMPARE(fs::symlink_status(file()).type(), folder ? fs::file_type::directory : fs::file_type::fifo);
        if (folder) QCOMPARE(readFile(file() / "inside"), std::string("mine"));
        QVERIFY(othersIn(file().parent_path(), file()).empty());
    }

    // A write that stops half way (here at a file-size limit, which binds root too) leaves the file as it was.
    void failedWriteKeepsThePreviousFile() {
        {
            // Destroying this store writes max20, giving a known good file to compare with
            // afterwards.
            Preferences preferences(file(), m_clock);
            preferences.set(PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("max20")));
        }
        const std::string before = readFile(file());

        // The limit is set in a child process so the parent's own writes, and the test
        // framework's, stay unlimited.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring
            // it turns the limit into a failed write the store must handle.
            ignoreFileSizeSignal();
            // 16 bytes is less than a file with a 200-character value needs, so the write cannot
            // complete.
            const rlimit limit{16, 16};
            // Exit code 2 tells a failed setrlimit apart from a store that lost its values, which
            // exits with 1.
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
            Preferences preferences(file(), m_clock);
            preferences.set(PreferenceKeys::helpPage, PreferenceValue::text(QString(200, QLatin1Char('x'))));
            preferences.flush();
            // After the failed write both values must still be in memory. _exit then skips
            // destructors and atexit handlers, so the child runs no store destructor and no
            // teardown copied from the parent.
            const bool kept = preferences.text(PreferenceKeys::helpPage).size() == 200 &&
                              preferences.text(PreferenceKeys::moneyPlan) == QStringLiteral("max20");
            ::_exit(kept ? 0 : 1);
        }
        int status = 0;
        // Reaps the child; WIFEXITED rules out death by a signal such as SIGXFSZ.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The file still holds the earlier good contents.
        QCOMPARE(readFile(file()), before);
        QVERIFY(othersIn(file().parent_path(), file()).empty());  // no temporary file left behind
    }

    void replaceJsonKeepsWhatDidNotDecode_data() {
        QTest::addColumn<QString>("stored");  // the member's JSON in the file, or empty for none
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("kept");  // the JSON of "<key>.unreadable" afterwards, or empty for none
        QTest::newRow("nothing stored") << "" << false << "";
        QTest::newRow("readable") << R"({"$data":"WzFd"})" << false << "";                        // [1]
        QTest::newRow("undecodable") << R"({"$data":"WzE="})" << false << R"({"$data":"WzE="})";  // [1
        // A JSON string is not a $data value, so it counts as undecodable even though its text
        // would pass the predicate.
        QTest::newRow("another type") << R"("[1]")" << false << R"("[1]")";
        // Removing the key still keeps the undecodable value aside first.
        QTest::newRow("undecodable, removed") << R"({"$data":"WzE="})" << true << R"({"$data":"WzE="})";
        QTest::newRow("readable, removed") << R"({"$data":"WzFd"})" << true << "";
    }

    void replaceJsonKeepsWhatDidNotDecode() {
        QFETCH(QString, stored);
        QFETCH(bool, remove);
        QFETCH(QString, kept);
        if (!stored.isEmpty()) writeFile(file(), "{\"trendMarkers\": " + stored.toStdString() + "}");
        Preferences preferences(file(), m_clock);
        // The predicate replaceJson uses to judge the stored bytes: they decode only if they start
        // with '[' and end with ']'.
        const auto readable = [](const QByteArray& json) { return json.startsWith('[') && json.endsWith(']'); };
        // The copy of an undecodable value is stored under the key with ".unreadable" appended.
        const QString copy = QStringLiteral("trendMarkers.unreadable");

        const auto replace = [&](const char* json) {
            // In the remove rows nullopt is passed, which deletes the key instead of storing new
            // JSON.
            preferences.replaceJson(PreferenceKeys::trendMarkers,
                                    remove ? std::nullopt : std::optional<QByteArray>(json), readable);
        };
        replace("[2]");
        const auto copied = [&] {
            const std::optional<PreferenceValue> value = preferences.value(copy);
            // Compared as compact JSON text, so the copy's $data tag and base64 must come back
            // exactly as they were in the file.
            return value ? QString::fromStdString(value->toJson().compact()) : QString();
        };
        QCOMPARE(copied(), kept);
        // The new bytes are stored as data under the key itself.
        QCOMPARE(preferences.data(PreferenceKeys::trendMarkers),
                 remove ? std::nullopt : std::optional<QByteArray>("[2]"));

        // Only the value that did not decode is kept: the next change leaves the copy alone.
        replace("[3]");
        // The second replace finds the readable "[2]", or nothing in the remove rows, so it copies
        // nothing and the first copy stays.
        QCOMPARE(copied(), kept);
    }
};

PLOVIK_APP_TEST(PreferencesTest);

}  // namespace plovik

#include "PreferencesTest.moc"

/*
 * Tests FolderAccess: making folder bookmarks and resolving them back, noticing whether the folder
 * was replaced, removed or turned into a file, renewing stale bookmarks stored in Preferences, the
 * start folder and message of each folder question, and whether a folder holds Claude Code chat
 * logs. init gives every test function a fresh temporary directory, and the tests build their
 * folders under it with makeFolder. apply changes a bookmarked folder on disk between making and
 * resolving the bookmark. Functions with a _data partner run once per table row, fetching its
 * columns with QFETCH.
 */
#include "app/platform/FolderAccess.h"
#include "app/platform/Preferences.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/TestClock.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <optional>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using FolderAccess::FolderPurpose;

// What happens to a bookmarked folder before the bookmark is resolved.
enum Change { untouched, replaced, removed, fileInItsPlace, parentReplacedByFile };

// Takes an int because the test tables store a Change in an int column.
void apply(int change, const fs::path& folder) {
    switch (change) {
        case untouched:
            break;
        case replaced: {
            // The new folder is made while the old one still exists, so it cannot get the old inode back.
            const fs::path old = folder.string() + ".old";
            // The old folder is renamed, not deleted, so it still holds its inode while the new
            // folder is created.
            fs::rename(folder, old);
            fs::create_directory(folder);
            fs::remove_all(old);
            break;
        }
        case removed:
            fs::remove_all(folder);
            break;
        case fileInItsPlace:
            // The folder path now names a regular file.
            fs::remove_all(folder);
            std::ofstream(folder) << "not a folder";
            break;
        case parentReplacedByFile:
            // Removing the parent also removes the folder, and the parent's path then names a
            // file, so the folder path cannot exist.
            fs::remove_all(folder.parent_path());
            std::ofstream(folder.parent_path()) << "not a folder";
            break;
    }
}

}  // namespace

// m_temporary is re-emplaced by init before each test function; replacing it destroys the previous
// QTemporaryDir, which removes that test's directory.
class FolderAccessTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_temporary;
    // Only used to construct Preferences; it starts at FixtureHome::now() and is never advanced
    // here.
    test::TestClock m_clock{test::FixtureHome::now()};

    QString root() const { return m_temporary->path(); }
    // mkpath also creates missing parent folders; the path is returned whether or not creation
    // worked.
    QString makeFolder(const QString& relative) const {
        const QString path = QDir(root()).filePath(relative);
        QDir().mkpath(path);
        return path;
    }
    fs::path path(const QString& folder) const { return fs::path(folder.toStdString()); }

private slots:
    void init() { m_temporary.emplace(); }

    void resolvingNoticesWhatHappenedToTheFolder_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("stale");
        // Only a replaced folder resolves as stale: it is still found at its path, but as a
        // different folder.
        QTest::newRow("untouched") << int(untouched) << true << false;
        QTest::newRow("removed and made again") << int(replaced) << true << true;
        QTest::newRow("missing") << int(removed) << false << false;
        QTest::newRow("a file in its place") << int(fileInItsPlace) << false << false;
        QTest::newRow("a file in its parent's place") << int(parentReplacedByFile) << false << false;
    }

    void resolvingNoticesWhatHappenedToTheFolder() {
        QFETCH(int, change);
        QFETCH(bool, found);
        QFETCH(bool, stale);
        const QString folder = makeFolder(QStringLiteral("home/.claude"));
        // Made with a trailing slash, yet the resolved folder is compared below against the path
        // without it.
        const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(folder + QStringLiteral("/"));
        QVERIFY(bookmark.has_value());

        apply(change, path(folder));
        const std::optional<FolderAccess::ResolvedBookmark> resolved = FolderAccess::resolve(*bookmark);
        QCOMPARE(resolved.has_value(), found);
        // Folder and staleness are only checked when resolve returned something.
        if (!found) return;
        QCOMPARE(resolved->folder, folder);
        QCOMPARE(resolved->stale, stale);
    }

    // "@" stands for a folder's path; three rows change the folder's real bookmark instead.
    void bytesThatAreNoBookmarkResolveToNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("resolves");
        // The bracketed rows are placeholders that the test body swaps for a real bookmark,
        // shortened or altered.
        QTest::newRow("valid, as a check") << QByteArray("<valid>") << true;
        QTest::newRow("cut short") << QByteArray("<cut>") << false;
        QTest::newRow("another version") << QByteArray("<v2>") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // The explicit length keeps the leading zero byte, which a plain C string would treat as
        // its end.
        QTest::newRow("not JSON") << QByteArray("\x00\x01 bookmark", 11) << false;
        // A relative "f" is refused even though a folder named f exists under the temporary root.
        QTest::newRow("relative path") << QByteArray(R"({"v":1,"path":"f","dev":1,"ino":1})") << false;
        QTest::newRow("no inode") << QByteArray(R"({"v":1,"path":"@","dev":1})") << false;
        QTest::newRow("negative inode") << QByteArray(R"({"v":1,"path":"@","dev":1,"ino":-1})") << false;
        QTest::newRow("inode as text") << QByteArray(R"({"v":1,"path":"@","dev":1,"ino":"1"})") << false;
    }

    void bytesThatAreNoBookmarkResolveToNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, resolves);
        const QString folder = makeFolder(QStringLiteral("f"));
        const QByteArray valid = *FolderAccess::makeBookmark(folder);
        if (bytes == "<valid>") bytes = valid;
        if (bytes == "<cut>") bytes = valid.left(valid.size() - 1);
        // Relies on the bookmark text containing "v":1 exactly; otherwise replace changes nothing
        // and the row resolves.
        if (bytes == "<v2>") bytes = QByteArray(valid).replace("\"v\":1", "\"v\":2");
        // Applies to every row; bytes without '@' pass unchanged.
        bytes.replace('@', folder.toUtf8());
        QCOMPARE(FolderAccess::resolve(bytes).has_value(), resolves);
    }

    // A device or inode number past 2^63 is written and read back whole, not as a negative or rounded number.
    void largeDeviceAndInodeNumbersReadBack() {
        const QString folder = makeFolder(QStringLiteral("f"));
        const QByteArray bookmark = *FolderAccess::makeBookmark(folder);
        // 18446744073709551615 is 2^64 − 1, the largest unsigned 64-bit value; these numbers
        // cannot match the folder's real device and inode.
        const QByteArray far = QByteArray(R"({"v":1,"path":"@","dev":18446744073709551615,"ino":18446744073709551614})")
                                   .replace('@', folder.toUtf8());
        // The real bookmark resolves, as a check that the folder is there.
        QVERIFY(FolderAccess::resolve(bookmark).has_value());
        const std::optional<FolderAccess::ResolvedBookmark> resolved = FolderAccess::resolve(far);
        QVERIFY(resolved.has_value());
        // The mismatch makes the bookmark stale rather than unreadable, which is only possible if
        // both numbers were read back whole.
        QVERIFY(resolved->stale);
    }

    void onlyExistingAbsoluteFoldersCanBeKept_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("absolute");
        QTest::addColumn<bool>("made");
        QTest::newRow("folder") << "a folder" << true << true;
        QTest::newRow("file") << "a file" << true << false;
        QTest::newRow("missing") << "missing" << true << false;
        // Passed as a bare name while the current folder is the root, so it would reach the
        // existing folder and is still refused.
        QTest::newRow("relative") << "a folder" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    void onlyExistingAbsoluteFoldersCanBeKept() {
        QFETCH(QString, name);
        QFETCH(bool, absolute);
        QFETCH(bool, made);
        makeFolder(QStringLiteral("a folder"));
        std::ofstream(path(root()) / "a file") << "x";
        const QString current = QDir::currentPath();
        QDir::setCurrent(root());  // so that the relative name would lead to the folder
        // absolute rows join the name onto the root; the empty row passes an empty string.
        QCOMPARE(FolderAccess::makeBookmark(absolute ? QDir(root()).filePath(name) : name).has_value(), made);
        QDir::setCurrent(current);
    }

    void staleBookmarkIsRenewedWhenResolved() {
        const QString folder = makeFolder(QStringLiteral("home/.claude"));
        Preferences preferences(path(root()) / "preferences.json", m_clock);
        FolderAccess::saveBookmark(preferences, folder, PreferenceKeys::claudeFolderBookmark);
        const QByteArray first = *preferences.data(PreferenceKeys::claudeFolderBookmark);

        apply(replaced, path(folder));
        // Created after saving, so only writes made while resolving are counted.
        QSignalSpy changed(&preferences, &Preferences::changed);
        // The folder resolves as stale, so resolveBookmark stores a fresh bookmark, emitting
        // changed exactly once.
        QCOMPARE(FolderAccess::resolveBookmark(preferences, PreferenceKeys::claudeFolderBookmark), folder);
        QCOMPARE(changed.count(), 1);
        const QByteArray renewed = *preferences.data(PreferenceKeys::claudeFolderBookmark);
        QVERIFY(renewed != first);
        QCOMPARE(FolderAccess::resolve(renewed)->stale, false);

        // A fresh bookmark resolves without being written again.
        QCOMPARE(FolderAccess::resolveBookmark(preferences, PreferenceKeys::claudeFolderBookmark), folder);
        QCOMPARE(changed.count(), 1);
    }

    void whatDoesNotResolveStaysStored() {
        Preferences preferences(path(root()) / "preferences.json", m_clock);
        // Nothing stored under the key yields nothing.
        QCOMPARE(FolderAccess::resolveBookmark(preferences, PreferenceKeys::projectsFolderBookmark), std::nullopt);

        const QString folder = makeFolder(QStringLiteral("projects"));
        FolderAccess::saveBookmark(preferences, folder, PreferenceKeys::projectsFolderBookmark);
        const QByteArray kept = *preferences.data(PreferenceKeys::projectsFolderBookmark);
        apply(removed, path(folder));
        // A bookmark to a missing folder yields nothing but is not erased.
        QCOMPARE(FolderAccess::resolveBookmark(preferences, PreferenceKeys::projectsFolderBookmark), std::nullopt);
        QCOMPARE(preferences.data(PreferenceKeys::projectsFolderBookmark), kept);

        // A bookmark that cannot be made leaves the one kept before.
        FolderAccess::saveBookmark(preferences, folder, PreferenceKeys::projectsFolderBookmark);
        QCOMPARE(preferences.data(PreferenceKeys::projectsFolderBookmark), kept);

        // A text value stored under a bookmark key does not resolve and is left as it is.
        preferences.set(PreferenceKeys::claudeFolderBookmark, PreferenceValue::text(folder));
        QCOMPARE(FolderAccess::resolveBookmark(preferences, PreferenceKeys::claudeFolderBookmark), std::nullopt);
        QCOMPARE(preferences.value(QStringLiteral("claudeFolderBookmark")), PreferenceValue::text(folder));
    }

    void questionsOpenInsideTheGivenHome_data() {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QString>("made");     // folders made in the home first, comma-separated
        QTest::addColumn<QString>("current");  // the folder chosen for the purpose before; empty for none
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("message");
        // Rows give made and current relative to home; start is relative to home too, with empty
        // meaning the home itself.
        const QString projects =
            QStringLiteral("Choose the projects folder inside .claude in your home folder. Plovik only reads it.");
        const QString claude = QStringLiteral(
            "Choose your Claude Code folder (.claude in your home folder). Plovik only changes its own files and "
            "entries there.");
        const QString overrides = QStringLiteral("Choose the folder that holds your projects (for example VS Projects).");
        QTest::newRow("projects, nothing yet") << int(FolderPurpose::projects) << "" << "" << "" << projects;
        // With only .claude present, the projects question starts there rather than at a projects
        // folder that does not exist.
        QTest::newRow("projects, .claude only") << int(FolderPurpose::projects) << ".claude" << "" << ".claude"
                                                << projects;
        QTest::newRow("projects") << int(FolderPurpose::projects) << ".claude/projects" << ""
                                  << ".claude/projects" << projects;
        // current carries a trailing slash while start does not, so the chosen folder is taken
        // without it.
        QTest::newRow("projects, chosen before") << int(FolderPurpose::projects) << ".claude/projects,copy/logs"
                                                 << "copy/logs/" << "copy/logs" << projects;
        // The extra-logs question starts at the home even though .claude/projects exists.
        QTest::newRow("extra logs") << int(FolderPurpose::extraLogs) << ".claude/projects" << ""
                                    << ""
                                    << "Choose an extra folder of Claude Code chat logs, such as a copy or a "
                                       "backup. Plovik only reads it.";
        // Starts at .claude although this row makes no folders.
        QTest::newRow(".claude") << int(FolderPurpose::claude) << "" << "" << ".claude" << claude;
        QTest::newRow(".claude, chosen before") << int(FolderPurpose::claude) << ".claude,old/.claude"
                                                << "old/.claude" << "old/.claude" << claude;
        QTest::newRow("override projects") << int(FolderPurpose::overrideProjects) << "Documents" << ""
                                           << "Documents" << overrides;
        QTest::newRow("override projects, chosen before") << int(FolderPurpose::overrideProjects)
                                                          << "Documents,code" << "code" << "code" << overrides;
    }

    // The home is the app's (AppFolders::home), given to each question. A folder chosen before is where the dialog
    // opens, so that "Change…" starts at what it changes.
    void questionsOpenInsideTheGivenHome() {
        QFETCH(int, purpose);
        QFETCH(QString, made);
        QFETCH(QString, current);
        QFETCH(QString, start);
        QFETCH(QString, message);
        const QString home = makeFolder(QStringLiteral("home"));
        for (const QString& folder : made.split(QLatin1Char(','), Qt::SkipEmptyParts))
            makeFolder(QStringLiteral("home/") + folder);
        // The given home must differ from the process's home, or the test could not tell which one
        // the question used.
        QVERIFY(QDir::homePath() != home);

        const FolderQuestion question = FolderAccess::folderQuestion(
            FolderPurpose(purpose), home, current.isEmpty() ? QString() : QDir(home).filePath(current));
        QCOMPARE(question.startFolder, start.isEmpty() ? home : QDir(home).filePath(start));
        QCOMPARE(question.message, message);
    }

    // Claude Code keeps a chat as <projects folder>/<project>/<chat>.jsonl: only that one level is looked into.
    void chatLogsAreFoundWhereClaudeCodePutsThem_data() {
        QTest::addColumn<QString>("made");  // files made in the folder, comma-separated; a trailing "/" makes a folder
        QTest::addColumn<bool>("holds");
        QTest::newRow("a chat in a project") << "-home-me-shop/abc.jsonl" << true;
        // Only -q/abc.jsonl counts: x.json and y.jsonl.bak do not end in .jsonl, and notes.txt is
        // at the top.
        QTest::newRow("beside other files") << "notes.txt,-p/x.json,-p/y.jsonl.bak,-q/abc.jsonl" << true;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("empty projects") << "-home-me-shop/,-home-me-blog/" << false;
        QTest::newRow("a chat at the top (a project folder chosen)") << "abc.jsonl" << false;
        QTest::newRow("chats deeper down (a home)") << "Downloads/old/.claude/projects/-p/abc.jsonl,Documents/a/b.jsonl"
                                                    << false;
        QTest::newRow("a hidden project") << ".git/abc.jsonl" << false;
        QTest::newRow("a hidden chat") << "-p/.abc.jsonl" << false;
        // A folder whose name ends in .jsonl is not a chat.
        QTest::newRow("a folder named like a chat") << "-p/abc.jsonl/" << false;
    }
    void chatLogsAreFoundWhereClaudeCodePutsThem() {
        QFETCH(QString, made);
        QFETCH(bool, holds);
        const QString folder = makeFolder(QStringLiteral("logs"));
        for (const QString& item : made.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString path = QDir(folder).filePath(item);
            // A trailing slash makes the item a folder, with no file written.
            if (item.endsWith(u'/')) {
                QDir().mkpath(path);
                continue;
            }
            // The project folder is made first so the file can be written into it.
            QDir().mkpath(QFileInfo(path).path());
            std::ofstream(path.toStdString()) << "{}\n";
        }
        QCOMPARE(FolderAccess::holdsChatLogs(folder), holds);
    }

    void chatLogsAreFoundThroughLinksAndNotInWhatIsMissing() {
        const QString real = makeFolder(QStringLiteral("elsewhere/-p"));
        std::ofstream(QDir(real).filePath(QStringLiteral("abc.jsonl")).toStdString()) << "{}\n";
        const QString folder = makeFolder(QStringLiteral("logs"));
        // The project folder is a symbolic link to a real folder elsewhere; holdsChatLogs has to
        // follow it to find the chat.
        fs::create_directory_symlink(path(real), path(QDir(folder).filePath(QStringLiteral("-p"))));
        QVERIFY(FolderAccess::holdsChatLogs(folder));
        // A missing path and a path naming a file both hold no chat logs.
        QVERIFY(!FolderAccess::holdsChatLogs(QDir(root()).filePath(QStringLiteral("missing"))));
        QVERIFY(!FolderAccess::holdsChatLogs(QDir(real).filePath(QStringLiteral("abc.jsonl"))));
    }
};

PLOVIK_APP_TEST(FolderAccessTest);

}  // namespace plovik

#include "FolderAccessTest.moc"

#include "app/models/LibraryModel.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PoolWork.h"
#include "core/store/Database.h"
#include "tests/app/models/library/LibraryTestSupport.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FileSizeLimit.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/support/StoreTestAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;
using test::noScanOnOpen;
using test::qs;
using test::settle;

// Every file of a folder with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

}  // namespace

class LibraryModelTest : public QObject {
    Q_OBJECT

private slots:
    void aDatabaseThatCannotBeOpenedLeavesTheModelInert() {
        FixtureHome home(FixtureHome::Contents::empty);
        fs::create_directories(home.databaseFile());  // a folder where the file should be
        home.platform().dialogs->folderAnswers.push_back(qs(home.home()));

        LibraryModel model(home.context());
        QVERIFY(model.opening());  // on the pool, not in the constructor
        QVERIFY(settle(model));
        QVERIFY(!model.hasStore());
        QVERIFY(model.error().has_value());
        QCOMPARE(model.errorText(), QStringLiteral("Plovik couldn't open its database: ") + qs(home.databaseFile()) +
                                        QStringLiteral(": unable to open database file"));
        QCOMPARE(model.dataVersion(), int64_t{0});

        model.chooseMainFolder();
        model.refreshRows();
        QVERIFY(!model.refreshing());
        QCOMPARE(model.dataVersion(), int64_t{0});
        QVERIFY(model.rows().empty());
        QVERIFY(model.chosenThisSession().empty());
    }

    // 8 KiB of noise over the middle of the file: the store opens, as its header and schema are whole, and its first
    // scan is under way before anything has read the damaged pages. The check of the whole file that the first write
    // waits for finds them: nothing is written, the store is closed, and the window names the file and what to do.
    // Once the model and its work are gone the folder holds the file exactly as it was, and no log beside it.
    void aStoreDamagedMidFileIsClosedAndLeftAsItWas() {
        FixtureHome home;  // a scanned store, which the model scans at opening
        const fs::path file = home.databaseFile();
        {
            std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(static_cast<std::streamoff>(fs::file_size(file) / 2));
            std::string noise(8192, '\0');
            uint32_t state = 1;
            for (char& c : noise) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
            out.write(noise.data(), static_cast<std::streamsize>(noise.size()));
        }
        const std::map<std::string, std::string> before = filesIn(file.parent_path());
        {
            LibraryModel model(home.context());
            QVERIFY(settle(model));
            QVERIFY(!model.hasStore());
            QCOMPARE(model.errorText(),
                     QStringLiteral("Plovik stopped using its database: ") + qs(file) +
                         QStringLiteral(" is damaged (database disk image is malformed). Plovik leaves it as it is; "
                                        "move it elsewhere or put back a copy, and Plovik starts a new one when it "
                                        "opens next."));
            QCOMPARE(model.problem(), model.error());
            QVERIFY(!model.scanFailure());
            QVERIFY(model.rows().empty());
            QVERIFY(!model.lastRun());
            QVERIFY(model.scan().isFinished());  // nothing to scan any more
        }
        home.context().waitForBackgroundWork();  // the work that held the store has let it go
        QVERIFY(filesIn(file.parent_path()) == before);
    }

    // A store that cannot be written, or has no room to grow, is named with what to do, at opening and in a scan. A
    // full disk is made by the file-size limit (the index beside the file cannot grow at opening); a read-only one by
    // SQLite's query_only on the store's writer, which fails the scan's first write as a read-only file does.
    void aStoreThatCannotBeWrittenSaysSoNamingTheFile() {
        FixtureHome home;
        noScanOnOpen(home);
        const QString file = qs(home.databaseFile());
        {
            std::optional<test::FileSizeLimit> limit(std::in_place, 16 * 1024);
            LibraryModel model(home.context());
            QVERIFY(test::opened(model));
            limit.reset();
            QVERIFY(!model.hasStore());
            QCOMPARE(model.errorText(), QStringLiteral("Plovik couldn't open its database: there's no room left to "
                                                       "write to ") +
                                            file +
                                            QStringLiteral(" (its disk is full, or the file has reached its size "
                                                           "limit). Free some space, then open Plovik again."));
        }
        home.context().waitForBackgroundWork();

        LibraryModel model(home.context());
        QVERIFY(settle(model));
        QVERIFY(model.hasStore());
        StoreTestAccess::db(*model.store()).writeWithoutTransaction([](Connection& c) {
            c.exec("PRAGMA query_only = ON");
        });
        model.scan();
        QVERIFY(settle(model));
        QVERIFY(model.hasStore());
        QCOMPARE(
            model.scanFailure().value_or(QString()),
            QStringLiteral("The scan stopped: ") + file +
                QStringLiteral(" is read-only, so Plovik can't save its numbers there. Make the file and its folder "
                               "writable, then scan again (0 files weren't read; the numbers below are from before "
                               "it stopped)."));
    }

    void startUpReadsTheStoredFolders() {
        FixtureHome home;
        noScanOnOpen(home);
        LibraryModel model(home.context());
        QVERIFY(!model.hasStore());  // opened on the pool
        QVERIFY(QTest::qWaitFor([&] { return model.hasStore(); }, 60000));
        QCOMPARE(model.dataVersion(), int64_t{1});  // at once, before the reads return
        QVERIFY(settle(model));
        QCOMPARE(model.rows().size(), size_t{1});
        QVERIFY(model.mainRow().has_value());
        QCOMPARE(QString::fromStdString(model.mainRow()->source.path), qs(home.projectsFolder()));
        QCOMPARE(model.mainRow()->stats.files, test::FixtureHome::kProjectFiles);
        QVERIFY(model.mainRow()->reachable);
        QVERIFY(model.extraRows().empty());
        QVERIFY(model.lastRun().has_value());
        QVERIFY(!model.error().has_value());
        QCOMPARE(model.dataVersion(), int64_t{1});
    }

    void choosingTheMainFolder_data() {
        QTest::addColumn<QString>("answer");  // relative to the home; "-" cancels
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("error");

        const QString refusal =
            QStringLiteral("That's the .claude folder. Open it and choose the projects folder inside.");
        QTest::newRow("cancelled") << QStringLiteral("-") << false << QString();
        QTest::newRow(".claude itself") << QStringLiteral(".claude") << false << refusal;
        QTest::newRow(".claude with a trailing slash") << QStringLiteral(".claude/") << false << refusal;
        QTest::newRow("projects") << QStringLiteral(".claude/projects") << true << QString();
        QTest::newRow("a folder that is gone")
            << QStringLiteral("gone") << true
            << QStringLiteral(
                   "This computer didn't let Plovik keep access to this folder after it closes, so you'll "
                   "be asked again next time (the folder could not be found).");
    }
    void choosingTheMainFolder() {
        QFETCH(QString, answer);
        QFETCH(bool, stored);
        QFETCH(QString, error);

        FixtureHome home(FixtureHome::Contents::empty);
        noScanOnOpen(home);
        fs::create_directories(home.projectsFolder());
        LibraryModel model(home.context());
        QVERIFY(settle(model));
        const QString folder = qs(home.home() / answer.toStdString());
        if (answer == QStringLiteral("-"))
            home.platform().dialogs->folderAnswers.push_back(std::nullopt);
        else
            home.platform().dialogs->folderAnswers.push_back(folder);

        // Neither folder holds chat logs yet: the user keeps it when asked.
        if (stored) home.platform().dialogs->alertAnswers.push_back(FolderAccess::kKeepFolder);
        // What the addition left, as it moved the version.
        std::optional<QString> errorAtAddition;
        bool scanningAtAddition = false;
        connect(&model, &LibraryModel::dataVersionChanged, this, [&] {
            errorAtAddition = model.errorText();
            scanningAtAddition = model.scanning();
        });

        model.chooseMainFolder();
        QCOMPARE(home.platform().dialogs->folderQuestions.size(), size_t{1});
        QCOMPARE(home.platform().dialogs->folderQuestions[0].startFolder, qs(home.projectsFolder()));
        // A folder that is not refused is looked into on the pool first: nothing is stored inside the call.
        QCOMPARE(model.dataVersion(), int64_t{1});
        if (!stored) QCOMPARE(model.errorText(), error);
        QVERIFY(settle(model));
        QCOMPARE(home.platform().dialogs->alerts.size(), size_t(stored ? 1 : 0));
        QCOMPARE(errorAtAddition, stored ? std::optional(error) : std::nullopt);
        QVERIFY(!scanningAtAddition);  // the addition's scan is queued, not run inside the addition
        // The addition's scan ran, also for a folder kept without a bookmark, and cleared the message as it began;
        // finding no chats in it, it left the version.
        QCOMPARE(model.dataVersion(), int64_t{stored ? 2 : 1});
        QCOMPARE(model.lastReport().has_value(), stored);
        QCOMPARE(model.errorText(), stored ? QString() : error);
        QCOMPARE(model.rows().size(), size_t(stored ? 1 : 0));
        QCOMPARE(model.chosenThisSession().size(), size_t(stored ? 1 : 0));
        if (stored) {
            QVERIFY(model.mainRow().has_value());
            QCOMPARE(QString::fromStdString(model.mainRow()->source.path), folder);
            QCOMPARE(model.mainRow()->source.bookmark.has_value(), error.isEmpty());
        }
    }

    // A main folder without chat logs where Claude Code puts them (<folder>/<project>/<chat>.jsonl) is named before
    // anything is stored or scanned; the user chooses again or keeps it. Change… opens at the folder it changes.
    void aMainFolderWithoutChatLogsIsNamedFirst_data() {
        QTest::addColumn<QString>("picked");      // relative to the home; "." is the home itself
        QTest::addColumn<QList<int>>("answers");  // to the alerts in turn; -1 closes one without a button
        QTest::addColumn<int>("alerts");
        QTest::addColumn<QString>("stored");  // the main folder in the end, relative to the home; empty for none
        QTest::newRow("the home, then the projects folder")
            << "." << QList<int>{FolderAccess::kChooseAgain} << 1 << ".claude/projects";
        QTest::newRow("the home, kept") << "." << QList<int>{FolderAccess::kKeepFolder} << 1 << ".";
        QTest::newRow("the home, the alert closed") << "." << QList<int>{-1} << 1 << "";
        QTest::newRow("an empty projects folder, kept")
            << "empty/projects" << QList<int>{FolderAccess::kKeepFolder} << 1 << "empty/projects";
        QTest::newRow("the projects folder") << ".claude/projects" << QList<int>{} << 0 << ".claude/projects";
    }
    void aMainFolderWithoutChatLogsIsNamedFirst() {
        QFETCH(QString, picked);
        QFETCH(QList<int>, answers);
        QFETCH(int, alerts);
        QFETCH(QString, stored);
        FixtureHome home(FixtureHome::Contents::empty);
        noScanOnOpen(home);
        // Claude Code's logs where it puts them, and a copied chat three folders down in Downloads.
        const fs::path chat = home.projectsFolder() / "-home-me-shop" / "abc.jsonl";
        fs::create_directories(chat.parent_path());
        std::ofstream(chat) << "{}\n";
        fs::create_directories(home.home() / "Downloads" / "old" / "-p");
        fs::copy_file(chat, home.home() / "Downloads" / "old" / "-p" / "abc.jsonl");
        fs::create_directories(home.home() / "empty" / "projects");
        const auto inHome = [&home](const QString& relative) {
            return QDir::cleanPath(qs(home.home() / relative.toStdString()));
        };
        test::TestDialogs& dialogs = *home.platform().dialogs;
        dialogs.folderAnswers.push_back(inHome(picked));
        dialogs.folderAnswers.push_back(qs(home.projectsFolder()));  // when asked again
        for (const int answer : answers)
            dialogs.alertAnswers.push_back(answer < 0 ? std::nullopt : std::optional(answer));
        LibraryModel model(home.context());
        QVERIFY(settle(model));

        model.chooseMainFolder();
        // The look into the folder is the pool's: the window goes on meanwhile, and nothing is stored yet.
        QVERIFY(model.refreshing());
        QVERIFY(dialogs.alerts.empty());
        QVERIFY(model.rows().empty());
        QVERIFY(settle(model));
        QCOMPARE(int(dialogs.alerts.size()), alerts);
        if (alerts > 0) {
            QCOMPARE(dialogs.alerts[0].title, QStringLiteral("No Claude Code chats in this folder"));
            QVERIFY2(dialogs.alerts[0].text.startsWith(inHome(picked) + QStringLiteral(" holds no chat logs")),
                     qPrintable(dialogs.alerts[0].text));
            QCOMPARE(dialogs.alerts[0].buttons,
                     (QStringList{QStringLiteral("Choose again\u2026"), QStringLiteral("Keep this folder")}));
        }
        const bool again = !answers.empty() && answers[0] == FolderAccess::kChooseAgain;
        QCOMPARE(dialogs.folderQuestions.size(), size_t(again ? 2 : 1));
        QCOMPARE(model.mainRow().has_value(), !stored.isEmpty());
        if (stored.isEmpty()) return;
        QCOMPARE(QString::fromStdString(model.mainRow()->source.path), inHome(stored));

        // "Change…" opens at the folder it changes.
        dialogs.folderAnswers.push_back(std::nullopt);
        model.chooseMainFolder();
        QCOMPARE(dialogs.folderQuestions.back().startFolder, inHome(stored));
    }

    // A folder added as an extra one and switched off, then picked as the main one: still one row, now the only
    // main folder and switched on.
    void aRepickedFolderKeepsOneRow() {
        FixtureHome home;
        noScanOnOpen(home);
        const fs::path backup = home.home() / "backup";
        fs::create_directories(backup);
        auto& answers = home.platform().dialogs->folderAnswers;
        LibraryModel model(home.context());
        QVERIFY(test::opened(model));

        answers.push_back(qs(backup));
        model.addExtraFolder();
        QVERIFY(settle(model));
        QCOMPARE(model.rows().size(), size_t{2});
        QCOMPARE(model.extraRows().size(), size_t{1});
        model.setEnabled(false, model.extraRows()[0]);
        QVERIFY(settle(model));
        QVERIFY(!model.extraRows()[0].source.enabled);

        answers.push_back(qs(backup) + QStringLiteral("/"));
        home.platform().dialogs->alertAnswers.push_back(FolderAccess::kKeepFolder);  // it holds no chat logs
        model.chooseMainFolder();
        QVERIFY(settle(model));
        QCOMPARE(model.rows().size(), size_t{2});
        QCOMPARE(QString::fromStdString(model.mainRow()->source.path), qs(backup));
        QVERIFY(model.mainRow()->source.enabled);
        QCOMPARE(model.extraRows().size(), size_t{1});
        QCOMPARE(QString::fromStdString(model.extraRows()[0].source.path), qs(home.projectsFolder()));
        QCOMPARE(model.chosenThisSession().size(), size_t{1});
        // Two additions and a switch, each moving the version; the additions' scans found no chats to change.
        QCOMPARE(model.dataVersion(), int64_t{4});
    }

    void aFailedReadKeepsTheRowsAndMovesTheVersion() {
        FixtureHome home;
        noScanOnOpen(home);
        const fs::path backup = home.home() / "backup";
        fs::create_directories(backup);
        home.platform().dialogs->folderAnswers.push_back(qs(backup));
        LibraryModel model(home.context());
        QVERIFY(test::opened(model));
        model.addExtraFolder();
        QVERIFY(settle(model));
        QCOMPARE(model.rows().size(), size_t{2});
        const Store::SourceStats before = model.rows()[1].stats;

        // Two files of the second folder whose health counts overflow when summed: the second folder's numbers
        // can no longer be read, the first folder's still can.
        StoreTestAccess::db(*model.store()).write([](Connection& c) {
            c.exec("UPDATE file SET sourceId = 2 WHERE id IN (SELECT id FROM file ORDER BY id LIMIT 2)");
            c.exec(
                "INSERT OR REPLACE INTO formatHealth (fileId, key, value) "
                "SELECT id, 'boom', 9223372036854775807 FROM file WHERE sourceId = 2");
        });
        QSignalSpy rowsChanged(&model, &LibraryModel::rowsChanged);
        model.refreshRows();
        QCOMPARE(model.dataVersion(), int64_t{3});
        QVERIFY(settle(model));
        QVERIFY(model.error().has_value());
        QVERIFY(!model.error()->isEmpty());
        QCOMPARE(rowsChanged.count(), 0);
        QCOMPARE(model.rows().size(), size_t{2});
        QVERIFY(model.rows()[1].stats == before);
    }

    // Only the newest of refreshes issued together is applied, whichever order their reads come back in.
    void overtakenRefreshesAreDropped() {
        FixtureHome home;
        noScanOnOpen(home);
        LibraryModel model(home.context());
        QVERIFY(settle(model));
        QSignalSpy applied(&model, &LibraryModel::refreshApplied);
        model.refreshRows();
        model.refreshRows();
        model.refreshRows();
        QCOMPARE(model.dataVersion(), int64_t{4});
        QVERIFY(settle(model));
        // Let the overtaken reads come back too, had they not yet.
        workPool().waitForDone();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(applied.count(), 1);
    }

    void switchingAFolderMovesTheVersion_data() {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void switchingAFolderMovesTheVersion() {
        QFETCH(bool, enabled);
        FixtureHome home;
        noScanOnOpen(home);
        LibraryModel model(home.context());
        QVERIFY(settle(model));
        model.setEnabled(!enabled, model.rows()[0]);
        QVERIFY(settle(model));
        const int64_t version = model.dataVersion();
        model.setEnabled(enabled, model.rows()[0]);
        // The switch is written on the pool: the call returns before it, and the rows are read again after it.
        QCOMPARE(model.dataVersion(), version);
        QVERIFY(model.refreshing());
        QVERIFY(!model.scanning());
        QSignalSpy scanning(&model, &LibraryModel::scanningChanged);
        QVERIFY(settle(model));
        // Switching on queues a scan once the switch is written; the scan refreshes the rows once more, and finding
        // the folder's chats as they were, leaves the version.
        QCOMPARE(scanning.count(), enabled ? 2 : 0);
        QCOMPARE(model.rows()[0].source.enabled, enabled);
        QCOMPARE(model.dataVersion(), version + 1);
    }
};

PLOVIK_APP_TEST(LibraryModelTest);

}  // namespace plovik

#include "LibraryModelTest.moc"

#include "app/models/LibraryModel.h"
#include "app/platform/FolderAccess.h"
#include "core/store/Database.h"
#include "core/store/Scanner.h"
#include "tests/app/models/library/LibraryTestSupport.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/ParseGate.h"
#include "tests/support/StoreTestAccess.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <sched.h>

#include <atomic>
#include <filesystem>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;
using test::noScanOnOpen;
using test::qs;
using test::settle;

Blob blobOf(const QByteArray& bytes) {
    return Blob(bytes.begin(), bytes.end());
}

Blob bookmarkOf(const fs::path& folder) {
    const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(qs(folder));
    if (!bookmark) throw std::runtime_error("no bookmark for " + folder.string());
    return blobOf(*bookmark);
}

const LibraryModel::SourceRow* rowOf(const LibraryModel& model, int64_t id) {
    for (const LibraryModel::SourceRow& row : model.rows())
        if (row.source.id == id) return &row;
    return nullptr;
}

// Replaces a folder by a new, empty one at the same path: its bookmark still resolves, but as stale. The new one
// is made while the old one still exists, so it cannot take over the old one's inode.
void replaceFolder(const fs::path& folder) {
    const fs::path fresh = folder.string() + ".new";
    fs::create_directories(fresh);
    fs::remove_all(folder);
    fs::rename(fresh, folder);
}

fs::path realData() {
    return PLOVIK_REALDATA;
}

std::optional<PreferenceValue> storedValue(const QString& stored) {
    if (stored == QStringLiteral("absent")) return std::nullopt;
    if (stored == QStringLiteral("true")) return PreferenceValue::boolean(true);
    if (stored == QStringLiteral("false")) return PreferenceValue::boolean(false);
    if (stored.startsWith(QStringLiteral("text "))) return PreferenceValue::text(stored.mid(5));
    if (stored.contains(QLatin1Char('.'))) return PreferenceValue::real(stored.toDouble());
    return PreferenceValue::integer(stored.toLongLong());
}

}  // namespace

class LibraryScanTest : public QObject {
    Q_OBJECT

private slots:
    void theScanAtStart_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("scans");
        QTest::newRow("absent") << QStringLiteral("absent") << true;
        QTest::newRow("true") << QStringLiteral("true") << true;
        QTest::newRow("false") << QStringLiteral("false") << false;
        QTest::newRow("the text false") << QStringLiteral("text false") << true;
        QTest::newRow("0") << QStringLiteral("0") << false;
        QTest::newRow("0.0") << QStringLiteral("0.0") << false;
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("2") << QStringLiteral("2") << true;
    }
    void theScanAtStart() {
        QFETCH(QString, stored);
        QFETCH(bool, scans);
        FixtureHome home(FixtureHome::Contents::empty);
        if (const std::optional<PreferenceValue> value = storedValue(stored))
            home.context().preferences().set(PreferenceKeys::scanOnOpen, *value);

        LibraryModel model(home.context());
        QVERIFY(test::opened(model));
        QVERIFY(!model.scanning());  // queued, not run inside the opening
        QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);
        QCOMPARE(model.scanning(), scans);
        QVERIFY(settle(model));
        QCOMPARE(model.lastReport().has_value(), scans);
        QCOMPARE(model.lastRun().has_value(), scans);
        QCOMPARE(model.dataVersion(), int64_t{1});  // an empty home's scan changes no chats: the numbers stand
    }

    // Every version asks for the numbers to be built again from a million replies: a scan moves it only when it
    // changed the stored chats, or when the numbers are an hour old (the periods have moved on since).
    void onlyAScanThatChangedTheChatsMovesTheVersion() {
        FixtureHome home;
        noScanOnOpen(home);
        LibraryModel model(home.context());
        QVERIFY(settle(model));
        const int64_t opened = model.dataVersion();
        const auto scanned = [&] {
            model.scan();
            return settle(model) && !model.error();
        };

        QVERIFY(scanned());
        QCOMPARE(model.lastReport()->filesParsed, int64_t{0});
        QCOMPARE(model.dataVersion(), opened);
        home.clock().advance(std::chrono::minutes(59));
        QVERIFY(scanned());
        QCOMPARE(model.dataVersion(), opened);

        home.touchLogs();
        QVERIFY(scanned());
        QVERIFY(model.lastReport()->filesParsed > 0);
        QCOMPARE(model.dataVersion(), opened + 1);

        home.clock().advance(std::chrono::minutes(61));
        QVERIFY(scanned());
        QCOMPARE(model.lastReport()->filesParsed, int64_t{0});
        QCOMPARE(model.dataVersion(), opened + 2);

        const fs::path someLog = [&] {
            for (const auto& entry : fs::recursive_directory_iterator(home.projectsFolder()))
                if (entry.path().extension() == ".jsonl") return entry.path();
            return fs::path();
        }();
        fs::remove(someLog);
        QVERIFY(scanned());
        QCOMPARE(model.lastReport()->filesGone, int64_t{1});
        QCOMPARE(model.dataVersion(), opened + 3);
    }

    // Each way a folder can be found, or not, in one store over two scans.
    void eachFolderIsReachedWhereItCanBe() {
        FixtureHome home;
        noScanOnOpen(home);
        LibraryModel model(home.context());
        QVERIFY(settle(model));
        Store& store = *model.store();
        const auto folder = [&](const char* name) {
            fs::create_directories(home.home() / name);
            return home.home() / name;
        };
        // No bookmark and not picked.
        const int64_t plain = store.addSource(folder("plain").string(), std::nullopt, false).id;
        // A bookmark whose folder moved away.
        const int64_t moved = store.addSource(folder("moved").string(), bookmarkOf(folder("moved")), false).id;
        fs::rename(home.home() / "moved", home.home() / "moved-away");
        // A bookmark whose folder was replaced: stale, renewed by the scan.
        const int64_t replaced = store.addSource(folder("replaced").string(), bookmarkOf(folder("replaced")), false).id;
        const Blob replacedBefore = *store.sources().back().bookmark;
        replaceFolder(home.home() / "replaced");
        // Picked this session, then replaced: read where it was picked, its stale bookmark left alone.
        home.platform().dialogs->folderAnswers.push_back(qs(folder("picked")));
        model.addExtraFolder();
        QVERIFY(test::written(model));
        const Blob pickedBefore = *store.sources().back().bookmark;
        const int64_t picked = store.sources().back().id;
        replaceFolder(home.home() / "picked");
        // Out of reach at the first scan, switched off before the second one.
        const int64_t off = store.addSource(folder("off").string(), bookmarkOf(folder("off")), false).id;
        const Blob offBefore = *store.sources().back().bookmark;
        fs::rename(home.home() / "off", home.home() / "off-away");
        QVERIFY(settle(model));  // the addition's scan
        QCOMPARE(model.unreachable(), (std::set<int64_t>{plain, moved, off}));
        QVERIFY(!rowOf(model, off)->reachable);

        fs::create_directories(home.home() / "off");  // back, but another folder: its bookmark is stale
        model.setEnabled(false, *rowOf(model, off));
        model.scan();
        QVERIFY(settle(model));

        QVERIFY(!model.error().has_value());
        QCOMPARE(model.lastReport()->unreachableSources, (std::vector<int64_t>{plain, moved}));
        QCOMPARE(model.unreachable(), (std::set<int64_t>{plain, moved}));
        const int64_t main = model.mainRow()->source.id;
        for (const int64_t id : {main, replaced, picked, off, plain, moved}) {
            const bool reachable = id != plain && id != moved;
            const LibraryModel::SourceRow* row = rowOf(model, id);
            QVERIFY(row);
            QCOMPARE(row->reachable, reachable);
            QCOMPARE(row->source.lastScan.has_value(), reachable && id != off);
        }
        QVERIFY(*rowOf(model, replaced)->source.bookmark != replacedBefore);
        QVERIFY(*rowOf(model, replaced)->source.bookmark == bookmarkOf(home.home() / "replaced"));
        QVERIFY(*rowOf(model, picked)->source.bookmark == pickedBefore);
        QVERIFY(*rowOf(model, off)->source.bookmark == offBefore);  // never resolved
    }

    // Reports fed as the queued calls could deliver them, in any order and late.
    void progressIsTakenOnlyForwardAndOnlyDuringItsScan() {
        FixtureHome home(FixtureHome::Contents::empty);
        noScanOnOpen(home);
        LibraryModel model(home.context());
        QVERIFY(settle(model));
        const QFuture<void> done = model.scan();  // no folders: the scan's own progress never reports
        QVERIFY(model.scanning());
        QVERIFY(!done.isFinished());
        QVERIFY(!model.progress().has_value());
        const uint64_t scan = model.m_scanNumber;
        QSignalSpy changed(&model, &LibraryModel::progressChanged);

        struct Step {
            uint64_t scan;
            ScanProgress fed;
            ScanProgress shown;
        };
        const ScanProgress first{10, 4, 1000, 400};
        const ScanProgress moreToRead{12, 4, 1200, 400};
        const ScanProgress further{12, 7, 1200, 700};
        const Step steps[] = {
            {scan, first, first},
            {scan, {10, 2, 1000, 200}, first},           // fewer files read: behind what is shown
            {scan, moreToRead, moreToRead},              // as many files read, newer totals
            {scan, moreToRead, moreToRead},              // the same again: no notification
            {scan - 1, {20, 9, 2000, 900}, moreToRead},  // an earlier scan's
            {scan, further, further},
        };
        for (const Step& step : steps) {
            model.applyProgress(step.scan, step.fed);
            QVERIFY(model.progress().has_value());
            QCOMPARE(*model.progress(), step.shown);
        }
        QCOMPARE(changed.count(), 3);

        QVERIFY(settle(model));
        QVERIFY(done.isFinished() && !done.isCanceled());
        QVERIFY(!model.progress().has_value());
        model.applyProgress(scan, {20, 20, 2000, 2000});  // after its scan ended
        QVERIFY(!model.progress().has_value());
    }

    void aScanParsesOnAtLeastTwoProcessors() {
        cpu_set_t all;
        QCOMPARE(::sched_getaffinity(0, sizeof(all), &all), 0);
        QCOMPARE(LibraryModel::scanParallelism(), std::max(2, CPU_COUNT(&all)));
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        QCOMPARE(::sched_setaffinity(0, sizeof(one), &one), 0);
        const int onOne = LibraryModel::scanParallelism();
        QCOMPARE(::sched_setaffinity(0, sizeof(all), &all), 0);
        QCOMPARE(onOne, 2);

        // And it is what the scanner is made with.
        FixtureHome home(FixtureHome::Contents::empty);
        noScanOnOpen(home);
        std::atomic<int> given = 0;
        home.context().setScannerFactory([&given](std::shared_ptr<Store> store, int parallel) {
            given = parallel;
            return Scanner(std::move(store), ParseOptions::scanner(), parallel);
        });
        LibraryModel model(home.context());
        QVERIFY(test::opened(model));
        model.scan();
        QVERIFY(settle(model));
        QCOMPARE(given.load(), LibraryModel::scanParallelism());
    }

    // The chat logs of ../shared/realdata scanned through the model and with the core directly: the same chats,
    // numbers and files.
    void realLogsScanAsWithTheCore() {
        const fs::path data = realData();
        QVERIFY2(fs::is_directory(data), data.c_str());
        FixtureHome home(FixtureHome::Contents::empty);
        noScanOnOpen(home);
        LibraryModel model(home.context());
        QVERIFY(test::opened(model));
        home.platform().dialogs->folderAnswers.push_back(qs(data));
        model.addExtraFolder();
        QVERIFY(settle(model));
        QVERIFY(!model.error().has_value());
        QVERIFY(model.lastReport()->failures.empty());
        QVERIFY(model.lastReport()->filesParsed > 20);

        const std::shared_ptr<Store> direct = Store::initInMemory();
        const int64_t id = direct->addSource(data.string(), std::nullopt, false).id;
        const ScanReport report =
            Scanner(direct, ParseOptions::scanner(), 4)
                .scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); }, nullptr);
        QCOMPARE(model.lastReport()->filesParsed, report.filesParsed);
        QCOMPARE(model.lastReport()->filesSeen, report.filesSeen);
        QVERIFY(model.store()->loadChats() == direct->loadChats());
        const int64_t modelId = model.rows()[0].source.id;
        QVERIFY(model.store()->sourceStats(modelId) == direct->sourceStats(id));
        const auto stored = model.store()->fileStates(modelId);
        const auto expected = direct->fileStates(id);
        QCOMPARE(stored.size(), expected.size());
        for (const auto& [path, state] : expected) {
            QVERIFY(stored.contains(path));
            QCOMPARE(stored.at(path).size, state.size);
            QCOMPARE(stored.at(path).mtime, state.mtime);
        }
    }

    // The model goes while its scan's parses are held: the scan stops, keeps the store until it has, and
    // reports to no one; the run stays unfinished, and the next model's scan of the same store completes.
    void closingDuringAScan() {
        test::Gate gate;  // outlives the home, whose context waits for the scans
        FixtureHome home(FixtureHome::Contents::empty);
        noScanOnOpen(home);
        const fs::path logs = home.home() / "logs";
        fs::copy(realData() / "spotter", logs, fs::copy_options::recursive);
        // Two parses at once, so that once two are held no other can be about to start.
        home.context().setScannerFactory([&gate](std::shared_ptr<Store> store, int) {
            return Scanner(std::move(store), ParseOptions::scanner(), 2, test::parseThrough(gate));
        });

        auto model = std::make_unique<LibraryModel>(home.context());
        QVERIFY(test::opened(*model));
        home.platform().dialogs->folderAnswers.push_back(qs(logs));
        model->addExtraFolder();
        QVERIFY(test::written(*model));
        QCoreApplication::sendPostedEvents(model.get(), QEvent::MetaCall);
        QVERIFY(model->scanning());
        QVERIFY(QTest::qWaitFor([&] { return gate.entered() == 2; }, 60000));  // the scan waits for the rows first

        // A second request while the scan runs changes nothing.
        const int64_t version = model->dataVersion();
        QCoreApplication::processEvents();  // whatever progress came so far
        const std::optional<ScanProgress> progress = model->progress();
        QVERIFY(model->scan().isFinished());
        QCOMPARE(model->dataVersion(), version);
        QCOMPARE(model->progress(), progress);

        const std::weak_ptr<Store> store = model->store();
        model.reset();
        QVERIFY(!store.expired());  // the scan holds it
        const int held = gate.entered();
        gate.open();
        home.context().waitForBackgroundWork();
        QCoreApplication::sendPostedEvents();  // late progress and results, for a model that is gone
        QVERIFY(store.expired());
        QCOMPARE(gate.entered(), held);  // nothing parsed after the stop

        LibraryModel next(home.context());
        QVERIFY(settle(next));
        QVERIFY(next.lastRun().has_value());
        QVERIFY(!next.lastRun()->finished.has_value());
        next.scan();
        QVERIFY(settle(next));
        QVERIFY(!next.error().has_value());
        QVERIFY(next.lastRun()->finished.has_value());
        QVERIFY(next.unreachable().empty());  // through the bookmark kept at the addition
        QVERIFY(next.lastReport()->filesSeen > 2);
        QCOMPARE(next.lastReport()->filesParsed, next.lastReport()->filesSeen);
    }

    // A folder added while its refresh is still reading: a scan asked for at once waits for the rows and finds it.
    void aScanDuringARefreshFindsTheFolderJustAdded() {
        FixtureHome home;
        noScanOnOpen(home);
        const fs::path backup = home.home() / "backup";
        fs::copy(realData() / "spotter", backup, fs::copy_options::recursive);
        LibraryModel model(home.context());
        QVERIFY(settle(model));
        home.platform().dialogs->folderAnswers.push_back(qs(backup));
        model.addExtraFolder();
        QVERIFY(model.refreshing());
        model.scan();
        QVERIFY(settle(model));
        QVERIFY(!model.error().has_value());
        QVERIFY(model.unreachable().empty());
        QCOMPARE(model.rows().size(), size_t{2});
        const LibraryModel::SourceRow added = model.extraRows().at(0);
        QVERIFY(added.reachable);
        QVERIFY(added.source.lastScan.has_value());
        QVERIFY(added.stats.files > 0);
        QCOMPARE(model.lastReport()->filesParsed, added.stats.files);
    }

    // A folder added while a scan runs is not among that scan's folders: it is scanned once that scan ends.
    void aFolderAddedDuringAScanIsScannedAfterIt() {
        test::Gate gate;
        FixtureHome home(FixtureHome::Contents::empty);
        noScanOnOpen(home);
        const fs::path first = home.home() / "first";
        const fs::path second = home.home() / "second";
        fs::copy(realData() / "spotter", first, fs::copy_options::recursive);
        fs::copy(realData() / "spotter", second, fs::copy_options::recursive);
        home.context().setScannerFactory([&gate](std::shared_ptr<Store> store, int parallel) {
            return Scanner(std::move(store), ParseOptions::scanner(), parallel, test::parseThrough(gate));
        });

        LibraryModel model(home.context());
        QVERIFY(settle(model));
        home.platform().dialogs->folderAnswers.push_back(qs(first));
        model.addExtraFolder();
        QVERIFY(QTest::qWaitFor([&] { return gate.entered() > 0; }, 60000));
        home.platform().dialogs->folderAnswers.push_back(qs(second));
        model.addExtraFolder();
        QCoreApplication::processEvents();
        QVERIFY(model.scanning());
        gate.open();
        QVERIFY(settle(model));

        QCOMPARE(model.extraRows().size(), size_t{2});
        for (const LibraryModel::SourceRow& row : model.extraRows()) {
            QVERIFY(row.source.lastScan.has_value());
            QVERIFY(row.stats.files > 0);
        }
    }

    // A scan that fails keeps the last good report and the folders out of reach, says why, and still refreshes.
    void aFailedScanKeepsTheLastReport() {
        FixtureHome home;
        noScanOnOpen(home);
        LibraryModel model(home.context());
        QVERIFY(settle(model));
        fs::create_directories(home.home() / "plain");
        const int64_t plain = model.store()->addSource((home.home() / "plain").string(), std::nullopt, false).id;
        model.scan();
        QVERIFY(settle(model));
        QCOMPARE(model.unreachable(), std::set<int64_t>{plain});
        const ScanReport good = *model.lastReport();

        const fs::path someLog = [&] {
            for (const auto& entry : fs::recursive_directory_iterator(home.projectsFolder()))
                if (entry.path().extension() == ".jsonl") return entry.path();
            return fs::path();
        }();
        fs::copy_file(someLog, someLog.parent_path() / "copy.jsonl");
        StoreTestAccess::db(*model.store()).write([](Connection& c) {
            c.exec("CREATE TRIGGER boom BEFORE INSERT ON file BEGIN SELECT RAISE(ABORT, 'boom'); END");
        });
        QSignalSpy reports(&model, &LibraryModel::lastReportChanged);
        const int64_t version = model.dataVersion();
        model.scan();
        QVERIFY(settle(model));
        QCOMPARE(model.errorText(), QStringLiteral("The scan stopped: boom"));
        QCOMPARE(reports.count(), 0);
        QCOMPARE(model.lastReport()->filesUnchanged, good.filesUnchanged);
        QCOMPARE(model.unreachable(), std::set<int64_t>{plain});
        QCOMPARE(model.dataVersion(), version + 1);
        QVERIFY(!model.lastRun()->finished.has_value());
        QVERIFY(!model.progress().has_value());
    }
};

PLOVIK_APP_TEST(LibraryScanTest);

}  // namespace plovik

#include "LibraryScanTest.moc"

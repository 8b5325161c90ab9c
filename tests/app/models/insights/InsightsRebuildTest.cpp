#include "app/models/InsightsModel.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/LocalPath.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "core/nudges/NudgeConfig.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/nudges/SettingsJson.h"
#include "core/reports/CommentarySummary.h"
#include "core/store/Store.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/support/StoreTestAccess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <set>

namespace plovik {
namespace {

using test::FixtureHome;
namespace fs = std::filesystem;

QString qs(const fs::path& path) {
    return QString::fromStdString(path.string());
}

void chooseClaudeFolder(const FixtureHome& home, const fs::path& folder) {
    FolderAccess::saveBookmark(home.context().preferences(), qs(folder), PreferenceKeys::claudeFolderBookmark);
}

// Runs the event loop until the thread pool is idle and nothing it finished is left to deliver.
void settle() {
    QThreadPool* pool = &workPool();
    for (int quietRounds = 0; quietRounds < 2;) {
        pool->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        quietRounds = pool->activeThreadCount() == 0 ? quietRounds + 1 : 0;
    }
}

// Runs the event loop until `flag` is set.
void waitFor(const bool& flag) {
    while (!flag) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void rebuildAndWait(InsightsModel& model, std::shared_ptr<Store> store, int64_t version) {
    bool done = false;
    model.rebuild(std::move(store), version, [&] { done = true; });
    waitFor(done);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Loads that wait until the test lets each of them go, in any order.
class LoadGates {
public:
    InsightsModel::ChatLoader loader() {
        return [this](Store& store) {
            size_t index = 0;
            {
                std::unique_lock lock(m_mutex);
                index = m_entered++;
                m_changed.notify_all();
                m_changed.wait(lock, [&] { return m_opened.count(index) != 0; });
            }
            return store.loadChats();
        };
    }
    // Waits (off the event loop: the loads run on the pool) until `count` loads have started.
    void waitEntered(size_t count) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_entered >= count; });
    }
    void open(size_t index) {
        std::lock_guard lock(m_mutex);
        m_opened.insert(index);
        m_changed.notify_all();
    }
    size_t entered() {
        std::lock_guard lock(m_mutex);
        return m_entered;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_entered = 0;
    std::set<size_t> m_opened;
};

// The fixture home with its .claude folder chosen, and a model over it whose loads wait for the gates.
struct GatedHome {
    GatedHome() { model.setChatLoader(gates.loader()); }

    FixtureHome home;
    bool chosen = (chooseClaudeFolder(home, home.claudeFolder()), true);  // before the model reads the folder
    LoadGates gates;
    InsightsModel model{home.context()};
    const std::shared_ptr<Store> store = Store::init(home.databaseFile());
};

}  // namespace

class InsightsRebuildTest : public QObject {
    Q_OBJECT

private slots:
    // No store, a full store, a failing load and the recovery after it, the reload of the nudge state around them,
    // and a recompute after a plan change.
    void rebuildOutcomes() {
        FixtureHome home;
        InsightsModel model(home.context());
        settle();
        // No .claude folder chosen: the defaults stay, and the summary asks for the folder.
        QCOMPARE(model.thresholds().redK, int64_t{150});
        QCOMPARE(model.analysisSettings().redLine, int64_t{150'000});
        QVERIFY(!model.nudgesInstalled());
        QVERIFY(model.limitSamples().empty());

        QSignalSpy building(&model, &InsightsModel::buildingChanged);
        rebuildAndWait(model, nullptr, 1);
        QVERIFY(model.analysis());
        QVERIFY(model.analysis()->chats().empty());
        QVERIFY(model.chats()->empty());
        QCOMPARE(model.builtVersion(), int64_t{1});
        QVERIFY(!model.error());
        QVERIFY(!model.building());
        QCOMPARE(building.count(), 2);
        QCOMPARE(model.summaryProblem(), QStringLiteral("Choose your .claude folder on Nudges first"));
        QCOMPARE(model.numbersVersion(), int64_t{1});

        // The nudges' thresholds file says 120 and 90: the rebuild analyses with what it has just reloaded.
        chooseClaudeFolder(home, home.claudeFolder());
        const fs::path nudgeFile = home.claudeFolder() / "plovik" / "nudge.json";
        NudgeConfig config = NudgeConfig::load(nudgeFile);
        config.redK = 120;
        config.comebackK = 90;
        config.save(nudgeFile);
        const std::shared_ptr<Store> store = Store::init(home.databaseFile());
        rebuildAndWait(model, store, 2);
        QCOMPARE(model.thresholds().redK, int64_t{120});
        QCOMPARE(model.analysis()->settings().redLine, int64_t{120'000});
        QCOMPARE(model.analysis()->settings().comeback, int64_t{90'000});
        QVERIFY(model.nudgesInstalled());
        QVERIFY(!model.limitSamples().empty());
        QVERIFY(!model.analysis()->chats().empty());
        QCOMPARE(model.builtVersion(), int64_t{2});
        QCOMPARE(model.numbersVersion(), int64_t{2});
        QCOMPARE(model.findings()->size(), size_t{4});
        QVERIFY(fs::exists(home.claudeFolder() / "plovik" / "summary.json"));
        QVERIFY(model.summaryWritten());
        QVERIFY(!model.summaryProblem());

        // Max 5x with readings: one rate for every main chat, none for a helper.
        QVERIFY(model.planMoney());
        size_t mainChats = 0;
        bool sawHelper = false;
        for (const ChatLog& chat : model.analysis()->chats()) {
            if (chat.isHelper) {
                sawHelper = true;
                QVERIFY(!model.chatRates().contains(chat.file));
            } else {
                ++mainChats;
                QCOMPARE(model.chatRates().at(chat.file), *model.planRate());
            }
        }
        QVERIFY(sawHelper);
        QCOMPARE(model.chatRates().size(), mainChats);

        // The period views are the questions' answers at the rebuild's moment.
        for (const Period period : kAllPeriods) {
            const std::shared_ptr<const PeriodView> view = model.periodView(period);
            QVERIFY(view);
            const Comparison expected = InsightsQuestions::comparison(*model.analysis(), period, home.clock().now());
            QCOMPARE(view->comparison.title, expected.title);
            QCOMPARE(view->comparison.current.replies, expected.current.replies);
            const PeriodWindows windows = periodWindows(period, home.clock().now());
            QCOMPARE(view->mainChats.size(), model.chatsInRange(windows.current.from, windows.current.to).size());
        }
        QVERIFY(model.periodView(Period::week)->comparison.current.replies > 0);

        // A load that fails keeps every number, keeps the reloaded nudge state and writes no summary.
        const fs::path broken = home.home() / "broken.sqlite";
        fs::copy_file(home.databaseFile(), broken);
        const std::shared_ptr<Store> brokenStore = Store::init(broken);
        StoreTestAccess::db(*brokenStore).write([](Connection& c) { c.exec("DROP TABLE reply"); });
        config.redK = 130;
        config.save(nudgeFile);
        fs::remove(home.claudeFolder() / "plovik" / "summary.json");
        const AnalysisSnapshot before = model.analysis();
        const FindingsSnapshot findingsBefore = model.findings();
        rebuildAndWait(model, brokenStore, 3);
        QVERIFY(model.error());
        QVERIFY2(model.error()->startsWith(QStringLiteral("Plovik couldn't read its numbers: ")),
                 qPrintable(*model.error()));
        QVERIFY(model.error()->size() > QStringLiteral("Plovik couldn't read its numbers: ").size());
        QCOMPARE(model.analysis(), before);
        QCOMPARE(model.findings(), findingsBefore);
        QCOMPARE(model.builtVersion(), int64_t{2});
        QCOMPARE(model.numbersVersion(), int64_t{2});
        // The red line shown is still the one the kept numbers were counted with.
        QCOMPARE(model.thresholds().redK, int64_t{120});
        QVERIFY(!model.building());
        QVERIFY(!fs::exists(home.claudeFolder() / "plovik" / "summary.json"));

        // The next good rebuild clears the error, and counts with the thresholds reloaded.
        rebuildAndWait(model, store, 4);
        QVERIFY(!model.error());
        QCOMPARE(model.builtVersion(), int64_t{4});
        QCOMPARE(model.thresholds().redK, int64_t{130});

        // A plan change recomputes the money and the findings from the analysis held; the store stays unread.
        const AnalysisSnapshot held = model.analysis();
        model.setPlan(Plan::api);
        settle();
        QCOMPARE(model.analysis(), held);
        QCOMPARE(model.builtVersion(), int64_t{4});
        QCOMPARE(model.numbersVersion(), int64_t{4});
        QVERIFY(!model.planMoney());
        QVERIFY(model.chatRates().empty());

        // The thresholds file gone: the thresholds last read stay.
        fs::remove(nudgeFile);
        bool reloaded = false;
        model.reloadNudgeState([&] { reloaded = true; });
        waitFor(reloaded);
        QCOMPARE(model.thresholds().redK, int64_t{130});
    }

    // The install date is there exactly while the Nudges screen says "installed": an uninstall keeps the thresholds
    // file, the backups and the readings, and none of them tells.
    void installDateFollowsTheInstallStatus() {
        FixtureHome home;
        chooseClaudeFolder(home, home.claudeFolder());
        InsightsModel model(home.context());
        const NudgeInstaller installer(home.claudeFolder(),
                                       NudgeFiles::load(localPath(home.context().folders().resources) / "nudges"));
        const fs::path plovik = home.claudeFolder() / "plovik";
        struct Step {
            const char* what;
            std::function<void()> change;
            bool installed;
        };
        const Step steps[] = {
            {"installed", [] {}, true},
            {"uninstalled", [&] { installer.uninstall(); }, false},
            {"installed again", [&] { installer.install(true); }, true},
            {"a script deleted by hand", [&] { fs::remove(plovik / "plovik-guard.sh"); }, false},
            {"updated", [&] { installer.install(true); }, true},
            {"the guard taken out of settings.json by hand",
             [&] {
                 JSONValue::Object settings = installer.readSettings().object;
                 SettingsJson::remove(settings, "hooks");
                 NudgeInstaller::writeSettings(settings, installer.settingsFile());
             },
             false},
        };
        for (const Step& step : steps) {
            step.change();
            QVERIFY2(fs::exists(plovik / "nudge.json"), step.what);
            QCOMPARE(installer.status().installed(), step.installed);
            bool reloaded = false;
            model.reloadNudgeState([&] { reloaded = true; });
            waitFor(reloaded);
            QVERIFY2(model.nudgesInstalled().has_value() == step.installed, step.what);
        }
    }

    // A new red line shows together with the counts made with it: the held chats are counted again at once, off
    // the GUI thread and without the store, and until then the old line and the old counts stay side by side. A
    // change that comes while a rebuild loads is counted when that rebuild has applied.
    void thresholdsAndTheirCountsChangeTogether() {
        GatedHome gated;
        const FixtureHome& home = gated.home;
        InsightsModel& model = gated.model;
        LoadGates& gates = gated.gates;
        const std::shared_ptr<Store>& store = gated.store;
        const fs::path nudgeFile = home.claudeFolder() / "plovik" / "nudge.json";
        const auto setRedLine = [&](int64_t redK) {
            NudgeConfig config = NudgeConfig::load(nudgeFile);
            config.redK = redK;
            config.save(nudgeFile);
        };
        const auto overRedLine = [&] {
            return model.periodView(Period::all)->comparison.current.habits.redLineReplies;
        };
        // Checked at every turn of the event loop, where the screens read the model.
        const auto agree = [&] {
            return model.analysis()->settings().redLine == model.thresholds().redK * 1000 &&
                   overRedLine() == model.analysis()->summary().habits.redLineReplies;
        };
        // Whether the line and the counts agreed at every turn until `done`.
        const auto agreedUntil = [&](const std::function<bool()>& done) {
            while (!done()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (!agree()) return false;
            }
            return true;
        };

        bool built = false;
        model.rebuild(store, 1, [&] { built = true; });
        gates.open(0);
        waitFor(built);
        QCOMPARE(model.thresholds().redK, int64_t{150});
        const int64_t at150 = overRedLine();

        setRedLine(120);
        bool reloaded = false;
        model.reloadNudgeState([&] { reloaded = true; });
        QVERIFY(agreedUntil([&] { return reloaded; }));
        QVERIFY(agreedUntil([&] { return model.thresholds().redK == 120; }));
        settle();
        QVERIFY(agree());
        QVERIFY(overRedLine() > at150);
        QCOMPARE(model.builtVersion(), int64_t{1});
        QCOMPARE(gates.entered(), size_t{1});
        // The same as a rebuild from the store with that line.
        const int64_t at120 = overRedLine();
        bool rebuilt = false;
        model.rebuild(store, 2, [&] { rebuilt = true; });
        while (gates.entered() < 2) QCoreApplication::processEvents();
        gates.open(1);
        QVERIFY(agreedUntil([&] { return rebuilt; }));
        QCOMPARE(overRedLine(), at120);

        // Moved while a rebuild loads with the line it reloaded before.
        bool third = false;
        model.rebuild(store, 3, [&] { third = true; });
        while (gates.entered() < 3) QCoreApplication::processEvents();
        setRedLine(170);
        reloaded = false;
        model.reloadNudgeState([&] { reloaded = true; });
        QVERIFY(agreedUntil([&] { return reloaded; }));
        QCOMPARE(model.thresholds().redK, int64_t{120});
        gates.open(2);
        QVERIFY(agreedUntil([&] { return third; }));
        QVERIFY(agreedUntil([&] { return model.thresholds().redK == 170; }));
        settle();
        QVERIFY(agree());
        QVERIFY(overRedLine() < at120);
        QCOMPARE(model.builtVersion(), int64_t{3});
    }

    // Overlapping rebuilds with their loads held: the newest settles the numbers whatever the order they end in,
    // `building` holds until the last ends, a plan change during a rebuild ends on the new plan and the new analysis,
    // and the same request twice loads once.
    void overlappingRebuilds() {
        GatedHome gated;
        const FixtureHome& home = gated.home;
        InsightsModel& model = gated.model;
        LoadGates& gates = gated.gates;
        const std::shared_ptr<Store>& store = gated.store;

        // Version 1 then version 2; version 2 ends first.
        bool firstDone = false;
        bool secondDone = false;
        model.rebuild(store, 1, [&] { firstDone = true; });
        QVERIFY(model.building());
        while (gates.entered() < 1) QCoreApplication::processEvents();
        model.rebuild(store, 2, [&] { secondDone = true; });
        while (gates.entered() < 2) QCoreApplication::processEvents();
        gates.open(1);
        waitFor(secondDone);
        QCOMPARE(model.builtVersion(), int64_t{2});
        QVERIFY(model.building());
        const AnalysisSnapshot newest = model.analysis();
        gates.open(0);
        waitFor(firstDone);
        QCOMPARE(model.builtVersion(), int64_t{2});
        QCOMPARE(model.analysis(), newest);
        QVERIFY(!model.building());

        // The same store, version and prices asked twice: one load, both callers told.
        int told = 0;
        model.rebuild(store, 3, [&] { ++told; });
        model.rebuild(store, 3, [&] { ++told; });
        while (gates.entered() < 3) QCoreApplication::processEvents();
        gates.open(2);
        while (told < 2) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        QCOMPARE(gates.entered(), size_t{3});
        QCOMPARE(model.builtVersion(), int64_t{3});

        // The plan moves from Max 5x to Pro while version 4 loads: the numbers end on Pro and the new analysis.
        QCOMPARE(model.plan(), Plan::max5);
        const std::optional<PlanMoney> max5Money = model.planMoney();
        QVERIFY(max5Money);
        bool fourthDone = false;
        model.rebuild(store, 4, [&] { fourthDone = true; });
        while (gates.entered() < 4) QCoreApplication::processEvents();
        const int64_t numbers = model.numbersVersion();
        model.setPlan(Plan::pro);
        // The recompute on the old analysis ends before the load is let go.
        while (model.numbersVersion() == numbers) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        gates.open(3);
        waitFor(fourthDone);
        settle();
        QCOMPARE(model.builtVersion(), int64_t{4});
        QVERIFY(model.planMoney());
        const std::optional<PlanMoney> expected =
            PlanMoney::make(*model.analysis(), Plan::pro, model.limitSamples(), home.clock().now());
        QCOMPARE(model.planMoney(), expected);
        QVERIFY(model.planMoney() != max5Money);
        QVERIFY(!model.building());
    }

    // Every outcome of a summary write, as one table.
    void summaryStates_data() {
        QTest::addColumn<int>("switchValue");  // -1 absent, 0 false, 1 true, 2 the number 0
        QTest::addColumn<int>("folder");       // 0 none, 1 the .claude folder, 2 one where plovik is a file
        QTest::addColumn<bool>("rebuilt");
        QTest::addColumn<QString>("problem");  // "-" unchanged, "" none
        QTest::addColumn<bool>("written");

        QTest::newRow("switched off") << 0 << 1 << true << "Switched off" << false;
        QTest::newRow("switched off without a folder") << 0 << 0 << true << "Switched off" << false;
        QTest::newRow("switch absent") << -1 << 1 << true << "" << true;
        QTest::newRow("switch on") << 1 << 1 << true << "" << true;
        QTest::newRow("the number 0 is no false") << 2 << 1 << true << "" << true;
        QTest::newRow("no folder") << 1 << 0 << true << "Choose your .claude folder on Nudges first" << false;
        QTest::newRow("no folder, no analysis")
            << 1 << 0 << false << "Choose your .claude folder on Nudges first" << false;
        QTest::newRow("no analysis") << 1 << 1 << false << "-" << false;
        QTest::newRow("write failed") << 1 << 2 << true << "Couldn't write it: " << false;
    }
    void summaryStates() {
        QFETCH(int, switchValue);
        QFETCH(int, folder);
        QFETCH(bool, rebuilt);
        QFETCH(QString, problem);
        QFETCH(bool, written);

        FixtureHome home(FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        InsightsModel model(home.context());
        const auto write = [&model] {
            bool done = false;
            model.writeSummary([&] { done = true; });
            waitFor(done);
        };
        // An earlier outcome, to see what the write leaves alone: written once (with an analysis), then switched off.
        if (rebuilt) rebuildAndWait(model, nullptr, 1);
        const fs::path earlier = home.home() / "earlier";
        fs::create_directories(earlier);
        chooseClaudeFolder(home, earlier);
        write();
        QCOMPARE(model.summaryWritten().has_value(), rebuilt);
        preferences.set(PreferenceKeys::summaryFile, PreferenceValue::boolean(false));
        write();
        QCOMPARE(model.summaryProblem(), std::optional<QString>(QStringLiteral("Switched off")));
        preferences.remove(PreferenceKeys::summaryFile);
        const std::optional<QString> problemBefore = model.summaryProblem();
        const std::optional<Date> writtenBefore = model.summaryWritten();

        preferences.remove(PreferenceKeys::claudeFolderBookmark);
        const fs::path claude = home.home() / ".claude";
        fs::create_directories(claude);
        if (folder == 1) chooseClaudeFolder(home, claude);
        if (folder == 2) {
            const fs::path blocked = home.home() / "blocked";
            fs::create_directories(blocked);
            std::ofstream(blocked / "plovik") << "a file where the folder should be";
            chooseClaudeFolder(home, blocked);
        }
        if (switchValue == 0) preferences.set(PreferenceKeys::summaryFile, PreferenceValue::boolean(false));
        if (switchValue == 1) preferences.set(PreferenceKeys::summaryFile, PreferenceValue::boolean(true));
        if (switchValue == 2) preferences.set(PreferenceKeys::summaryFile, PreferenceValue::integer(0));

        home.clock().advance(std::chrono::minutes(5));
        write();

        if (problem == QStringLiteral("-"))
            QCOMPARE(model.summaryProblem(), problemBefore);
        else if (problem.isEmpty())
            QVERIFY(!model.summaryProblem());
        else if (problem.endsWith(QStringLiteral(": ")))
            QVERIFY(model.summaryProblem() && model.summaryProblem()->startsWith(problem) &&
                    model.summaryProblem()->size() > problem.size());
        else
            QCOMPARE(model.summaryProblem(), std::optional<QString>(problem));
        QCOMPARE(fs::exists(claude / "plovik" / "summary.json"), written);
        if (written)
            QCOMPARE(model.summaryWritten(), std::optional<Date>(dateOf(home.clock().now())));
        else
            QCOMPARE(model.summaryWritten(), writtenBefore);
    }

    // A summary that cannot be written takes the one before with it, which Claude would read as today's numbers, and
    // says so; the next write that works puts a summary back and clears the problem.
    void aSummaryThatCannotBeWrittenTakesTheOneBeforeWithIt() {
        FixtureHome home;
        chooseClaudeFolder(home, home.claudeFolder());
        InsightsModel model(home.context());
        const std::shared_ptr<Store> store = Store::init(home.databaseFile());
        const fs::path file = home.claudeFolder() / "plovik" / "summary.json";
        rebuildAndWait(model, store, 1);
        QVERIFY(fs::exists(file));
        QVERIFY(!model.summaryProblem());

        // Prices the editor refuses, set by a caller: every dollar figure is one that JSON cannot hold.
        PriceTable endless = PriceTable::standard();
        for (PriceTable::Entry& entry : endless.entries) entry.rate.input = std::numeric_limits<double>::infinity();
        model.setPrices(endless);
        rebuildAndWait(model, store, 1);
        QVERIFY(!fs::exists(fs::symlink_status(file)));
        const QString problem = model.summaryProblem().value_or(QString());
        QVERIFY2(problem.startsWith(QStringLiteral("Couldn't write it: ")), qPrintable(problem));
        QVERIFY2(problem.endsWith(
                     QStringLiteral(". The summary from before was removed, so Claude reads no out-of-date numbers.")),
                 qPrintable(problem));

        // Nothing left to remove: the reason alone.
        bool done = false;
        model.writeSummary([&] { done = true; });
        waitFor(done);
        QVERIFY2(model.summaryProblem()->endsWith(u'.') && !model.summaryProblem()->contains(QStringLiteral("removed")),
                 qPrintable(*model.summaryProblem()));

        model.setPrices(PriceTable::standard());
        rebuildAndWait(model, store, 1);
        QVERIFY(fs::exists(file));
        QVERIFY(!model.summaryProblem());
    }

    // Writes requested during a write run once more after it, with the settings of the last request; the copied text
    // is the core's request text; copying needs an analysis but neither the switch nor the folder.
    void summaryWritesAndCopies() {
        FixtureHome home;
        Preferences& preferences = home.context().preferences();
        chooseClaudeFolder(home, home.claudeFolder());
        InsightsModel model(home.context());
        const fs::path file = home.claudeFolder() / "plovik" / "summary.json";

        bool copied = true;
        model.copySummary([&](bool result) { copied = result; });
        QVERIFY(!copied);
        QVERIFY(home.platform().clipboard->texts.empty());

        rebuildAndWait(model, Store::init(home.databaseFile()), 1);
        // Titles on, then off straight away: the file ends without titles, and both callers hear of it.
        preferences.set(PreferenceKeys::summaryChatTitles, PreferenceValue::boolean(true));
        int served = 0;
        std::string atSecond;
        model.writeSummary([&] { ++served; });
        preferences.set(PreferenceKeys::summaryChatTitles, PreferenceValue::boolean(false));
        model.writeSummary([&] {
            ++served;
            atSecond = readFile(file);
        });
        while (served < 2) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        settle();
        QVERIFY(atSecond.find("\"includesChatTitles\": false") != std::string::npos);
        QCOMPARE(readFile(file), atSecond);

        preferences.set(PreferenceKeys::summaryChatTitles, PreferenceValue::boolean(true));
        preferences.set(PreferenceKeys::summaryFile, PreferenceValue::boolean(false));
        preferences.remove(PreferenceKeys::claudeFolderBookmark);
        copied = false;
        bool answered = false;
        model.copySummary([&](bool result) {
            copied = result;
            answered = true;
        });
        waitFor(answered);
        QVERIFY(copied);
        QCOMPARE(home.platform().clipboard->texts.size(), size_t{1});
        const std::string expected =
            summaryRequestText(buildSummary(*model.analysis(), home.clock().now().seconds(), true, model.plan(),
                                            model.limitSamples(), model.findingSettings()));
        QCOMPARE(home.platform().clipboard->texts.back(), QString::fromStdString(expected));

        // Numbers applied from elsewhere, with weeks that are not the analysis's: the summary counts its own.
        RebuiltNumbers numbers{model.analysis(), model.chats(), nullptr, {}, {}};
        Analysis::Bucket foreign;
        foreign.label = "not a week of this analysis";
        numbers.weeks = std::make_shared<const std::vector<Analysis::Bucket>>(std::vector{foreign});
        model.applyRebuilt(std::move(numbers), 2);
        answered = false;
        model.copySummary([&](bool) { answered = true; });
        waitFor(answered);
        QCOMPARE(home.platform().clipboard->texts.back(), QString::fromStdString(expected));
    }

    // The model destroyed while a rebuild, a recompute, a summary write or a copy runs: the results are dropped and
    // nothing is called back.
    void destroyedWhileWorking() {
        FixtureHome home;
        chooseClaudeFolder(home, home.claudeFolder());
        const std::shared_ptr<Store> store = Store::init(home.databaseFile());
        LoadGates gates;
        bool called = false;
        {
            auto model = std::make_unique<InsightsModel>(home.context());
            model->setChatLoader(gates.loader());
            model->rebuild(store, 1, [&] { called = true; });
            while (gates.entered() < 1) QCoreApplication::processEvents();
        }
        gates.open(0);
        settle();
        QVERIFY(!called);

        auto model = std::make_unique<InsightsModel>(home.context());
        rebuildAndWait(*model, store, 1);
        model->setPlan(Plan::pro);
        QCoreApplication::processEvents();  // the recompute starts
        model->writeSummary([&] { called = true; });
        model->copySummary([&](bool) { called = true; });
        model.reset();
        settle();
        QVERIFY(!called);
        QVERIFY(home.platform().clipboard->texts.empty());
    }
};

PLOVIK_APP_TEST(InsightsRebuildTest);

}  // namespace plovik

#include "InsightsRebuildTest.moc"

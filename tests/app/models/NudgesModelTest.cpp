/*
 * Drives NudgesModel over fixture homes and checks what it reads from and writes to a Claude Code
 * folder. Helpers put nudges in place with the core installer and keep the folder as a bookmark in
 * the preferences before a model is made. Another helper builds a context whose nudge resources
 * are missing, and Announcements counts each model signal from the moment it is attached. The
 * tests choose folders through queued dialog answers, prepare and confirm install and uninstall
 * changes, and read status, thresholds and project overrides. They also check which failures leave
 * earlier state in place.
 */
#include "app/models/NudgesModel.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/Preferences.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

namespace plovik {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;
using Action = NudgesModel::Pending::Action;

// Turns a filesystem path into the QString form used by the model, bookmarks and dialogs, decoding
// its bytes as a local file name.
QString qs(const fs::path& path) {
    return QFile::decodeName(path.string().c_str());
}

fs::path nudgeResources(const FixtureHome& home) {
    // Maps the context's resource folder back to a path with the inverse encoding of qs, then
    // appends the nudges subfolder that NudgeFiles loads.
    return fs::path(QFile::encodeName(home.context().folders().resources).toStdString()) / "nudges";
}

// The nudges as the core installer puts them into a folder, at the fixture's now.
void installNudges(const FixtureHome& home, const fs::path& claude) {
    const Instant at = FixtureHome::now();
    // The clock lambda returns the same instant on every call, so anything the installer stamps
    // carries the fixture's time.
    NudgeInstaller(claude, NudgeFiles::load(nudgeResources(home)), [at] { return at; }).install(true);
}

void keepClaudeFolder(const FixtureHome& home, const fs::path& claude) {
    // Each test keeps the folder before constructing a model, because the tests expect the model
    // to find its .claude folder through this bookmark.
    FolderAccess::saveBookmark(home.context().preferences(), qs(claude), PreferenceKeys::claudeFolderBookmark);
}

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Parent folders are created first, and binary with trunc makes the file hold exactly text,
    // replacing any earlier content.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

std::string readFile(const fs::path& file) {
    // Reads the whole file through its stream buffer in binary mode, so no newline is translated.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every file under the folder with its bytes, to show that nothing was written.
std::map<std::string, std::string> filesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    // A folder that does not exist yields an empty map instead of an iterator error.
    if (!fs::exists(folder)) return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
    return files;
}

QString systemText(int error) {
    // Gives the generic message for an errno value such as EISDIR; the tests compare the model's
    // error against this text.
    return QString::fromStdString(std::generic_category().message(error));
}

// This is the error shown whenever a chosen folder's last name is not exactly .claude.
const QString kNotClaude =
    QStringLiteral("That folder isn't named .claude. Pick the .claude folder in your home folder.");

// A context over the fixture's home whose resource folder does not exist, as when the app was installed without
// its nudge files. Made after the bookmarks are kept: the preferences are read when it is made.
std::unique_ptr<AppContext> contextWithoutNudgeFiles(const FixtureHome& home, test::TestPlatform& platform) {
    home.context().preferences().flush();  // the new context reads the settings the home's has written
    // Only the resources change, so the new context shares the home and its preferences file but
    // finds no nudge files; it gets its own fixed clock and platform objects.
    AppFolders folders = home.context().folders();
    folders.resources = qs(home.home() / "no-such-resources");
    return std::make_unique<AppContext>(folders, std::make_unique<test::TestClock>(FixtureHome::now()),
                                        platform.make());
}

// Announcements of a model, counted from when it is made.
struct Announcements {
    // Each spy counts from construction, so make Announcements after any set-up calls that should
    // not be counted.
    explicit Announcements(NudgesModel& model)
        : claudeDir(&model, &NudgesModel::claudeDirChanged),
          projectsRoot(&model, &NudgesModel::projectsRootChanged),
          status(&model, &NudgesModel::statusChanged),
          config(&model, &NudgesModel::configChanged),
          overrides(&model, &NudgesModel::overridesChanged),
          error(&model, &NudgesModel::errorChanged),
          pending(&model, &NudgesModel::pendingChanged) {}

    // Pending is left out because setPending announces every call, even a repeat of the same
    // value, while the other six signals fire only on a change.
    qsizetype exceptPending() const {
        return claudeDir.count() + projectsRoot.count() + status.count() + config.count() + overrides.count() +
               error.count();
    }

    // The members are initialised in this order, matching the constructor's list.
    QSignalSpy claudeDir, projectsRoot, status, config, overrides, error, pending;
};

}  // namespace

class NudgesModelTest : public QObject {
    Q_OBJECT

private slots:
    // Two rows leave the model without an installer. In one, no .claude folder is kept at all. In
    // the other, a folder is kept with nudges installed and thresholds of 90, read through a
    // context whose nudge files are missing.
    void withoutAnInstallerNothingIsReadOrWritten_data() {
        QTest::addColumn<bool>("folderChosen");
        QTest::newRow("no folder chosen") << false;
        QTest::newRow("the app's nudge files missing") << true;
    }
    void withoutAnInstallerNothingIsReadOrWritten() {
        QFETCH(bool, folderChosen);
        FixtureHome home(FixtureHome::Contents::empty);
        test::TestPlatform platform;
        // Declared before the model so the context outlives it; it stays empty in the first row,
        // where the home's own context is used.
        std::unique_ptr<AppContext> context;
        if (folderChosen) {
            installNudges(home, home.claudeFolder());
            writeFile(home.claudeFolder() / "plovik" / "nudge.json", R"({"amber_k": 90})");
            keepClaudeFolder(home, home.claudeFolder());
            context = contextWithoutNudgeFiles(home, platform);
        }
        // A snapshot of every file in .claude, compared at the end to show that no call wrote
        // anything.
        const auto before = filesUnder(home.claudeFolder());

        NudgesModel model(context ? *context : home.context());
        // The kept folder is still resolved even though the installer is missing.
        QCOMPARE(model.claudeDir().has_value(), folderChosen);
        QVERIFY(!model.projectsRoot());
        QVERIFY(model.status() == NudgeInstaller::Status{});  // even where the nudges are installed
        QVERIFY(model.config() == NudgeConfig{});             // not read either
        QVERIFY(model.overrides().empty());
        QVERIFY(!model.error());

        Announcements announced(model);
        // Without an installer prepare makes no plan, and confirm drops even a change the model
        // never held.
        model.prepare(Action::install);
        QVERIFY(!model.pending());
        model.confirm(NudgesModel::Pending{QUuid::createUuid(), Action::uninstall, {}});
        QCOMPARE(announced.pending.count(), 1);  // the change is dropped all the same
        NudgeConfig config;
        config.amberK = 80;
        // A new threshold is accepted, yet saveConfig reports no error and writes nothing.
        model.setConfig(config);
        model.saveConfig();
        QVERIFY(!model.error());
        QCOMPARE(announced.error.count(), 0);
        QVERIFY(model.status() == NudgeInstaller::Status{});
        QVERIFY(filesUnder(home.claudeFolder()) == before);
    }

    // Only a folder whose last name is exactly .claude is taken. A trailing slash is allowed, the
    // name is case-sensitive, and the home folder itself (the empty answer) is refused; "-" queues
    // a cancelled dialog.
    void choosingTheClaudeFolder_data() {
        QTest::addColumn<QString>("answer");  // relative to the home; "-" cancels
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("error");

        QTest::newRow("cancelled") << QStringLiteral("-") << false << QString();
        QTest::newRow("another .claude") << QStringLiteral("other/.claude") << true << QString();
        QTest::newRow("with a trailing slash") << QStringLiteral("other/.claude/") << true << QString();
        QTest::newRow("named otherwise") << QStringLiteral("other/claude") << false << kNotClaude;
        QTest::newRow("named in other case") << QStringLiteral("other/.Claude") << false << kNotClaude;
        QTest::newRow("the home folder") << QStringLiteral("") << false << kNotClaude;
    }
    void choosingTheClaudeFolder() {
        QFETCH(QString, answer);
        QFETCH(bool, taken);
        QFETCH(QString, error);

        FixtureHome home(FixtureHome::Contents::empty);
        installNudges(home, home.claudeFolder());
        keepClaudeFolder(home, home.claudeFolder());
        // These folders exist so that every answer names a real folder.
        for (const char* folder : {"other/.claude", "other/claude", "other/.Claude"})
            fs::create_directories(home.home() / folder);
        Preferences& preferences = home.context().preferences();
        // The bookmark as kept before the choice, to show that a refused or cancelled answer
        // leaves it unchanged.
        const std::optional<QByteArray> bookmark = preferences.data(PreferenceKeys::claudeFolderBookmark);

        NudgesModel model(home.context());
        // The model starts from the kept folder, where the nudges are installed.
        QCOMPARE(model.claudeDirText(), qs(home.claudeFolder()));
        QVERIFY(model.status().installed());
        const NudgeInstaller::Status installed = model.status();
        Announcements announced(model);
        // Each folder question takes the next queued answer, and std::nullopt answers as a cancel.
        if (answer == QStringLiteral("-"))
            home.platform().dialogs->folderAnswers.push_back(std::nullopt);
        else
            home.platform().dialogs->folderAnswers.push_back(qs(home.home()) + QStringLiteral("/") + answer);

        model.chooseClaudeFolder();
        // There is exactly one question; it opens at the folder in use and carries the model's
        // message.
        QCOMPARE(home.platform().dialogs->folderQuestions.size(), size_t{1});
        QCOMPARE(home.platform().dialogs->folderQuestions[0].startFolder, qs(home.claudeFolder()));
        QCOMPARE(home.platform().dialogs->folderQuestions[0].message,
                 QStringLiteral("Choose your Claude Code folder (.claude in your home folder). Plovik only changes "
                                "its own files and entries there."));
        QCOMPARE(model.errorText(), error);
        if (taken) {
            // This is other/.claude, with or without the trailing slash.
            const QString chosen = qs(home.home() / "other/.claude");
            QCOMPARE(model.claudeDirText(), chosen);
            QCOMPARE(
                FolderAccess::resolveBookmark(preferences, PreferenceKeys::claudeFolderBookmark).value_or(QString()),
                chosen);
            // The new folder holds no nudges, so its status is the empty one, and the folder
            // change is announced once.
            QVERIFY(model.status() == NudgeInstaller::Status{});  // read from the new folder
            QCOMPARE(announced.claudeDir.count(), 1);
        } else {
            // A cancelled or refused choice keeps the folder, the bookmark and the status, and
            // announces none of them.
            QCOMPARE(model.claudeDirText(), qs(home.claudeFolder()));
            QCOMPARE(preferences.data(PreferenceKeys::claudeFolderBookmark), bookmark);
            QVERIFY(model.status() == installed);
            QCOMPARE(announced.claudeDir.count() + announced.status.count() + announced.config.count(), 0);
        }
    }

    // A returning user's home, nudges installed by the core: out through the model and in again.
    void installAndUninstallThroughTheModel() {
        // A FixtureHome with default contents already has nudges installed in .claude.
        FixtureHome home;
        const fs::path settings = home.claudeFolder() / "settings.json";
        const fs::path thresholds = home.claudeFolder() / "plovik" / "nudge.json";
        keepClaudeFolder(home, home.claudeFolder());
        NudgesModel model(home.context());
        QVERIFY(model.status().installed());
        QVERIFY(model.status().scriptsCurrent);
        QVERIFY(model.status().command == NudgeInstaller::CommandState::current);

        // The plan holds the settings text before and after the change, and uninstall takes the
        // status-line script out of it.
        model.prepare(Action::uninstall);
        QVERIFY(model.pending());
        QVERIFY(model.pending()->action == Action::uninstall);
        QVERIFY(model.pending()->plan.before.find("plovik-statusline.sh") != std::string::npos);
        QVERIFY(model.pending()->plan.after.find("plovik-statusline.sh") == std::string::npos);
        model.confirm(*model.pending());  // the very value the model holds, as the confirmation sheet passes it
        QVERIFY(!model.pending());
        QVERIFY(!model.error());
        QVERIFY(!model.status().statusLineInstalled);
        QVERIFY(!model.status().guardInstalled);
        QVERIFY(!model.status().scriptsPresent);
        QVERIFY(model.status().command == NudgeInstaller::CommandState::absent);
        QVERIFY(fs::exists(thresholds));  // the thresholds outlive an uninstall

        // The user's own status line, set while the nudges were out, comes back after the next uninstall.
        writeFile(settings, R"({"model": "opus", "statusLine": {"type": "command", "command": "my-line"}})");
        // refresh rereads settings.json and reports the user's status line as otherStatusLine.
        model.refresh();
        QCOMPARE(model.status().otherStatusLine, std::optional<std::string>("my-line"));

        model.prepare(Action::install);
        const QUuid first = model.pending()->id;
        model.prepare(Action::install);  // the same plan, a new change to confirm
        QVERIFY(model.pending()->id != first);
        QVERIFY(model.pending()->plan.after.find("plovik-statusline.sh") != std::string::npos);

        // The sheet closes before anything is written.
        bool settingsUntouchedWhenCleared = false;
        const std::string userSettings = readFile(settings);
        // Checked at the moment pending is cleared: settings.json must still hold the user's text,
        // which shows the change is announced gone before confirm writes.
        connect(&model, &NudgesModel::pendingChanged, this,
                [&] { settingsUntouchedWhenCleared = !model.pending() && readFile(settings) == userSettings; });
        model.confirm(*model.pending());
        QVERIFY(settingsUntouchedWhenCleared);
        QVERIFY(model.status().installed());
        // Install replaces the user's status line and sets cleanupPeriodDays to the installer's
        // historyDays.
        QVERIFY(!model.status().otherStatusLine);
        QCOMPARE(model.status().cleanupPeriodDays, std::optional<int64_t>(NudgeInstaller::historyDays));
        QVERIFY(model.status().command == NudgeInstaller::CommandState::current);

        // Disconnecting drops the check, so later pending announcements do not rerun it.
        disconnect(&model, &NudgesModel::pendingChanged, this, nullptr);
        model.prepare(Action::uninstall);
        model.confirm(*model.pending());
        // The next uninstall brings back the status line that install replaced.
        QCOMPARE(model.status().otherStatusLine, std::optional<std::string>("my-line"));
        QVERIFY(!model.error());
    }

    // settings.json is read when a plan is made, so a folder in its place fails already at
    // prepare. A folder where the guard script goes fails only when confirm writes.
    void aChangeThatFailsSaysWhyAfterTheRefresh_data() {
        QTest::addColumn<QString>("blocked");  // inside .claude: a folder where the installer writes a file
        QTest::addColumn<bool>("planMade");

        QTest::newRow("a script") << QStringLiteral("plovik/plovik-guard.sh") << true;
        QTest::newRow("settings.json") << QStringLiteral("settings.json") << false;
    }
    void aChangeThatFailsSaysWhyAfterTheRefresh() {
        QFETCH(QString, blocked);
        QFETCH(bool, planMade);

        FixtureHome home(FixtureHome::Contents::empty);
        // The folder holds a child, so a non-empty folder stands where the installer writes a
        // file.
        fs::create_directories(home.claudeFolder() / blocked.toStdString() / "inside");
        keepClaudeFolder(home, home.claudeFolder());
        NudgesModel model(home.context());
        // The failure names the file it concerns.
        const QString failure = QString::fromStdString((home.claudeFolder() / blocked.toStdString()).string()) +
                                QStringLiteral(": ") + systemText(EISDIR);

        // With planMade false, prepare sets the error and holds no plan.
        model.prepare(Action::install);
        QCOMPARE(model.pending().has_value(), planMade);
        QCOMPARE(model.errorText(), planMade ? QString() : failure);
        // Where no plan was made, a fresh change with a new id and an empty plan is confirmed
        // instead, and it fails with the same message.
        const NudgesModel::Pending change =
            planMade ? *model.pending() : NudgesModel::Pending{QUuid::createUuid(), Action::install, {}};

        model.confirm(change);
        // The pending change is cleared even though confirm fails.
        QVERIFY(!model.pending());
        QCOMPARE(model.errorText(), failure);
        // Nothing is undone, and the status shows what was left: scripts before the blocked one, no settings.
        QVERIFY(!model.status().statusLineInstalled);
        QVERIFY(!model.status().guardInstalled);
        QVERIFY(!model.status().scriptsPresent);
        // In the settings.json row, confirm fails before any script file is written.
        QCOMPARE(fs::exists(home.claudeFolder() / "plovik" / "plovik-lib.sh"), planMade);
    }

    void aPlanThatCannotBeMadeKeepsWhatWasPending() {
        FixtureHome home(FixtureHome::Contents::empty);
        installNudges(home, home.claudeFolder());
        keepClaudeFolder(home, home.claudeFolder());
        NudgesModel model(home.context());
        // An error set from outside stays in place through a successful prepare.
        model.setError(QStringLiteral("shown by the screen"));
        model.prepare(Action::install);
        QCOMPARE(model.errorText(), QStringLiteral("shown by the screen"));  // a plan made clears no error
        const QUuid pending = model.pending()->id;

        const fs::path settings = home.claudeFolder() / "settings.json";
        // An array is valid JSON but not an object, and the model still reports the file as not
        // valid JSON.
        writeFile(settings, "[1, 2]");
        model.prepare(Action::uninstall);
        QCOMPARE(model.errorText(), QString::fromStdString(settings.string()) +
                                        QStringLiteral(" is not valid JSON, so Plovik left it untouched."));
        // The failed plan leaves the earlier install change pending, with its id unchanged.
        QCOMPARE(model.pending()->id, pending);
        QVERIFY(model.pending()->action == Action::install);
    }

    void aStatusThatCannotBeReadKeepsWhatWasShown() {
        FixtureHome home(FixtureHome::Contents::empty);
        installNudges(home, home.claudeFolder());
        keepClaudeFolder(home, home.claudeFolder());
        const fs::path thresholds = home.claudeFolder() / "plovik" / "nudge.json";
        // The thresholds are 90 before the model is made.
        writeFile(thresholds, R"({"amber_k": 90})");
        NudgesModel model(home.context());
        const NudgeInstaller::Status installed = model.status();
        QCOMPARE(model.config().amberK, int64_t{90});

        // A broken settings.json makes refresh fail, and the thresholds rewritten to 60 are not
        // picked up either.
        writeFile(home.claudeFolder() / "settings.json", "{ not json");
        writeFile(thresholds, R"({"amber_k": 60})");
        model.refresh();
        QVERIFY(model.errorText().endsWith(
            QStringLiteral("settings.json is not valid JSON, so Plovik left it untouched.")));
        // The status and config stay as last read, while the error names settings.json.
        QVERIFY(model.status() == installed);
        QCOMPARE(model.config().amberK, int64_t{90});

        // Without settings.json refresh succeeds: the error clears, the status line counts as not
        // installed, and the thresholds are read anew.
        fs::remove(home.claudeFolder() / "settings.json");
        model.refresh();
        QVERIFY(!model.error());
        QVERIFY(!model.status().statusLineInstalled);
        QCOMPARE(model.config().amberK, int64_t{60});
    }

    // The thresholds are written only where the status line and the guard both run the plovik
    // scripts and every script is present, whether the core or the user wrote the settings.
    // Otherwise nudge.json keeps its bytes. PLOVIK is a marker for the real plovik folder path.
    void savingTheThresholds_data() {
        QTest::addColumn<QString>("settings");  // settings.json replaced by this; empty keeps the installed one
        QTest::addColumn<QString>("removed");   // a file of the plovik folder removed
        QTest::addColumn<bool>("written");

        const QString statusLine =
            QStringLiteral(R"("statusLine": {"type": "command", "command": "/bin/bash PLOVIK/plovik-statusline.sh"})");
        const QString guard = QStringLiteral(
            R"("hooks": {"UserPromptSubmit": [{"hooks": [{"type": "command", "command": "/bin/bash PLOVIK/plovik-guard.sh"}]}]})");
        QTest::newRow("installed") << QString() << QString() << true;
        const QString object = QStringLiteral("{%1}");
        QTest::newRow("status line and guard by hand")
            << object.arg(statusLine + QStringLiteral(", ") + guard) << QString() << true;
        QTest::newRow("guard missing") << object.arg(statusLine) << QString() << false;
        QTest::newRow("status line missing") << object.arg(guard) << QString() << false;
        QTest::newRow("a script missing") << QString() << QStringLiteral("plovik-lib.sh") << false;
    }
    void savingTheThresholds() {
        QFETCH(QString, settings);
        QFETCH(QString, removed);
        QFETCH(bool, written);

        FixtureHome home(FixtureHome::Contents::empty);
        const fs::path plovik = home.claudeFolder() / "plovik";
        installNudges(home, home.claudeFolder());
        if (!settings.isEmpty())
            writeFile(home.claudeFolder() / "settings.json",
                      settings.replace(QStringLiteral("PLOVIK"), qs(plovik)).toStdString());
        if (!removed.isEmpty()) fs::remove(plovik / removed.toStdString());
        keepClaudeFolder(home, home.claudeFolder());
        // nudge.json's bytes before the save, for the rows where nothing may be written.
        const std::string before = readFile(plovik / "nudge.json");

        NudgesModel model(home.context());
        NudgeConfig config = model.config();
        config.redK = 180;
        config.guardMode = NudgeConfig::GuardMode::warn;
        model.setConfig(config);
        model.saveConfig();
        QVERIFY(!model.error());
        // Whether or not the file is written, the model keeps the new thresholds and reports no
        // error.
        QVERIFY(model.config() == config);
        if (written)
            QVERIFY(NudgeConfig::load(plovik / "nudge.json") == config);
        else
            QCOMPARE(readFile(plovik / "nudge.json"), before);
    }

    void thresholdsThatCannotBeWrittenStayInTheModel() {
        FixtureHome home(FixtureHome::Contents::empty);
        installNudges(home, home.claudeFolder());
        keepClaudeFolder(home, home.claudeFolder());
        NudgesModel model(home.context());
        const fs::path thresholds = home.claudeFolder() / "plovik" / "nudge.json";
        // nudge.json is replaced by a non-empty folder after the model has read it.
        fs::remove(thresholds);
        fs::create_directories(thresholds / "inside");

        NudgeConfig config;
        config.amberK = 70;
        model.setConfig(config);
        model.saveConfig();
        // This write failure shows only the system message, without the file path that install
        // failures carry.
        QCOMPARE(model.errorText(), systemText(EISDIR));
        // The thresholds stay in the model after the failed save.
        QVERIFY(model.config() == config);
    }

    void projectOverridesAreListed() {
        FixtureHome home(FixtureHome::Contents::empty);
        const fs::path projects = home.home() / "Documents" / "work";
        const auto statusLine = [](const char* command) {
            return std::string(R"({"statusLine": {"type": "command", "command": ")") + command + "\"}}";
        };
        // Four projects: shop sets a status line through settings.json, blog through
        // settings.local.json, plain has none, and .hidden sits in a dot folder.
        writeFile(projects / "shop" / ".claude" / "settings.json", statusLine("shop-line"));
        writeFile(projects / "blog" / ".claude" / "settings.local.json", statusLine("blog-line"));
        writeFile(projects / "plain" / ".claude" / "settings.json", R"({"model": "opus"})");
        writeFile(projects / ".hidden" / ".claude" / "settings.json", statusLine("hidden-line"));

        NudgesModel model(home.context());
        Announcements announced(model);
        // A cancelled choice sets no root and announces nothing.
        home.platform().dialogs->folderAnswers.push_back(std::nullopt);
        model.chooseProjectsFolder();
        QVERIFY(!model.projectsRoot());
        QCOMPARE(announced.exceptPending(), 0);

        home.platform().dialogs->folderAnswers.push_back(qs(projects));
        model.chooseProjectsFolder();
        const FolderQuestion& question = home.platform().dialogs->folderQuestions.back();
        // With no projects folder chosen yet, the dialog opens at Documents in the home.
        QCOMPARE(question.startFolder, qs(home.home() / "Documents"));
        QCOMPARE(question.message,
                 QStringLiteral("Choose the folder that holds your projects (for example VS Projects)."));
        QCOMPARE(model.projectsRootText(), qs(projects));
        // blog is listed before shop, plain and .hidden are left out, and the new list is
        // announced once.
        QCOMPARE(model.overrides().size(), size_t{2});
        QCOMPARE(model.overrides()[0].project, std::string("blog"));
        QCOMPARE(model.overrides()[1].command, std::string("shop-line"));
        QCOMPARE(announced.overrides.count(), 1);

        // Asked again, the dialog opens at the folder chosen, as does the .claude folder's at the one in use.
        home.platform().dialogs->folderAnswers.push_back(std::nullopt);
        model.chooseProjectsFolder();
        QCOMPARE(home.platform().dialogs->folderQuestions.back().startFolder, qs(projects));
        const fs::path claude = home.home() / "elsewhere" / ".claude";
        fs::create_directories(claude);
        home.platform().dialogs->folderAnswers.push_back(qs(claude));
        // The second question about .claude is cancelled, but it still opens at the folder the
        // first one chose.
        home.platform().dialogs->folderAnswers.push_back(std::nullopt);
        model.chooseClaudeFolder();
        model.chooseClaudeFolder();
        QCOMPARE(home.platform().dialogs->folderQuestions.back().startFolder, qs(claude));

        // The next model finds the folder through its bookmark.
        NudgesModel next(home.context());
        QVERIFY(next.overrides() == model.overrides());

        // The screen removes a project's status line itself, then asks for a refresh.
        model.overrides()[1].removeStatusLine();
        model.refresh();
        QCOMPARE(model.overrides().size(), size_t{1});
        QCOMPARE(model.overrides()[0].project, std::string("blog"));
    }

    void onlyChangesAreAnnouncedButEveryPendingIs() {
        FixtureHome home(FixtureHome::Contents::empty);
        installNudges(home, home.claudeFolder());
        keepClaudeFolder(home, home.claudeFolder());
        NudgesModel model(home.context());
        Announcements announced(model);

        // A refresh that finds nothing new, setting the same config, and clearing an absent error
        // announce nothing.
        model.refresh();
        model.setConfig(model.config());
        model.setError(std::nullopt);
        QCOMPARE(announced.exceptPending(), 0);

        // pending is announced on each call, even when it stays std::nullopt.
        model.setPending(std::nullopt);
        model.setPending(std::nullopt);
        QCOMPARE(announced.pending.count(), 2);

        // Removing one script changes only the status, which is announced once.
        fs::remove(home.claudeFolder() / "plovik" / "plovik-guard.sh");
        model.refresh();
        QCOMPARE(announced.status.count(), 1);
        QCOMPARE(announced.exceptPending(), 1);
    }
};

PLOVIK_APP_TEST(NudgesModelTest);

}  // namespace plovik

#include "NudgesModelTest.moc"

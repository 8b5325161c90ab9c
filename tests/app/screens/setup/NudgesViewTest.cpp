/*
 * Tests for the Nudges screen and its install/uninstall plan sheet. Each test drives the real
 * widgets with sliders, clicks and keys, then checks both the models and the files on disk. Home
 * prepares a fixture home: settings, a chosen .claude folder, optionally installed nudges, and a
 * projects folder with one override. Window is built over that home afterwards, so the screen
 * starts from what Home left. It wires the screen environment's sheet callbacks to a SheetHost, so
 * PlanSheet appears the way the root view presents it. PlanSheetTest checks the sheet alone
 * against counting callbacks.
 */
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/setup/NudgesView.h"
#include "app/screens/setup/PlanSheet.h"
#include "app/shell/SheetHost.h"
#include "app/widgets/Badge.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/KCard.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/NothingCut.h"
#include "tests/app/support/FocusProbe.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QTextDocument>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// Registers Action as a metatype so it can be a QTest data column and be read back with QFETCH in
// PlanSheetTest.
Q_DECLARE_METATYPE(plovik::NudgesModel::Pending::Action)

namespace plovik {

using namespace Qt::StringLiterals;

namespace {

namespace fs = std::filesystem;
using test::FixtureHome;
using Action = NudgesModel::Pending::Action;

// Goes through Qt's file-name decoding so the QString matches how Qt itself names the path, both
// in saved bookmarks and in error text compared later.
QString qs(const fs::path& path) {
    return QFile::decodeName(path.string().c_str());
}

// Creates missing parent folders first, so fixture files can land in folders that don't exist yet;
// truncation makes each call replace the whole file.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps the text byte for byte, so readFile comparisons against the same strings
    // are exact.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A missing file yields an empty string, because no bytes come out of the unopened stream; the
// not-installed threshold test relies on this for its before/after comparison.
std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A home with a .claude folder the user picked (nudges installed or not) and a projects folder with one project
// whose own settings set a status line.
struct Home {
    // Order matters: the settings file exists before the install touches it, and the .claude
    // bookmark is saved before the installer writes into that folder.
    explicit Home(bool installed) {
        writeFile(settingsFile(), R"({"model": "opus"})");
        // The bookmark in preferences is what marks the folder as chosen for models built later on
        // the same fixture context.
        FolderAccess::saveBookmark(fixture.context().preferences(), qs(claude()), PreferenceKeys::claudeFolderBookmark);
        if (installed) installer().install(true);
        // This project's statusLine makes it the single override that removingAnOverride expects
        // the list to show.
        writeFile(overrideFile(), R"({"statusLine": {"type": "command", "command": "my-line.sh"}})");
        FolderAccess::saveBookmark(fixture.context().preferences(), qs(projects()),
                                   PreferenceKeys::projectsFolderBookmark);
    }
    fs::path claude() const { return fixture.claudeFolder(); }
    fs::path projects() const { return fixture.home() / "code"; }
    fs::path settingsFile() const { return claude() / "settings.json"; }
    fs::path configFile() const { return claude() / "plovik" / "nudge.json"; }
    fs::path overrideFile() const { return projects() / "shop" / ".claude" / "settings.json"; }
    // Reads the bundled nudge files from the fixture's resources folder. The clock lambda captures
    // one instant, so every timestamp the installer asks for is the same.
    NudgeInstaller installer() const {
        const fs::path resources =
            fs::path(QFile::encodeName(fixture.context().folders().resources).toStdString()) / "nudges";
        const Instant at = FixtureHome::now();
        return NudgeInstaller(claude(), NudgeFiles::load(resources), [at] { return at; });
    }
    // Reads the thresholds back from disk, so tests check what was saved rather than what the
    // model holds.
    NudgeConfig savedConfig() const { return NudgeConfig::load(configFile()); }

    // Starts empty, so the home holds only what the constructor writes.
    FixtureHome fixture{FixtureHome::Contents::empty};
};

// A main window's models and a Nudges screen over a sheet host, as the root view gives them.
struct Window {
    // Environment takes references to navigator, library and insights, so those fields must stay
    // declared above it; members initialise in declaration order.
    explicit Window(FixtureHome& home)
        : navigator(home.context().preferences()),
          library(home.context()),
          insights(home.context()),
          environment{home.context(), navigator, library, insights} {
        // Waits up to 10 seconds for the library's first refresh. A timeout only warns, and the
        // test goes on.
        if (!QTest::qWaitFor([this] { return !library.refreshing(); }, 10'000))
            qWarning("the library did not open its store in time");
        host.resize(1000, 900);
        // The sheet host is a child of host, so host deletes it; the raw pointer owns nothing.
        sheets = new SheetHost(&host);
        // The screen presents PlanSheet through this callback. The cancel function goes to the
        // host, which runs it when the sheet is taken down by other means, as
        // aSheetTakenDownOtherwiseDropsItsChange checks.
        environment.presentSheet = [this](std::unique_ptr<QWidget> content, std::function<void()> cancel) {
            return sheets->present({std::move(content), std::move(cancel)});
        };
        environment.dismissSheet = [this] { sheets->dismiss(); };
        // The view is created after the sheet host, so it would stack above it; raising the sheet
        // host afterwards keeps presented sheets drawn over the screen.
        view = new NudgesView(environment, &host);
        view->resize(host.size());
        sheets->raise();
    }
    // The view sits in no layout, so it is resized by hand to match the host. Events are processed
    // after exposure so pending layout work settles before measuring.
    void show(int width) {
        host.resize(width, 900);
        view->resize(width, 900);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
    }
    // Null when nothing is presented, or when the content is not a PlanSheet.
    PlanSheet* sheet() const { return qobject_cast<PlanSheet*>(sheets->content()); }
    NudgesModel& model() const { return view->model(); }
    // Moves a card's slider as a drag would.
    static void drag(KCard* card, int position) { card->slider()->setValue(position); }

    Navigator navigator;
    LibraryModel library;
    InsightsModel insights;
    ScreenEnvironment environment;
    // Members are destroyed in reverse order, so host and its children (view, sheets) go before
    // the models the view refers to.
    QWidget host;
    SheetHost* sheets;
    NudgesView* view;
};

}  // namespace

class NudgesScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Runs the test once with nudges installed and once without.
    void aThresholdIsWrittenOnlyWhenInstalled_data() {
        QTest::addColumn<bool>("installed");
        QTest::newRow("installed") << true;
        QTest::newRow("not installed") << false;
    }
    void aThresholdIsWrittenOnlyWhenInstalled() {
        QFETCH(bool, installed);
        Home home(installed);
        // Captured before Window exists, to prove that building and showing the screen leaves the
        // thresholds file alone.
        const std::string before = readFile(home.configFile());
        Window window(home.fixture);
        QCOMPARE(window.view->thresholdBlocks()->isEnabled(), installed);
        QCOMPARE(window.view->installFirstNote()->isHidden(), installed);
        QCOMPARE(readFile(home.configFile()), before);  // showing the screen writes nothing

        // The model takes 250 either way. Only an installed home writes it to disk; otherwise the
        // thresholds file must not even be created.
        Window::drag(window.view->comebackCard(), 250);
        QCOMPARE(window.model().config().comebackK, 250);
        if (installed)
            QCOMPARE(home.savedConfig().comebackK, 250);
        else
            QVERIFY(!fs::exists(home.configFile()));
    }

    // Red is kept at least 10 above amber. Amber dragged up to 150 pushes red from 150 to 160; red
    // then dragged to 150 pulls amber down to 140. Each correction is saved.
    void amberIsKeptBelowRedAndSaved() {
        Home home(true);
        Window window(home.fixture);
        Window::drag(window.view->amberCard(), 150);  // red is 150
        QCOMPARE(window.model().config().amberK, 150);
        QCOMPARE(window.model().config().redK, 160);
        QCOMPARE(window.view->redCard()->value(), 160);
        QCOMPARE(home.savedConfig().redK, 160);

        Window::drag(window.view->redCard(), 150);
        QCOMPARE(window.model().config().amberK, 140);
        QCOMPARE(home.savedConfig().amberK, 140);

        // A file edited by hand with amber above red, read again: corrected the same way, and saved.
        writeFile(home.configFile(), R"({"amber_k": 250, "red_k": 200, "comeback_k": 90})");
        // Re-reads the hand-edited file: amber 250 over red 200 becomes red 260, the same amber +
        // 10 rule, and the corrected value is written back.
        window.model().refresh();
        QCOMPARE(window.model().config().amberK, 250);
        QCOMPARE(window.model().config().redK, 260);
        QCOMPARE(home.savedConfig().redK, 260);
        QCOMPARE(window.view->preview()->lines().size(), size_t{4});
    }

    // Starts uninstalled, so the hero badge reads "Not installed" and insights knows of no
    // install.
    void installAndUninstallGoThroughThePlanSheet() {
        Home home(false);
        const std::string original = readFile(home.settingsFile());
        Window window(home.fixture);
        window.show(1000);
        QCOMPARE(window.view->hero()->badge()->text(), QStringLiteral("Not installed"));
        QVERIFY(!window.insights.nudgesInstalled());

        window.view->installButton()->click();
        PlanSheet* sheet = window.sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Install nudges"));
        // The sheet's before box shows the settings file exactly as on disk; the after box shows
        // the pending plan's text.
        QCOMPARE(sheet->beforeBox()->toPlainText().toStdString(), original);
        const std::string after = window.model().pending()->plan.after;
        QCOMPARE(sheet->afterBox()->toPlainText().toStdString(), after);
        QVERIFY(!sheet->noteLabels().empty());
        // Return inside a text box confirms the sheet, which clears the pending change and takes
        // the sheet down.
        QTest::keyClick(sheet->afterBox(), Qt::Key_Return);
        QVERIFY(!window.model().pending());
        QVERIFY(!window.sheets->isPresenting());
        // The install writes the plan's text with one trailing newline added.
        QCOMPARE(readFile(home.settingsFile()), after + "\n");
        QCOMPARE(window.view->hero()->badge()->text(), QStringLiteral("Active"));
        QVERIFY(window.view->claudeCard()->tint().has_value());
        // Polled with QTRY because insights learns of the install asynchronously, without waiting
        // for a rebuild.
        QTRY_VERIFY(window.insights.nudgesInstalled().has_value());  // at once, not at the next rebuild

        // Escape drops the prepared uninstall and writes nothing.
        window.view->uninstallButton()->click();
        QVERIFY(window.sheet());
        QCOMPARE(window.sheet()->titleLabel()->text(), QStringLiteral("Uninstall nudges"));
        // Escape cancels: the pending uninstall is dropped, the sheet closes, and the settings
        // file keeps the installed text.
        QTest::keyClick(window.sheet()->beforeBox(), Qt::Key_Escape);
        QVERIFY(!window.model().pending());
        QVERIFY(!window.sheets->isPresenting());
        QCOMPARE(readFile(home.settingsFile()), after + "\n");

        window.view->uninstallButton()->click();
        const std::string uninstalled = window.model().pending()->plan.after;
        QCOMPARE(window.sheet()->afterBox()->toPlainText().toStdString(), uninstalled);
        // Confirming the uninstall writes the plan's text exactly, with no trailing newline added.
        window.sheet()->confirmButton()->click();
        // The user's own settings, as they wrote them, with the year of history the install asked for; Plovik's
        // entries gone.
        QCOMPARE(readFile(home.settingsFile()), uninstalled);
        // cleanupPeriodDays stays after uninstall while every other key the install added is
        // removed.
        QCOMPARE(uninstalled, std::string(R"({"model": "opus", "cleanupPeriodDays": 365})"));
        QCOMPARE(window.view->hero()->badge()->text(), QStringLiteral("Not installed"));
        QTRY_VERIFY(!window.insights.nudgesInstalled());  // the thresholds file stays, and says nothing of this
    }

    // Dismissing from the host instead of the sheet's buttons still drops the pending install;
    // QTRY allows the cancel to arrive later. No thresholds file is written.
    void aSheetTakenDownOtherwiseDropsItsChange() {
        Home home(false);
        Window window(home.fixture);
        window.show(1000);
        window.view->installButton()->click();
        QVERIFY(window.sheet());
        window.sheets->dismiss();
        QTRY_VERIFY(!window.model().pending());
        QVERIFY(!fs::exists(home.configFile()));
    }

    // The regular file is placed after the sheet opened, so the plan is prepared normally and the
    // failure only comes at confirm.
    void aFailedInstallKeepsItsMessage() {
        Home home(false);
        Window window(home.fixture);
        window.show(1000);
        window.view->installButton()->click();
        QVERIFY(window.sheet());
        writeFile(home.claude() / "plovik", "a file where the nudges' folder goes");
        window.sheet()->confirmButton()->click();
        QVERIFY(window.model().error().has_value());
        // The error must name the blocked path, and the banner must show the same text as the
        // model.
        QVERIFY2(window.model().errorText().contains(qs(home.claude() / "plovik")),
                 qPrintable(window.model().errorText()));
        QVERIFY(!window.view->banner()->isHidden());
        QCOMPARE(window.view->banner()->text(), window.model().errorText());
    }

    // With numbers built and no .claude folder yet, choosing one writes the summary file into it at once.
    void choosingTheClaudeFolderWritesTheSummary() {
        // Default contents give the library data to build numbers from; no .claude bookmark is
        // saved, so insights reports the folder as unchosen.
        FixtureHome home;
        Window window(home);
        bool built = false;
        // Building can take long on the full fixture, hence the 60-second wait.
        window.insights.rebuild(window.library.store(), 1, [&built] { built = true; });
        QTRY_VERIFY_WITH_TIMEOUT(built, 60'000);
        QCOMPARE(window.insights.summaryProblem(),
                 std::optional<QString>(u"Choose your .claude folder on Nudges first"_s));
        const fs::path summary = home.claudeFolder() / "plovik" / "summary.json";
        QVERIFY(!fs::exists(summary));

        window.show(1180);
        // Queues the answer the fixture's folder dialog gives, before the click opens it.
        home.platform().dialogs->folderAnswers.push_back(qs(home.claudeFolder()));
        QTest::mouseClick(window.view->claudeButton(), Qt::LeftButton);
        QTRY_VERIFY(window.insights.summaryWritten().has_value());
        QVERIFY(fs::exists(summary));
        QVERIFY(!window.insights.summaryProblem());
    }

    // The override found in the projects folder is listed as one row.
    void removingAnOverride() {
        Home home(true);
        Window window(home.fixture);
        QCOMPARE(window.view->overrideList()->overrides().size(), size_t{1});
        QVERIFY(!window.view->overrideList()->isHidden());

        // The backup cannot be written (a folder in its place): the reason shows and the row stays.
        fs::create_directories(home.overrideFile().string() + ".bak-plovik");
        // A folder at the backup path makes the backup fail, so the error is set and the row stays
        // listed.
        window.view->removeOverride(0);
        QVERIFY(window.model().error().has_value());
        QCOMPARE(window.view->overrideList()->overrides().size(), size_t{1});
        // Removes the blocking folder so the later removal can write its backup.
        fs::remove_all(home.overrideFile().string() + ".bak-plovik");

        // A file that is no longer JSON: left untouched, and the reason outlasts the refresh.
        writeFile(home.overrideFile(), "{not json");
        // Unparsable JSON is refused with a message naming the file. The message stays after the
        // refresh the removal triggers, and the file's bytes are untouched.
        window.view->removeOverride(0);
        QCOMPARE(window.model().errorText(),
                 qs(home.overrideFile()) + QStringLiteral(" is not valid JSON, so Plovik left it untouched."));
        QCOMPARE(window.view->banner()->text(), window.model().errorText());
        QCOMPARE(readFile(home.overrideFile()), "{not json");

        // A valid file again, refreshed and shown, so removeRect has real geometry for a mouse
        // click.
        writeFile(home.overrideFile(), R"({"statusLine": {"command": "x"}, "model": "opus"})");
        window.model().refresh();
        window.show(1000);
        const QRect remove = window.view->overrideList()->removeRect(0);
        QTest::mouseClick(window.view->overrideList(), Qt::LeftButton, {}, remove.center());
        QVERIFY(!window.model().error());
        // Only statusLine is removed; the rest is written back with two-space indentation and a
        // trailing newline.
        QCOMPARE(readFile(home.overrideFile()), "{\n  \"model\": \"opus\"\n}\n");
        // With no overrides left, the list hides and the empty-state label shows.
        QVERIFY(window.view->overrideList()->isHidden());
        QVERIFY(!window.view->noOverridesLabel()->isHidden());
    }

    void aChangeMadeInTheSettingsSheetIsNotOverwritten() {
        Home home(true);
        Window window(home.fixture);
        window.navigator.setShowSettings(true);
        // A second NudgesModel on the same context stands in for the settings sheet; it saves
        // idleWarn off while settings are shown.
        NudgesModel settings(home.fixture.context());  // the settings sheet's own model
        NudgeConfig config = settings.config();
        config.idleWarn = false;
        settings.setConfig(config);
        settings.saveConfig();
        window.navigator.setShowSettings(false);

        // The screen's next save must keep the other model's idleWarn rather than write back a
        // stale copy, and its switch must show the change.
        Window::drag(window.view->amberCard(), 120);
        QCOMPARE(home.savedConfig().amberK, 120);
        QCOMPARE(home.savedConfig().idleWarn, false);
        QVERIFY(!window.view->idleSwitch()->isChecked());
    }

    // A switch shows the focus ring from the keyboard and none from a click; Return and Space turn it.
    void aSwitchShowsTheKeyboardAndTakesIt() {
        // Needs an active, shown window so focus and painting happen as in real use.
        Home home(true);
        Window window(home.fixture);
        window.show(1300);
        QApplication::setActiveWindow(&window.host);
        QVERIFY(QTest::qWaitForWindowActive(&window.host));
        NudgeSwitch* idle = window.view->idleSwitch();
        // The probe measures the switch's focus painting. The test requires keyboard focus to add
        // a ring above the threshold of 40 and a click to change nothing.
        const test::FocusLook look = test::focusLook(*idle);
        QVERIFY(look.ringAdded > 40);
        QCOMPARE(look.changedByClick, 0);
        const bool before = home.savedConfig().idleWarn;
        // TabFocusReason makes the focus count as keyboard focus. Each key then flips idleWarn on
        // disk: Return once, Space back.
        idle->setFocus(Qt::TabFocusReason);
        QTest::keyClick(idle, Qt::Key_Return);
        QCOMPARE(home.savedConfig().idleWarn, !before);
        QTest::keyClick(idle, Qt::Key_Space);
        QCOMPARE(home.savedConfig().idleWarn, before);
    }

    // At 1000 the three cards stack in one column: claude, thresholds, overrides.
    void panelsStackBelow1300() {
        Home home(true);
        Window window(home.fixture);
        window.show(1000);
        const auto top = [&](QWidget* card) { return card->mapTo(window.view, QPoint(0, 0)); };
        NudgesView* view = window.view;
        QVERIFY(!view->twoColumns());
        QCOMPARE(top(view->thresholdsCard()).x(), top(view->claudeCard()).x());
        QVERIFY(top(view->claudeCard()).y() < top(view->thresholdsCard()).y());
        QVERIFY(top(view->thresholdsCard()).y() < top(view->overridesCard()).y());

        // At 1400 the thresholds card moves beside the claude card at the same top, and overrides
        // goes under claude. QTRY waits for the relayout.
        window.show(1400);
        QTRY_VERIFY(view->twoColumns());
        QTRY_VERIFY(top(view->thresholdsCard()).x() > top(view->claudeCard()).x());
        QCOMPARE(top(view->thresholdsCard()).y(), top(view->claudeCard()).y());
        QCOMPARE(top(view->overridesCard()).x(), top(view->claudeCard()).x());
        QVERIFY(top(view->claudeCard()).y() < top(view->overridesCard()).y());
    }

    // From the least window width to a wide screen's, installed with an override listed: every label and card
    // title shows whole and every panel, button included, stays inside the page.
    void nothingIsCutAtAnyWidth_data() {
        // The widths cluster around the 1300 column switch (1250 to 1340), where a cut is most
        // likely.
        QTest::addColumn<int>("width");
        for (const int width : {1000, 1180, 1250, 1260, 1300, 1340, 1400, 1480, 1600, 2600})
            QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        Home home(true);
        Window window(home.fixture);
        window.show(width);
        // Flushes queued layout requests so geometry is final before the page is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList cut = test::cutParts(*window.view->page());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
};

PLOVIK_APP_TEST(NudgesScreenTest);

// PlanSheet tested alone, with counters in place of the screen's cancel and confirm callbacks.
class PlanSheetTest : public QObject {
    Q_OBJECT

private slots:
    void keysAndLabelsFollowTheAction_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("install") << Action::install << u"Install nudges"_s << u"Install"_s;
        QTest::newRow("uninstall") << Action::uninstall << u"Uninstall nudges"_s << u"Uninstall"_s;
    }
    void keysAndLabelsFollowTheAction() {
        QFETCH(Action, action);
        QFETCH(QString, title);
        QFETCH(QString, confirm);
        int cancels = 0;
        int confirms = 0;
        // The plan has an empty before and a 400-character line followed by "\n}", so the after
        // box holds two blocks.
        NudgesModel::Pending pending{QUuid::createUuid(), action, {"", std::string(400, 'x') + "\n}", {}}};
        PlanSheet sheet(
            pending, [&] { ++cancels; }, [&] { ++confirms; });
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The sheet keeps its fixed size whatever the plan holds.
        QCOMPARE(sheet.size(), QSize(PlanSheet::kWidth, PlanSheet::kHeight));
        QCOMPARE(sheet.titleLabel()->text(), title);
        QCOMPARE(sheet.confirmButton()->text(), confirm);
        QVERIFY(sheet.noteLabels().empty());
        // An empty "before" keeps its box as large as the other; a long line scrolls instead of wrapping.
        QCOMPARE(sheet.beforeBox()->size(), sheet.afterBox()->size());
        // A horizontal scroll range above zero, with two blocks, shows the long line stays one
        // line instead of wrapping.
        QVERIFY(sheet.afterBox()->horizontalScrollBar()->maximum() > 0);
        QCOMPARE(sheet.afterBox()->document()->blockCount(), 2);

        // Escape in either box cancels and Return in either confirms, each calling its own
        // callback exactly once.
        QTest::keyClick(sheet.afterBox(), Qt::Key_Escape);
        QCOMPARE(cancels, 1);
        QCOMPARE(confirms, 0);
        QTest::keyClick(sheet.beforeBox(), Qt::Key_Return);
        QCOMPARE(confirms, 1);
        QCOMPARE(cancels, 1);

        // On a focused button Return is the button's: Cancel cancels.
        QApplication::setActiveWindow(&sheet);
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        sheet.cancelButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet.cancelButton(), Qt::Key_Return);
        QCOMPARE(cancels, 2);
        QCOMPARE(confirms, 1);
    }
};

PLOVIK_APP_TEST(PlanSheetTest);

}  // namespace plovik

#include "NudgesViewTest.moc"

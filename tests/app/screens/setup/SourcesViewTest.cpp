/*
 * Builds the sources screen over a fixture home and checks what it shows as folders are added,
 * switched, removed, scanned and broken. Models wires preferences, navigator, library and insights
 * into a ScreenEnvironment, with the scan at opening off and the library settled before any view
 * is built. The view takes the library's changes on a later event-loop turn, so tests call
 * settleView after each change. Panels are fetched again through extraPanel after a change, since
 * a rebuild can replace them. Fake dialogs answer folder pickers and alerts from queues filled
 * before the click.
 */
#include "app/look/Palette.h"
#include "app/models/LibraryModel.h"
#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/setup/HealthView.h"
#include "app/screens/setup/SourcePanel.h"
#include "app/screens/setup/Sources.h"
#include "app/screens/setup/SourcesView.h"
#include "app/widgets/Badge.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassIconButton.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "core/store/Database.h"
#include "tests/app/models/library/LibraryTestSupport.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/FocusProbe.h"
#include "tests/app/support/NothingCut.h"
#include "tests/app/support/ParseGate.h"
#include "tests/support/StoreTestAccess.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace plovik {

namespace {

namespace fs = std::filesystem;
using test::FixtureHome;
using test::qs;

// The models a screen is built from, over a settled library that does not scan at start.
struct Models {
    explicit Models(FixtureHome::Contents contents) : home(contents) {
        // noScanOnOpen runs before the library is built; the library is then settled so each test
        // begins after any work it started.
        test::noScanOnOpen(home);
        navigator = std::make_unique<Navigator>(home.context().preferences());
        library = std::make_unique<LibraryModel>(home.context());
        // A library that does not settle only logs a warning here and does not fail the test by
        // itself.
        if (!test::settle(*library)) qWarning("the library did not settle");
        insights = std::make_unique<InsightsModel>(home.context());
        // The environment holds the other models by reference. Members are destroyed in reverse
        // order of declaration, so the environment goes first and home last.
        environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{home.context(), *navigator, *library, *insights});
    }

    // An extra folder holding copies of a few of the projects' logs, added and scanned.
    fs::path addExtra(const char* name, int files = 3) {
        const fs::path extra = home.home() / name;
        int copied = 0;
        // Copies at most files .jsonl logs, keeping their paths relative to the projects folder,
        // so the extra folder is laid out like the projects folder.
        for (const auto& entry : fs::recursive_directory_iterator(home.projectsFolder())) {
            if (copied == files) break;
            if (!entry.is_regular_file() || entry.path().extension() != ".jsonl") continue;
            const fs::path target = extra / fs::relative(entry.path(), home.projectsFolder());
            fs::create_directories(target.parent_path());
            fs::copy_file(entry.path(), target);
            ++copied;
        }
        // The fake folder dialog answers addExtraFolder's prompt with this folder, taken from a
        // queue filled before the call.
        home.platform().dialogs->folderAnswers.push_back(qs(extra));
        library->addExtraFolder();
        if (!test::settle(*library)) qWarning("the library did not settle");
        return extra;
    }

    FixtureHome home;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<LibraryModel> library;
    std::unique_ptr<InsightsModel> insights;
    std::unique_ptr<ScreenEnvironment> environment;
};

void showAt(QWidget& view, int width) {
    view.resize(width, 900);
    view.show();
    // A QVERIFY failing here is recorded but returns only from this helper.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

// Lets the view take the model's changes (gathered into one rebuild on the next turn).
void settleView(LibraryModel& library) {
    QVERIFY(test::settle(library));
    // processEvents lets the view's rebuild, queued for the next turn, run once the library has
    // settled.
    QCoreApplication::processEvents();
}

SourcePanel* extraPanel(const SourcesView& view) {
    // Extra folders follow the main one, so the last panel is an extra unless it is the main; the
    // result is null when there are no panels or only the main.
    return view.panels().empty() || view.panels().back()->row().source.main ? nullptr : view.panels().back();
}

}  // namespace

class SourcesViewTest : public QObject {
    Q_OBJECT

private slots:
    void anEmptyHomeAsksForTheProjectsFolder() {
        Models models(FixtureHome::Contents::empty);
        SourcesView view(*models.environment);
        showAt(view, 1180);
        QCOMPARE(view.hero()->badge()->text(), QStringLiteral("Not set up"));
        QVERIFY(!view.scanButton()->isVisible());
        // With no main folder the view shows the setup card, tinted green, and no scan button,
        // last scan or panels.
        QVERIFY(view.setupCard());
        QCOMPARE(view.setupCard()->tint(), std::optional<QColor>(Palette::accentGreen));
        QVERIFY(!view.lastScanPanel());
        QVERIFY(view.panels().empty());
        QCOMPARE(view.extrasText()->text(), Sources::extrasText(false));
        QVERIFY(view.addExtraButton()->isEnabled());
        QVERIFY(!view.errorBanner()->isVisible());

        // The ".claude" folder itself is refused, and the refusal shows in the banner.
        fs::create_directories(models.home.claudeFolder());
        models.home.platform().dialogs->folderAnswers.push_back(qs(models.home.claudeFolder()));
        QTest::mouseClick(view.chooseButton(), Qt::LeftButton);
        QVERIFY(view.errorBanner()->isVisible());
        QCOMPARE(view.errorBanner()->text(),
                 QStringLiteral("That's the .claude folder. Open it and choose the projects folder inside."));
    }

    // Extra folders alone: still the setup card, now with the scan button and the last scan.
    void extrasWithoutAMainFolderKeepTheSetupCard() {
        Models models(FixtureHome::Contents::empty);
        // The home folder itself is added as an extra, leaving the main folder unset.
        models.home.platform().dialogs->folderAnswers.push_back(qs(models.home.home()));
        models.library->addExtraFolder();
        settleView(*models.library);
        SourcesView view(*models.environment);
        showAt(view, 1180);
        QVERIFY(view.setupCard());
        QVERIFY(view.scanButton()->isVisible());
        QVERIFY(view.lastScanPanel());
        QCOMPARE(view.hero()->badge()->text(), QStringLiteral("Not set up"));
        QCOMPARE(view.extrasText()->text(), Sources::extrasText(true));
    }

    void twoColumnsFromExactly1300() {
        Models models(FixtureHome::Contents::full);
        SourcesView view(*models.environment);
        // Before it is shown, the page keeps its start width and a single column.
        QCOMPARE(view.pageWidth(), Sources::kStartWidth);
        QVERIFY(!view.twoColumns());
        showAt(view, 1299);
        QVERIFY(!view.twoColumns());
        // One column: the extras under the main column.
        QVERIFY(view.extrasSection()->y() > view.lastScanPanel()->geometry().bottom());
        // At exactly 1300 the extras move right of the main panel and line up with its top; QTRY
        // waits for the relayout.
        view.resize(1300, 900);
        QTRY_VERIFY(view.twoColumns());
        QTRY_VERIFY(view.extrasSection()->x() > view.mainPanel()->geometry().right());
        QCOMPARE(view.extrasSection()->y(), view.mainPanel()->y());
    }

    // The run in the store is shown, but "took" only for a scan of this run of the program. The run is stamped by
    // the app's clock, as every other time it shows.
    void theLastScanTakesItsTimeFromThisRunOnly() {
        Models models(FixtureHome::Contents::full);
        // The fixture's store already holds a run from before this program started.
        QVERIFY(models.library->lastRun().has_value());
        SourcesView view(*models.environment);
        showAt(view, 1180);
        // Four figures for the stored run; a fifth, took, appears only once this run has scanned.
        QCOMPARE(view.lastScanFigures().size(), size_t{4});
        QVERIFY(!view.runsOnOpenLabel());  // the scan at opening is off here

        models.home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(true));
        models.library->scan();
        settleView(*models.library);
        QCOMPARE(view.lastScanFigures().size(), size_t{5});
        QCOMPARE(view.lastScanFigures().back()->captionLabel()->text(), QStringLiteral("took"));
        // started and finished both equal the fixture's now, the clock the library's run is
        // stamped by.
        QCOMPARE(models.library->lastRun()->started, FixtureHome::now());
        QCOMPARE(models.library->lastRun()->finished, std::optional<Instant>(FixtureHome::now()));
        QCOMPARE(view.lastScanTime()->text(), Sources::runTime(FixtureHome::now()));
        QVERIFY(view.lastScanTime()->text().startsWith(QStringLiteral("Aug 1, 2026")));
        // The line about running at opening appears once the scan at opening is switched on.
        QVERIFY(view.runsOnOpenLabel());
        QCOMPARE(view.hero()->badge()->text(), QStringLiteral("Up to date"));
    }

    void panelsShowTheSwitchAndTheReach() {
        Models models(FixtureHome::Contents::full);
        const fs::path extra = models.addExtra("copies");
        SourcesView view(*models.environment);
        showAt(view, 1180);
        SourcePanel* panel = extraPanel(view);
        QVERIFY(panel);
        // A newly added extra folder is on and reachable: green tint and full opacity.
        QCOMPARE(panel->card()->tint(), std::optional<QColor>(Palette::accentGreen));
        QCOMPARE(panel->opacity(), 1.0);
        QCOMPARE(panel->onOffLabel()->text(), QStringLiteral("On"));
        QCOMPARE(panel->toggle()->toolTip(), QStringLiteral("On: counted in all numbers"));
        // The main folder's panel has neither a switch nor a remove button.
        QVERIFY(!view.mainPanel()->toggle());
        QVERIFY(!view.mainPanel()->removeButton());

        QTest::mouseClick(panel->toggle(), Qt::LeftButton);
        settleView(*models.library);
        // The panel is fetched again after each change, as the rebuild may have replaced it.
        panel = extraPanel(view);
        QVERIFY(!panel->row().source.enabled);
        QVERIFY(!panel->toggle()->isChecked());
        QCOMPARE(panel->opacity(), Sources::kOffOpacity);
        QCOMPARE(panel->card()->tint(), std::optional<QColor>());
        QCOMPARE(panel->onOffLabel()->text(), QStringLiteral("Off"));
        QCOMPARE(panel->toggle()->toolTip(), QStringLiteral("Off: kept, but not counted"));

        // Switched on again and gone from the disk: the scan can't open it.
        fs::remove_all(extra);
        QTest::mouseClick(panel->toggle(), Qt::LeftButton);
        settleView(*models.library);
        panel = extraPanel(view);
        // A switched-on folder that is gone is unreachable: no tint, a warning, and the hero badge
        // reads Folder missing.
        QVERIFY(!panel->row().reachable);
        QCOMPARE(panel->card()->tint(), std::optional<QColor>());
        QVERIFY(panel->warningLabel());
        QCOMPARE(panel->warningLabel()->text(), Sources::unreachableWarning(false));
        QVERIFY(!view.mainPanel()->warningLabel());
        QCOMPARE(view.hero()->badge()->text(), QStringLiteral("Folder missing"));
    }

    void removingAfterConfirmingForgetsTheFolder() {
        Models models(FixtureHome::Contents::full);
        models.addExtra("copies");
        SourcesView view(*models.environment);
        showAt(view, 1180);
        // The row is copied before any removal so its id and path outlive the panel.
        const LibraryModel::SourceRow row = extraPanel(view)->row();
        QCOMPARE(row.stats.files, int64_t{3});
        auto& dialogs = *models.home.platform().dialogs;

        // Cancelled: nothing changes.
        dialogs.alertAnswers.push_back(1);
        // The data version is kept to show the cancelled alert changed nothing in the store.
        const int64_t version = models.library->dataVersion();
        QTest::mouseClick(extraPanel(view)->removeButton(), Qt::LeftButton);
        QCOMPARE(dialogs.alerts.size(), size_t{1});
        // The alert names the three copied files and the folder's path.
        QCOMPARE(dialogs.alerts.back().text, Sources::removalMessage(3, QString::fromStdString(row.source.path)));
        QVERIFY(!view.removing());
        settleView(*models.library);
        QCOMPARE(models.library->dataVersion(), version);
        // Two rows: the main folder and the extra one.
        QCOMPARE(models.library->rows().size(), size_t{2});

        dialogs.alertAnswers.push_back(Sources::kRemoveButton);
        QTest::mouseClick(extraPanel(view)->removeButton(), Qt::LeftButton);
        QVERIFY(!view.removing());
        settleView(*models.library);
        // Confirmed removal: the version grows, one row is left and the extra panel is gone.
        QVERIFY(models.library->dataVersion() > version);
        QCOMPARE(models.library->rows().size(), size_t{1});
        QVERIFY(!extraPanel(view));
        QVERIFY(!models.library->error());
        // Every file row read from it went with it.
        const auto files = StoreTestAccess::db(*models.library->store()).write([&](Connection& c) {
            return c.fetchValue<int64_t>("SELECT COUNT(*) FROM file WHERE sourceId = ?", row.source.id);
        });
        QCOMPARE(files, std::optional<int64_t>(0));
    }

    void removeWaitsWhileAScanRuns() {
        Models models(FixtureHome::Contents::full);
        models.addExtra("copies");
        SourcesView view(*models.environment);
        showAt(view, 1180);
        test::Gate gate;
        // holdParses makes the scan's parses wait at the gate, so the view can be inspected
        // mid-scan.
        test::holdParses(models.home.context(), gate);
        // Let go of the scan on every way out, a failed check included, so that the model can end.
        const auto release = qScopeGuard([&gate] { gate.open(); });
        // touchLogs gives the scan files to parse, so it reaches the gate, as entered() then
        // confirms.
        models.home.touchLogs();
        models.library->scan();
        QTRY_VERIFY(gate.entered() > 0);
        // While a scan runs, removing and rescanning are disabled but the folder's switch stays
        // usable.
        QVERIFY(!extraPanel(view)->removeButton()->isEnabled());
        QVERIFY(extraPanel(view)->toggle()->isEnabled());
        QVERIFY(!view.scanButton()->isEnabled());
        QCOMPARE(view.hero()->badge()->text(), QStringLiteral("Scanning\u2026"));
        gate.open();
        settleView(*models.library);
        QVERIFY(extraPanel(view)->removeButton()->isEnabled());
        QVERIFY(view.scanButton()->isEnabled());
    }

    void aFailedRemovalKeepsTheRowsAndSaysWhy() {
        Models models(FixtureHome::Contents::full);
        models.addExtra("copies");
        SourcesView view(*models.environment);
        showAt(view, 1180);
        // A trigger that aborts every delete on the source table makes the removal fail inside the
        // store.
        StoreTestAccess::db(*models.library->store()).write([](Connection& c) {
            c.exec("CREATE TRIGGER keep BEFORE DELETE ON source BEGIN SELECT RAISE(ABORT, 'kept by a trigger'); END");
        });
        models.home.platform().dialogs->alertAnswers.push_back(Sources::kRemoveButton);
        QTest::mouseClick(extraPanel(view)->removeButton(), Qt::LeftButton);
        settleView(*models.library);
        // Both rows and the panel stay, and the banner carries the database's message.
        QCOMPARE(models.library->rows().size(), size_t{2});
        QVERIFY(extraPanel(view));
        QVERIFY(view.errorBanner()->isVisible());
        QVERIFY2(view.errorBanner()->text().contains(QStringLiteral("kept by a trigger")),
                 qPrintable(view.errorBanner()->text()));
    }

    // A project folder the scan cannot list (for anyone but root, one another user owns; here a loop of links) is counted
    // beside the files that couldn't be read, named in the folder's health, and marks the folder's numbers incomplete
    // until a scan lists it.
    void aProjectFolderThatCannotBeListedIsCountedAndMarksTheNumbers() {
        Models models(FixtureHome::Contents::full);
        // A link named like a project folder that points at its own name loops, so listing it
        // fails with the system's symbolic-link loop error.
        const fs::path locked = models.home.projectsFolder() / "-home-me-locked";
        fs::create_symlink(locked.filename(), locked);
        SourcesView view(*models.environment);
        showAt(view, 1180);
        models.library->scan();
        settleView(*models.library);

        const std::vector<Figure*>& figures = view.lastScanFigures();
        // The last scan gets a figure for the folder that could not be listed, with value 1 and an
        // amber tint.
        const auto folders = std::find_if(figures.begin(), figures.end(), [](const Figure* figure) {
            return figure->captionLabel()->text() == QStringLiteral("folder couldn't be read");
        });
        QVERIFY(folders != figures.end());
        QCOMPARE((*folders)->valueLabel()->text(), QStringLiteral("1"));
        QCOMPARE((*folders)->tint(), std::optional<QColor>(Palette::accentAmber));
        SourcePanel* main = view.mainPanel();
        // The main folder's health turns to Check and names the folder with its error. Its numbers
        // are marked incomplete, and its card has no green tint.
        QCOMPARE(main->health()->badge()->text(), QStringLiteral("Check"));
        QVERIFY2(main->health()->summaryLabel()->text().endsWith(QStringLiteral(" \u00b7 1 folder couldn't be read")),
                 qPrintable(main->health()->summaryLabel()->text()));
        QCOMPARE(main->health()->failureLabels().size(), size_t{1});
        QCOMPARE(main->health()->failureLabels().front()->text(),
                 QStringLiteral("-home-me-locked: Too many levels of symbolic links"));
        QVERIFY(main->incompleteLabel());
        QCOMPARE(main->incompleteLabel()->text(), Sources::incompleteWarning(1));
        QCOMPARE(main->card()->tint(), std::optional<QColor>());

        // Once the link is gone, a scan lists everything again and every sign of the failure
        // clears.
        fs::remove(locked);
        models.library->scan();
        settleView(*models.library);
        QVERIFY(!view.mainPanel()->incompleteLabel());
        QCOMPARE(view.mainPanel()->health()->badge()->text(), QStringLiteral("Healthy"));
        QCOMPARE(view.mainPanel()->card()->tint(), std::optional<QColor>(Palette::accentGreen));
        for (const Figure* figure : view.lastScanFigures())
            QVERIFY(!figure->captionLabel()->text().contains(QStringLiteral("folder")));
    }

    void theHealthBlockOpensItsRecordTypesAndKeepsThemOpen() {
        Models models(FixtureHome::Contents::full);
        SourcesView view(*models.environment);
        showAt(view, 1180);
        // The pointer is kept to show later that the health block was made again.
        HealthView* health = view.mainPanel()->health();
        QCOMPARE(health->badge()->text(), QStringLiteral("Healthy"));
        QVERIFY(health->typesToggle());
        QVERIFY(!health->typesBox()->isVisible());
        QTest::mouseClick(health->typesToggle(), Qt::LeftButton);
        QVERIFY(health->typesBox()->isVisible());
        const std::vector<TypeChip*> chips = health->chips();
        QVERIFY(!chips.empty());
        // A used kind comes first and a counted-only kind last.
        QVERIFY(chips.front()->used());
        QVERIFY(!chips.back()->used());

        // A new chat in the folder: its panel is made again, with the record types still open.
        const fs::path first = *std::find_if(
            fs::recursive_directory_iterator(models.home.projectsFolder()), fs::recursive_directory_iterator(),
            [](const fs::directory_entry& entry) { return entry.path().extension() == ".jsonl"; });
        // A copied log under a new name gives the scan a change in the main folder.
        fs::copy_file(first, first.parent_path() / "0new0000-copy.jsonl");
        models.library->scan();
        settleView(*models.library);
        QVERIFY(view.mainPanel()->health() != health);
        // QTRY, as the open state may be applied after the new panel is shown.
        QTRY_VERIFY(view.mainPanel()->health()->typesBox()->isVisible());
    }

    // A folder's switch and the record types' disclosure show the focus ring from the keyboard and none from a
    // click; Return opens the disclosure.
    void theKeyboardIsShownOnTheFolderControls() {
        Models models(FixtureHome::Contents::full);
        models.addExtra("copies");
        SourcesView view(*models.environment);
        showAt(view, 1180);
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QAbstractButton* use = nullptr;
        // The switch is found by its accessible name, Use, among the extra panel's buttons.
        for (QAbstractButton* button : extraPanel(view)->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("Use")) use = button;
        QVERIFY(use);
        HealthView* health = view.mainPanel()->health();
        const std::vector<QWidget*> controls = {use, health->typesToggle()};
        for (QWidget* control : controls) {
            const test::FocusLook look = test::focusLook(*control);
            // The probe must see the ring add more than 20 by its measure, and a click change
            // nothing.
            QVERIFY(look.ringAdded > 20);
            QCOMPARE(look.changedByClick, 0);
        }
        health->typesToggle()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(health->typesToggle(), Qt::Key_Return);
        QVERIFY(health->typesBox()->isVisible());
    }

    void aScanMakesAgainOnlyThePanelsOfFoldersThatChanged() {
        Models models(FixtureHome::Contents::full);
        const fs::path extra = models.addExtra("copies");
        models.addExtra("more");
        SourcesView view(*models.environment);
        showAt(view, 1180);
        QCOMPARE(view.panels().size(), size_t{3});
        // A QPointer turns null when its widget is deleted, which shows which panels and cards the
        // view made again.
        const QPointer<SourcePanel> main = view.panels()[0];
        const QPointer<SourcePanel> copies = view.panels()[1];
        const QPointer<SourcePanel> more = view.panels()[2];
        const QPointer<GlassCard> lastScan = view.lastScanPanel();

        // Nothing changed: every panel stays.
        models.library->refreshRows();
        settleView(*models.library);
        QVERIFY(main && copies && more);
        QCOMPARE(view.panels()[1], copies.data());

        // One more file in one extra folder: that panel and the last scan's card are made again, in their places.
        const fs::path copied = *std::find_if(
            fs::recursive_directory_iterator(extra), fs::recursive_directory_iterator(),
            [](const fs::directory_entry& entry) { return entry.path().extension() == ".jsonl"; });
        fs::copy_file(copied, copied.parent_path() / "0new0000-copy.jsonl");
        models.library->scan();
        settleView(*models.library);
        // Only the copies panel and the last scan's card were replaced; main and more survive in
        // their places.
        QVERIFY(main && more && !copies && !lastScan);
        QCOMPARE(view.panels().size(), size_t{3});
        QCOMPARE(view.panels()[0], main.data());
        QCOMPARE(view.panels()[2], more.data());
        SourcePanel* made = view.panels()[1];
        // The new panel shows the first extra row's fresh id and stats, and is a child of the
        // extras section and in its layout.
        QCOMPARE(made->row().source.id, models.library->extraRows()[0].source.id);
        QCOMPARE(made->row().stats, models.library->extraRows()[0].stats);
        QCOMPARE(made->parentWidget(), view.extrasSection());
        QVERIFY(view.extrasSection()->layout()->indexOf(made) >= 0);
        QTRY_VERIFY(made->isVisible() && view.lastScanPanel()->isVisible());
    }

    // From the least window width to a wide screen's, the fixture's folder and an extra one listed: every label and
    // figure shows whole and every panel, button included, stays inside the page.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        // Widths run from 1000 to a wide 2600 and straddle the two-column switch at 1299 and 1300.
        for (const int width : {1000, 1180, 1299, 1300, 1600, 2600}) QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        Models models(FixtureHome::Contents::full);
        models.addExtra("copies");
        SourcesView view(*models.environment);
        showAt(view, width);
        // Waits until the view's column choice matches the rule for this width.
        QTRY_COMPARE(view.twoColumns(), Sources::twoColumns(width));
        QCoreApplication::processEvents();  // widgets added to a layout show on the next turn
        // Posted layout requests are delivered so every layout is final before the page is
        // measured.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList cut = test::cutParts(*view.page());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
};

PLOVIK_APP_TEST(SourcesViewTest);

}  // namespace plovik

#include "SourcesViewTest.moc"

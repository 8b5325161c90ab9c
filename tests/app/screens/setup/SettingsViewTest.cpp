/*
 * Drives the settings sheet and its cards against fresh ScreenModels for each test. It checks that
 * opening writes nothing, and that switches, pickers and price fields reach preferences,
 * nudge.json and the models. It also checks that buttons and Return close the sheet through the
 * navigator, and that the sheet resizes, jumps between cards and cuts nothing at any width.
 * SheetWindow hosts the view as the app does, through SheetHost and the navigator's settings flag,
 * while other tests build a bare SettingsView. Tests that need a .claude folder call
 * setUpClaudeFolder before building the view they check.
 */
#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/models/NudgesModel.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/findings/CopySummaryButton.h"
#include "app/screens/setup/ClaudeCodeSettings.h"
#include "app/screens/setup/CommentarySettings.h"
#include "app/screens/setup/FindingThresholds.h"
#include "app/screens/setup/MoneySettings.h"
#include "app/screens/setup/PriceEditor.h"
#include "app/screens/setup/PriceField.h"
#include "app/screens/setup/ReadingSettings.h"
#include "app/screens/setup/SettingsIndex.h"
#include "app/screens/setup/SettingsView.h"
#include "app/shell/Screens.h"
#include "app/shell/SheetHost.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/TextLabels.h"
#include "core/nudges/NudgeFiles.h"
#include "core/nudges/NudgeInstaller.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureScreen.h"
#include "tests/app/support/FocusProbe.h"
#include "tests/app/support/NothingCut.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

namespace plovik {

namespace {

namespace fs = std::filesystem;
using test::FixtureHome;
using test::findingsfixture::ScreenModels;

// Reads the whole file, or gives nullopt when it cannot be opened, so a file missing both before
// and after still compares equal.
std::optional<QByteArray> bytesOf(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    return in.readAll();
}

// Chooses the home's .claude folder, with the nudges installed into it when asked.
void setUpClaudeFolder(ScreenModels& screen, bool install) {
    const fs::path claude = screen.home.claudeFolder();
    // create_directories leaves an existing folder as it is, so a second call, as
    // theGuardPickerLooksDisabledUntilInstalled makes, does not fail.
    fs::create_directories(claude);
    FixtureHome::keepClaudeFolderBookmark(screen.home.context());
    if (!install) return;
    // The nudge files are loaded from the nudges subfolder of the app's resources folder, turned
    // into a file-system path with QFile::encodeName.
    const fs::path resources =
        fs::path(QFile::encodeName(screen.home.context().folders().resources).toStdString()) / "nudges";
    // The installer's clock always returns the fixture's fixed now, so the install is stamped with
    // the fixture's time, not the wall clock's.
    const Instant at = FixtureHome::now();
    NudgeInstaller(claude, NudgeFiles::load(resources), [at] { return at; }).install(true);
}

// A window holding the settings sheet as the root view does: through the navigator's flag.
struct SheetWindow {
    // window is declared before host, so it already exists when host is built with its address.
    // The sheet factory captures screen by reference, so the ScreenModels must outlive this
    // window.
    explicit SheetWindow(ScreenModels& screen) : host(&window) {
        window.resize(1200, 900);
        host.bind(*screen.navigator, Navigator::Sheet::settings,
                  [&screen] { return makeSheet(Navigator::Sheet::settings, *screen.environment); });
        window.show();
        // The settings flag is raised last, once the host is bound and the window shown; tests
        // later read the same flag to see the sheet closed.
        screen.navigator->setShowSettings(true);
    }
    // Null when the host holds nothing or something other than a SettingsView, which the tests'
    // QVERIFY(sheet.view()) catches.
    SettingsView* view() const { return qobject_cast<SettingsView*>(host.content()); }

    QWidget window;
    SheetHost host;
};

}  // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init before and cleanup after each test function, so every test starts from
    // fresh models and a fresh home.
    void init() { m_screen = std::make_unique<ScreenModels>(); }
    void cleanup() { m_screen.reset(); }

    void openingWritesNothing() {
        setUpClaudeFolder(*m_screen, true);
        Preferences& preferences = m_screen->home.context().preferences();
        // Flushing first puts any pending preference writes on disk, so the baseline and the later
        // read compare like with like.
        preferences.flush();
        const std::optional<QByteArray> settingsBefore = bytesOf(preferences.file());
        const fs::path nudgeFile = m_screen->home.claudeFolder() / "plovik" / "nudge.json";
        const std::optional<QByteArray> nudgeBefore = bytesOf(nudgeFile);
        // The install must have written nudge.json; otherwise a file missing both times would pass
        // the comparison.
        QVERIFY(nudgeBefore);
        {
            SheetWindow sheet(*m_screen);
            QVERIFY(sheet.view());
            QTest::qWait(50);  // anything the sheet queued on opening has run
            preferences.flush();
            QCOMPARE(bytesOf(preferences.file()), settingsBefore);
            QCOMPARE(bytesOf(nudgeFile), nudgeBefore);
            QVERIFY(!m_screen->insights->summaryProblem());
        }
    }

    void switchingTheSummaryOffRecordsIt() {
        SettingsView view(*m_screen->environment);
        CommentarySettings& commentary = *view.commentary();
        // The summary switch starts on in a fresh home.
        QVERIFY(commentary.summarySwitch()->isChecked());
        commentary.summarySwitch()->click();
        QVERIFY(!m_screen->home.context().preferences().switchOn(PreferenceKeys::summaryFile));
        // QTRY_COMPARE polls until the model's reason arrives, since the summary problem may
        // change after the click returns.
        QTRY_COMPARE(m_screen->insights->summaryProblem(), std::optional<QString>(QStringLiteral("Switched off")));
        QCOMPARE(commentary.summaryRow()->statusLabel()->text(), QStringLiteral("Off"));
        // Back on without a .claude folder: the model's own reason shows in place of "Written".
        commentary.summarySwitch()->click();
        QTRY_COMPARE(m_screen->insights->summaryProblem(),
                     std::optional<QString>(QStringLiteral("Choose your .claude folder on Nudges first")));
        QCOMPARE(commentary.summaryRow()->statusLabel()->text(),
                 QStringLiteral("Choose your .claude folder on Nudges first"));
    }

    void aFailedNudgeWriteShowsItsBanner() {
        setUpClaudeFolder(*m_screen, true);
        SettingsView view(*m_screen->environment);
        ClaudeCodeSettings& card = *view.claudeCode();
        // With the nudges installed, the card is set up and its switches are live.
        QVERIFY(card.isSetUp());
        QVERIFY(card.idleWarnSwitch()->isEnabled());
        QVERIFY(card.errorBanner()->isHidden());
        // A folder where the file goes: the write's rename fails, whoever runs the test.
        const fs::path nudgeFile = m_screen->home.claudeFolder() / "plovik" / "nudge.json";
        fs::remove(nudgeFile);
        fs::create_directory(nudgeFile);
        card.idleWarnSwitch()->click();
        // After the failed write, the config's idleWarn reads false and the model holds an error
        // whose text the banner shows word for word.
        QVERIFY(!view.nudges().config().idleWarn);
        QVERIFY(view.nudges().error());
        QVERIFY(!card.errorBanner()->isHidden());
        QCOMPARE(card.errorBanner()->text(), *view.nudges().error());
        QVERIFY(!card.idleWarnSwitch()->isChecked());  // the control keeps its new value
    }

    void aSavedSwitchReachesNudgeJson() {
        setUpClaudeFolder(*m_screen, true);
        SettingsView view(*m_screen->environment);
        // The picker is set and its activated signal emitted by hand, standing in for a user's
        // choice. The guard mode is then read back from nudge.json on disk.
        view.claudeCode()->guardPicker()->setSelection(QStringLiteral("warn"));
        emit view.claudeCode()->guardPicker()->activated(QStringLiteral("warn"));
        const NudgeConfig saved = NudgeConfig::load(m_screen->home.claudeFolder() / "plovik" / "nudge.json");
        QCOMPARE(saved.guardMode, NudgeConfig::GuardMode::warn);
        QVERIFY(view.claudeCode()->errorBanner()->isHidden());
    }

    void claudeCodeCardFollowsTheFolderAndTheInstall() {
        {
            SettingsView view(*m_screen->environment);
            // Without a .claude folder, the card collapses to one "Not set up" row, and the
            // commentary's command row points at the install.
            QVERIFY(!view.claudeCode()->isSetUp());
            QCOMPARE(view.claudeCode()->rows().size(), size_t{1});
            QCOMPARE(view.claudeCode()->rows()[0]->titleLabel()->text(), QStringLiteral("Not set up"));
            QCOMPARE(view.commentary()->commandRow()->statusLabel()->text(),
                     QStringLiteral("Not installed: install the nudges"));
        }
        setUpClaudeFolder(*m_screen, false);
        SettingsView view(*m_screen->environment);
        ClaudeCodeSettings& card = *view.claudeCode();
        // With the folder chosen but nothing installed, the card shows four rows, and each of its
        // three controls stays disabled.
        QCOMPARE(card.rows().size(), size_t{4});
        QCOMPARE(card.rows()[0]->statusLabel()->text(), QStringLiteral("Not installed"));
        QCOMPARE(card.nudgesButton()->text(), QStringLiteral("Install\u2026"));
        QVERIFY(!card.note()->isHidden());
        QVERIFY(!card.idleWarnSwitch()->isEnabled());
        QVERIFY(!card.guardPicker()->isEnabled());
        QVERIFY(!card.logLimitsSwitch()->isEnabled());
        QCOMPARE(card.rows()[3]->statusLabel()->text(),
                 QStringLiteral("None received yet: Claude Code hasn't passed limit figures"));
    }

    // A switch shows the focus ring from the keyboard and none from a click; Return on it turns the switch and
    // leaves the sheet open. On a switch the sheet gave focus to without a ring, Return closes the sheet.
    void returnTurnsTheFocusedSwitch() {
        SheetWindow sheet(*m_screen);
        // The window must be active for keyboard focus and key clicks to reach the switch.
        QApplication::setActiveWindow(&sheet.window);
        QVERIFY(QTest::qWaitForWindowActive(&sheet.window));
        FeatureSwitch* summary = sheet.view()->commentary()->summarySwitch();
        // The probe compares the switch with keyboard focus and after a click. The ring must add
        // more than 40 by its measure, and the click must change nothing.
        const test::FocusLook look = test::focusLook(*summary);
        QVERIFY(look.ringAdded > 40);
        QCOMPARE(look.changedByClick, 0);
        Preferences& preferences = m_screen->home.context().preferences();
        QVERIFY(preferences.switchOn(PreferenceKeys::summaryFile));
        // TabFocusReason marks keyboard focus, under which Return turns the switch rather than
        // closing the sheet; Space then turns it back.
        summary->setFocus(Qt::TabFocusReason);
        QTest::keyClick(summary, Qt::Key_Return);
        QVERIFY(!preferences.switchOn(PreferenceKeys::summaryFile));
        QVERIFY(sheet.host.isPresenting());
        QTest::keyClick(summary, Qt::Key_Space);
        QVERIFY(preferences.switchOn(PreferenceKeys::summaryFile));
        // QWidget::setFocus does nothing on a widget that already has focus, so focus is cleared
        // first to make a fresh change with the new reason.
        summary->clearFocus();
        summary->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(summary, Qt::Key_Return);
        QVERIFY(preferences.switchOn(PreferenceKeys::summaryFile));
        // QTRY_VERIFY, as the close may finish after the key event returns.
        QTRY_VERIFY(!sheet.host.isPresenting());
    }

    // The guard picker does nothing until the nudges are installed, and looks it: no accent gradient on its choice.
    void theGuardPickerLooksDisabledUntilInstalled() {
        // Counts pixels whose green exceeds both red and blue by more than 40. It returns -1 if
        // the window never shows, which fails both the zero check and the over-100 check.
        const auto gradientPixels = [](GlassSegmented& picker) {
            picker.window()->resize(1000, 900);
            picker.window()->show();
            if (!QTest::qWaitForWindowExposed(picker.window())) return -1;
            const QImage image = picker.grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    if (qGreen(pixel) - std::max(qRed(pixel), qBlue(pixel)) > 40) ++count;
                }
            return count;
        };
        setUpClaudeFolder(*m_screen, false);
        {
            SettingsView view(*m_screen->environment);
            GlassSegmented& picker = *view.claudeCode()->guardPicker();
            QVERIFY(!picker.isEnabled());
            QCOMPARE(gradientPixels(picker), 0);
            const NudgeConfig before = view.nudges().config();
            // A click on the third segment must leave the model's guard mode as it was, since the
            // disabled picker takes no input.
            QTest::mouseClick(&picker, Qt::LeftButton, {}, picker.segments()[2].rect.center().toPoint());
            QCOMPARE(view.nudges().config().guardMode, before.guardMode);
        }
        setUpClaudeFolder(*m_screen, true);
        SettingsView view(*m_screen->environment);
        QVERIFY(view.claudeCode()->guardPicker()->isEnabled());
        QVERIFY(gradientPixels(*view.claudeCode()->guardPicker()) > 100);
    }

    void theNotificationSwitchRestsWhileTheScheduleIsOff() {
        Preferences& preferences = m_screen->home.context().preferences();
        // Notifications start off, so the test can see that turning the schedule off and back on
        // keeps the stored value.
        preferences.set(PreferenceKeys::scheduleNotify, PreferenceValue::boolean(false));
        SettingsView view(*m_screen->environment);
        ReadingSettings& reading = *view.reading();
        QCOMPARE(reading.schedulePicker()->currentText(), QStringLiteral("Weekly, Friday 07:00"));
        QVERIFY(reading.notifySwitch()->isEnabled());
        // QComboBox::setCurrentIndex does not emit activated, which fires only for a user's
        // choice, so the helper emits it by hand with the same index.
        const auto choose = [&](const QString& raw) {
            const int index = reading.schedulePicker()->findData(raw);
            reading.schedulePicker()->setCurrentIndex(index);
            emit reading.schedulePicker()->activated(index);
        };
        choose(QStringLiteral("off"));
        QCOMPARE(preferences.text(PreferenceKeys::scanSchedule), QStringLiteral("off"));
        // The second reading row's status follows the schedule and reads Off while the schedule is
        // off.
        QCOMPARE(reading.rows()[1]->statusLabel()->text(), QStringLiteral("Off"));
        // While the schedule is off, the notify switch is disabled and unchecked, yet the stored
        // preference is left as it was.
        QVERIFY(!reading.notifySwitch()->isEnabled());
        QVERIFY(!reading.notifySwitch()->isChecked());
        choose(QStringLiteral("daily"));
        QVERIFY(reading.rows()[1]->statusLabel()->text().startsWith(QStringLiteral("Next: Sun, Aug 2")));
        QVERIFY(reading.notifySwitch()->isEnabled());
        QVERIFY(!preferences.switchOn(PreferenceKeys::scheduleNotify));  // kept through off
    }

    void buttonsCloseTheSheetThenSwitchTheScreen() {
        // name labels failures through QVERIFY2, button picks the button out of each fresh view,
        // and screen is where the navigator must end up.
        struct Case {
            const char* name;
            std::function<QAbstractButton*(SettingsView&)> button;
            Screen screen;
        };
        // The fresh home has no .claude folder, the state the second case's name describes.
        const std::vector<Case> cases{
            {"Sources", [](SettingsView& v) { return v.reading()->sourcesButton(); }, Screen::sources},
            {"Nudges, not set up", [](SettingsView& v) { return v.claudeCode()->nudgesButton(); }, Screen::nudges},
            {"/plovik command", [](SettingsView& v) { return v.commentary()->nudgesButton(); }, Screen::nudges},
        };
        for (const Case& c : cases) {
            // Starting from the dashboard each time makes the later screen change observable in
            // every case.
            m_screen->navigator->setScreen(Screen::dashboard);
            SheetWindow sheet(*m_screen);
            QVERIFY2(sheet.view(), c.name);
            QTest::mouseClick(c.button(*sheet.view()), Qt::LeftButton);
            // The sheet is checked closed at once, while the screen switch is polled for with
            // QTRY_VERIFY2.
            QVERIFY2(!sheet.host.isPresenting(), c.name);
            QVERIFY2(!m_screen->navigator->showSettings(), c.name);
            QTRY_VERIFY2(m_screen->navigator->screen() == c.screen, c.name);
        }
    }

    void returnCloses() {
        SheetWindow sheet(*m_screen);
        QVERIFY(sheet.view());
        QTest::keyClick(sheet.view(), Qt::Key_Return);
        QVERIFY(!sheet.host.isPresenting());
        QVERIFY(!m_screen->navigator->showSettings());
    }

    // Return commits a price and stays in its field; the sheet's own Return would close it.
    void returnInAPriceFieldCommitsAndLeavesTheSheetOpen() {
        SheetWindow sheet(*m_screen);
        QVERIFY(sheet.view());
        PriceField& input = *sheet.view()->money()->prices()->field(0, 0);
        // selectAll makes the typed digit replace the field's value rather than append to it.
        input.selectAll();
        QTest::keyClicks(&input, QStringLiteral("5"));
        QTest::keyClick(&input, Qt::Key_Return);
        // field(0, 0)'s typed rate lands as the input rate of the first price entry.
        QCOMPARE(m_screen->insights->prices().entries[0].rate.input, 5.0);
        QVERIFY(sheet.host.isPresenting());
        QVERIFY(m_screen->navigator->showSettings());
    }

    void draggingAnEdgeResizesWithinTheRange() {
        SheetWindow sheet(*m_screen);
        SettingsView& view = *sheet.view();
        // The sheet opens at 940 by 720 inside the 1200 by 900 window, and the index beside the
        // cards is shown.
        QCOMPARE(sheet.host.sheetGeometry().size(), QSize(940, 720));
        QTRY_VERIFY(!view.index()->isHidden());
        QVERIFY(!view.isCompact());
        const auto dragRight = [&](int by) {
            const QRect frame = sheet.host.sheetGeometry();
            // The grip sits 3 pixels past the sheet's right edge, in the host's coordinates.
            const QPoint grip(frame.right() + 3, frame.center().y());
            QTest::mousePress(&sheet.host, Qt::LeftButton, {}, grip);
            // The move is built by hand so that its buttons carry the held left button, as a real
            // drag's would.
            QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(by, 0)), QPointF(grip + QPoint(by, 0)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(&sheet.host, &move);
            QTest::mouseRelease(&sheet.host, Qt::LeftButton, {}, grip + QPoint(by, 0));
        };
        dragRight(-145);  // the sheet stays centred: 940 - 2 x 145
        QCOMPARE(sheet.host.sheetGeometry().width(), 650);
        QTRY_VERIFY(view.isCompact());
        QVERIFY(view.index()->isHidden());
        for (const FeatureRow* row : view.reading()->rows()) QVERIFY(row->isCompact());
        QVERIFY(view.findings()->row(Threshold::trend)->isCompact());
        // The control moved under the text.
        const FeatureRow& first = *view.reading()->rows()[0];
        // QTRY_VERIFY, as the relayout into the compact form may land after the drag.
        QTRY_VERIFY(first.control()->mapTo(&first, QPoint(0, 0)).y() > first.detailLabel()->geometry().bottom());

        // A further 400 off each side would ask for 650 - 800, below the floor, so the width stops
        // at 600 and the height stays 720.
        dragRight(-400);
        QCOMPARE(sheet.host.sheetGeometry().size(), QSize(600, 720));
        // resizeSheet clamps as well: 100 by 100 becomes the least size, 600 by 480.
        sheet.host.resizeSheet(QSize(100, 100));
        QCOMPARE(sheet.host.sheetGeometry().size(), QSize(600, 480));
        // Adding 600 to each side asks for 1800, more than the window's 1200 less a margin on each
        // side, so the width stops there and the compact form ends.
        dragRight(600);
        QCOMPARE(sheet.host.sheetGeometry().width(), 1200 - 2 * SheetHost::kMargin);
        QVERIFY(!view.isCompact());
    }

    void theIndexMarksTheFirstCardInViewAndJumps() {
        SheetWindow sheet(*m_screen);
        SettingsView& view = *sheet.view();
        QScrollBar* bar = view.scrollArea()->verticalScrollBar();
        // A scroll range appears only once the cards are laid out, so positions are measured after
        // it.
        QTRY_VERIFY(bar->maximum() > 0);  // laid out
        QCOMPARE(view.current(), std::optional(SettingsSection::reading));
        // The card's top, in the scrolled widget's coordinates, is the scroll value that brings it
        // to the top; the bar's maximum caps it.
        const int commentaryTop =
            view.card(SettingsSection::commentary)->mapTo(view.scrollArea()->widget(), QPoint(0, 0)).y();
        QTest::mouseClick(view.index(), Qt::LeftButton, {},
                          view.index()->rowRect(SettingsSection::commentary).center());
        // The jump animates, so the bar is read only once the animation has stopped.
        QTRY_COMPARE(view.jumpAnimation().state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar->value(), std::min(commentaryTop, bar->maximum()));
        QVERIFY(view.current() != SettingsSection::reading);
        // The last card cannot reach the top: the scroll stops at the end.
        view.jumpTo(SettingsSection::findings);
        QTRY_COMPARE(view.jumpAnimation().state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar->value(), bar->maximum());
        // The same row again scrolls back to its card.
        bar->setValue(0);
        QTest::mouseClick(view.index(), Qt::LeftButton, {},
                          view.index()->rowRect(SettingsSection::commentary).center());
        QTRY_COMPARE(view.jumpAnimation().state(), QAbstractAnimation::Stopped);
        QCOMPARE(bar->value(), std::min(commentaryTop, bar->maximum()));
    }

    void theCommandRowEstimatesItsLine() {
        SettingsView view(*m_screen->environment);
        const QString detail = view.commentary()->commandRow()->detailLabel()->text();
        // Only the fixed start and end are checked, since the number between them is an estimate.
        QVERIFY2(detail.contains(QStringLiteral("Comes with the nudges. Installed, it adds about ")),
                 qPrintable(detail));
        QVERIFY2(detail.endsWith(QStringLiteral("(the one line Claude Code lists for it).")), qPrintable(detail));
    }

    // At every width the sheet takes, from its least to the widest a 2600 pixel window gives it, over the fixture's
    // summer with its .claude folder chosen (so the Claude Code card shows its features): every label and price
    // shows whole, none is cut with an ellipsis (what a feature writes wraps) and nothing reaches past the sheet's
    // edges.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        // Widths sit on either side of 700 and 900, plus the least width, 600, and the widest,
        // 2600 less a margin on each side.
        for (const int width : {600, 699, 700, 899, 900, 1600, 2600 - 2 * SheetHost::kMargin})
            QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        test::FixtureScreen fixture;
        FixtureHome::keepClaudeFolderBookmark(fixture.home.context());
        SettingsView view(fixture.models.environment());
        QVERIFY(view.claudeCode()->rows().size() > 1);
        const QStringList cut =
            test::cutPartsShown(view, QSize(width, SettingsView::kIdealHeight)) + test::elidedParts(view);
        // measuredWidth confirms the view was laid out at exactly the width under test.
        QCOMPARE(view.measuredWidth(), width);
        // The joined list names every cut or elided part in the failure message.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

private:
    std::unique_ptr<ScreenModels> m_screen;
};

PLOVIK_APP_TEST(SettingsViewTest);

}  // namespace plovik

#include "SettingsViewTest.moc"

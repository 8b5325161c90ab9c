/*
 * Tests the welcome sheet as widgets: WelcomeView over a set of screen models, and its building
 * blocks on their own. Each WelcomeViewTest slot gets fresh models from init and builds a view. It
 * then changes the preferences, the library or the insights model, or clicks and types, and checks
 * the steps, buttons, tiles and navigator state the view drives. The animation tests pause the
 * named QVariantAnimation and set its time by hand to read the look at chosen points. The
 * hand-over test moves the fixture's clock to check a delayed raise.
 */
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/CommandBus.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/help/WelcomeParts.h"
#include "app/screens/help/WelcomeView.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/ScaleFade.h"
#include "app/widgets/ScanProgressPanel.h"
#include "app/widgets/SymbolIcon.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureScreen.h"
#include "tests/app/support/FocusProbe.h"
#include "tests/app/support/NothingCut.h"

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace plovik {
namespace {

using namespace std::chrono_literals;
using test::findingsfixture::ScreenModels;
using Kind = GlassPillButton::Kind;

// Numbers of one chat in the hours before the fixture's now, with the views and findings of every period, as a
// rebuild would apply them.
void applyNumbers(InsightsModel& insights) {
    const auto analysis = test::findingsfixture::smallAnalysis();
    const auto chats = std::make_shared<const std::vector<ChatSummary>>(analysis->chatSummaries());
    RebuiltNumbers numbers;
    numbers.analysis = analysis;
    numbers.chats = chats;
    // The rebuild gets a ready future of the chats, the model's plan and finding settings, and the
    // fixture's now, so the periods are measured from the same now as the rest of the fixture.
    numbers.derived =
        InsightsModel::deriveNumbers(*analysis, QtFuture::makeReadyFuture(ChatsSnapshot(chats)), insights.plan(), {},
                                     insights.findingSettings(), test::FixtureHome::now());
    insights.applyRebuilt(std::move(numbers), 1);
}

void clickSegment(GlassSegmented& control, int index) {
    // Clicks the centre of the segment's own rectangle, so the control's hit testing picks that
    // segment.
    const QPoint at = control.segments().at(size_t(index)).rect.center().toPoint();
    QTest::mouseClick(&control, Qt::LeftButton, {}, at);
}

}  // namespace

class WelcomeViewTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each slot and cleanup after it, so every test starts from new
    // models, preferences and navigator.
    void init() { m_screen = std::make_unique<ScreenModels>(); }
    void cleanup() { m_screen.reset(); }

    void firstLaunchLeadsToStepOne() {
        WelcomeView view(*m_screen->environment);
        QCOMPARE(view.state().stepsDone, 0);
        QCOMPARE(view.chooseFolderButton()->text(), QStringLiteral("Choose projects folder…"));
        QVERIFY(!view.chooseFolderButton()->isHidden());
        QCOMPARE(view.folderHint()->text(), QStringLiteral("Plovik only reads it."));
        QVERIFY(view.folderPath()->isHidden());
        QVERIFY(!view.adviceButton()->isEnabled());
        QCOMPARE(view.adviceButton()->kind(), Kind::secondary);
        QCOMPARE(view.adviceHint()->text(), QStringLiteral("Ready after step 1."));
        QVERIFY(!view.comparePlansButton()->isEnabled());
        QCOMPARE(view.nudgesButton()->text(), QStringLiteral("Set up nudges…"));
        QCOMPARE(view.firstLook(), Welcome::FirstLook::placeholder);
        QCOMPARE(view.placeholderSymbol()->symbol(), QStringLiteral("sparkles"));
        QCOMPARE(view.progressPill()->text(), QStringLiteral("0 of 4 done"));
        QCOMPARE(view.mainButton()->text(), QStringLiteral("Get started"));
        QVERIFY(view.showAtLaunch()->isChecked());
        // The plan control shows the model's plan until one is told.
        QCOMPARE(view.planPicker()->selection().toString(), QStringLiteral("pro"));
        // steps()[1] is the plan step, and it stays undone until a plan is stored.
        QVERIFY(!view.steps()[1]->done());

        // The library's failure shows under the step, and goes with it.
        QVERIFY(view.folderError()->isHidden());
        m_screen->library->setError(QStringLiteral("The folder picker failed."));
        QVERIFY(!view.folderError()->isHidden());
        QCOMPARE(view.folderError()->text(), QStringLiteral("The folder picker failed."));
        m_screen->library->setError(std::nullopt);
        QVERIFY(view.folderError()->isHidden());

        // Return is the main button: the Dashboard, and the sheet's flag lowered.
        m_screen->navigator->setScreen(Screen::trend);
        QVERIFY(m_screen->navigator->showWelcome());
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(m_screen->navigator->screen(), Screen::dashboard);
        QVERIFY(!m_screen->navigator->showWelcome());
    }

    void choosingAPlanStoresItOutsideThePlanHistory() {
        Preferences& preferences = m_screen->home.context().preferences();
        QVERIFY(!preferences.contains(Preferences::name(PreferenceKeys::planHistory)));
        WelcomeView view(*m_screen->environment);
        // Segment 1 is max5. The choice is stored under the money plan key but leaves the plan
        // history empty.
        clickSegment(*view.planPicker(), 1);
        QCOMPARE(m_screen->insights->plan(), Plan::max5);
        QCOMPARE(preferences.value(Preferences::name(PreferenceKeys::moneyPlan))->asText(),
                 std::optional(QStringLiteral("max5")));
        QVERIFY(!m_screen->insights->planHistory());
        QVERIFY(!preferences.contains(Preferences::name(PreferenceKeys::planHistory)));
        QVERIFY(view.steps()[1]->done());
        QCOMPARE(view.progressPill()->text(), QStringLiteral("1 of 4 done"));
        QCOMPARE(view.planPicker()->selection().toString(), QStringLiteral("max5"));

        // Choosing the plan the model holds already still tells it.
        preferences.remove(PreferenceKeys::moneyPlan);
        QVERIFY(!view.steps()[1]->done());
        clickSegment(*view.planPicker(), 1);
        QVERIFY(view.steps()[1]->done());
    }

    // Step 2 is done only for a stored text that names a plan: an unknown one (a newer version's, a hand edit) reads
    // as no choice, and the control shows the model's plan.
    void aStoredPlanCountsOnlyWhenItNamesAPlan() {
        const struct {
            const char* name;
            std::optional<PreferenceValue> stored;
            bool told;
            const char* shown;
        } cases[] = {
            {"enterprise", PreferenceValue::text(QStringLiteral("enterprise")), false, "pro"},
            {"in capitals", PreferenceValue::text(QStringLiteral("Max5")), false, "pro"},
            {"empty", PreferenceValue::text(QString()), false, "pro"},
            {"a number", PreferenceValue::integer(2), false, "pro"},
            {"absent", std::nullopt, false, "pro"},
            {"max20", PreferenceValue::text(QStringLiteral("max20")), true, "max20"},
        };
        Preferences& preferences = m_screen->home.context().preferences();
        // Each case gets a fresh view, which reads the stored plan when it is built. Only exact
        // lower-case names count, and a number is not read as a plan.
        for (const auto& c : cases) {
            if (c.stored)
                preferences.set(PreferenceKeys::moneyPlan, *c.stored);
            else
                preferences.remove(PreferenceKeys::moneyPlan);
            WelcomeView view(*m_screen->environment);
            QVERIFY2(view.steps()[1]->done() == c.told, c.name);
            QVERIFY2(view.state().stepsDone == (c.told ? 1 : 0), c.name);
            QVERIFY2(view.planPicker()->selection().toString() == QString::fromUtf8(c.shown), c.name);
        }
    }

    void showMyAdviceLeavesForFindingsAndIsRemembered() {
        applyNumbers(*m_screen->insights);
        // Held by pointer, so the test can later build a second view over the same models.
        auto view = std::make_unique<WelcomeView>(*m_screen->environment);
        QVERIFY(view->state().numbersReady);
        QVERIFY(view->adviceButton()->isEnabled());
        QCOMPARE(view->adviceButton()->kind(), Kind::primary);
        QVERIFY(view->adviceHint()->isHidden());
        QCOMPARE(view->nudgesButton()->kind(), Kind::secondary);

        QTest::mouseClick(view->adviceButton(), Qt::LeftButton);
        QCOMPARE(m_screen->navigator->screen(), Screen::findings);
        QVERIFY(!m_screen->navigator->showWelcome());
        // The flag is stored, so a later view finds the step done without any click.
        QVERIFY(m_screen->home.context().preferences().boolean(PreferenceKeys::welcomeSawAdvice));

        // The next opening finds step 3 done and the nudges next.
        view = std::make_unique<WelcomeView>(*m_screen->environment);
        QVERIFY(view->steps()[2]->done());
        QCOMPARE(view->adviceButton()->kind(), Kind::secondary);
        QCOMPARE(view->nudgesButton()->kind(), Kind::primary);
    }

    void firstLookShowsTheLastThirtyDays() {
        // The API plan makes the cost tile's note read as API-equivalent. With one chat the note
        // uses the singular.
        m_screen->insights->setPlan(Plan::api);
        applyNumbers(*m_screen->insights);
        WelcomeView view(*m_screen->environment);
        QCOMPARE(view.firstLook(), Welcome::FirstLook::figures);
        QCOMPARE(view.lookTiles().size(), size_t{3});
        const double total = m_screen->insights->periodView(Period::month)->comparison.current.usd.total();
        QVERIFY(total > 0);
        QCOMPARE(view.lookTiles()[0]->value()->text(), formatUSD(total));
        QCOMPARE(view.lookTiles()[0]->note()->text(), QStringLiteral("API-equivalent, over 1 chat"));
        // The third tile, the biggest win, has no value and keeps a width of at least 280.
        QVERIFY(view.lookTiles()[2]->minimumWidth() >= 280);
        QVERIFY(!view.lookTiles()[2]->value());
        QVERIFY(!view.placeholderText()->isVisibleTo(&view));
        QVERIFY(!view.readingPanel()->isVisibleTo(&view));
    }

    // The numbers arriving while the sheet is up bring the tiles in from 97 % and transparent, on the spring, and
    // they end at their full size and opacity; a sheet opened with the numbers there shows them settled.
    void theFirstLookChangesWithTheNumbers() {
        WelcomeView view(*m_screen->environment);
        view.resize(940, 860);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The animation is found by its object name, and it stays stopped until the first look
        // changes.
        auto* change = view.findChild<QVariantAnimation*>(QStringLiteral("firstLook"));
        QVERIFY(change);
        QCOMPARE(change->state(), QAbstractAnimation::Stopped);

        applyNumbers(*m_screen->insights);
        QCOMPARE(view.firstLook(), Welcome::FirstLook::figures);
        QCOMPARE(change->state(), QAbstractAnimation::Running);
        // Paused and stepped by hand, the animation's time sets the tiles' look. At 0 they are at
        // 97 % scale and transparent, a quarter in they are part way, and at the end they are full
        // with no graphics effect left.
        change->pause();
        change->setCurrentTime(0);
        QCOMPARE(view.lookTiles().size(), size_t{3});
        for (const LookTile* tile : view.lookTiles()) QCOMPARE(scaleFadeOf(*tile), (ScaleFadeLook{0.97, 0}));
        change->setCurrentTime(change->duration() / 4);
        const ScaleFadeLook early = scaleFadeOf(*view.lookTiles()[0]);
        QVERIFY(early.opacity > 0.3 && early.opacity < 1);
        QVERIFY(early.scale > 0.97 && early.scale < 1);
        change->setCurrentTime(change->duration());
        for (const LookTile* tile : view.lookTiles()) {
            QCOMPARE(scaleFadeOf(*tile), ScaleFadeLook{});
            QVERIFY(!tile->graphicsEffect());  // drawn as it is once in
        }
        QCOMPARE(change->state(), QAbstractAnimation::Stopped);

        // The numbers going take the tiles out where they stood, shrinking to 97 % as they fade, while the
        // placeholder fades in; at the end nothing of them is left.
        QCoreApplication::processEvents();  // the tiles are laid out
        // Where the first tile stood in its section, which the rest of the sheet may move as a whole.
        QWidget* section = view.lookTiles()[0]->parentWidget()->parentWidget();
        // Measured in the section's coordinates, so the check holds even if the sheet moves the
        // section as a whole.
        const QRect stood(view.lookTiles()[0]->mapTo(section, QPoint(0, 0)), view.lookTiles()[0]->size());
        QVERIFY2(stood.width() > 200, qPrintable(QString::number(stood.width())));
        RebuiltNumbers none;
        // An empty analysis and an empty chat list stand for the numbers going, which lowers
        // numbersReady.
        none.analysis = std::make_shared<const Analysis>(std::vector<ChatLog>{}, Analysis::Settings{});
        none.chats = std::make_shared<const std::vector<ChatSummary>>();
        m_screen->insights->applyRebuilt(std::move(none), 2);
        QVERIFY(!view.state().numbersReady);
        QCOMPARE(view.firstLook(), Welcome::FirstLook::placeholder);
        QCOMPARE(change->state(), QAbstractAnimation::Running);
        change->pause();
        // The three tiles leave as separate widgets, moved into the section at the geometry they
        // stood at, while the placeholder's panel starts transparent.
        QCOMPARE(view.leavingTiles().size(), size_t{3});
        QWidget* leaving = view.leavingTiles()[0];
        QCOMPARE(leaving->parentWidget(), section);
        QCOMPARE(leaving->geometry(), stood);
        change->setCurrentTime(0);
        QCOMPARE(scaleFadeOf(*leaving), ScaleFadeLook{});
        QCOMPARE(scaleFadeOf(*view.placeholderText()->parentWidget()).opacity, 0.0);
        change->setCurrentTime(change->duration() / 4);
        QVERIFY(scaleFadeOf(*leaving).opacity < 0.7 && scaleFadeOf(*leaving).scale < 1);
        change->setCurrentTime(change->duration());
        // At the end the leaving tiles are gone and the placeholder shows in full.
        QVERIFY(view.leavingTiles().empty());
        QCOMPARE(scaleFadeOf(*view.placeholderText()->parentWidget()), ScaleFadeLook{});

        // Built with the numbers already in place, so it shows the tiles at once, with no
        // animation and no effects.
        WelcomeView settled(*m_screen->environment);
        settled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settled));
        QCOMPARE(settled.findChild<QVariantAnimation*>(QStringLiteral("firstLook"))->state(),
                 QAbstractAnimation::Stopped);
        for (const LookTile* tile : settled.lookTiles()) QVERIFY(!tile->graphicsEffect());
    }

    // "Compare plans…" and "Open Settings" take the sheet down at once and raise their sheet 0.35 s later, also
    // when this sheet is gone by then.
    void handOversWaitForTheSheetToGo_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("compare plans") << 0;
        QTest::newRow("open settings") << 1;
    }
    void handOversWaitForTheSheetToGo() {
        QFETCH(int, which);
        applyNumbers(*m_screen->insights);
        Navigator& navigator = *m_screen->navigator;
        auto view = std::make_unique<WelcomeView>(*m_screen->environment);
        // Reads whichever sheet this row's click should raise.
        const auto raised = [&] { return which == 0 ? navigator.showPlans() : navigator.showSettings(); };
        if (which == 0)
            QTest::mouseClick(view->comparePlansButton(), Qt::LeftButton);
        else
            QTest::mouseClick(view->linkCards()[1]->button(), Qt::LeftButton);
        QVERIFY(!navigator.showWelcome());
        QVERIFY(!raised());
        // Compare plans also stores the model's plan, pro, as the chosen plan.
        if (which == 0)
            QCOMPARE(
                m_screen->home.context().preferences().value(Preferences::name(PreferenceKeys::moneyPlan))->asText(),
                std::optional(QStringLiteral("pro")));
        // The view is destroyed before the delay runs out, and the raise must still come.
        view.reset();
        // The fixture's clock is moved by hand: 349 ms is still short of the delay, and one more
        // millisecond reaches the 0.35 s.
        m_screen->home.clock().advance(349ms);
        QVERIFY(!raised());
        m_screen->home.clock().advance(1ms);
        QVERIFY(raised());
    }

    void helpAndShowAtLaunchKeepTheSheetOpen() {
        WelcomeView view(*m_screen->environment);
        QSignalSpy help(&m_screen->home.context().commands(), &CommandBus::helpRequested);
        // The first link card asks the command bus for the "start" help topic and leaves the
        // welcome flag up.
        QTest::mouseClick(view.linkCards()[0]->button(), Qt::LeftButton);
        QCOMPARE(help.count(), 1);
        QCOMPARE(help.at(0).at(0).toString(), QStringLiteral("start"));
        QVERIFY(m_screen->navigator->showWelcome());

        // Clicking the check stores false for showing at launch, again without lowering the flag.
        view.showAtLaunch()->click();
        QCOMPARE(m_screen->home.context()
                     .preferences()
                     .value(Preferences::name(PreferenceKeys::welcomeAtLaunch))
                     ->asBoolean(),
                 std::optional(false));
        QVERIFY(m_screen->navigator->showWelcome());
    }

    // "Show at launch" shows the focus ring from the keyboard in place of the style's faint frame, and none from a
    // click; Space and Return turn it.
    void showAtLaunchShowsTheRing() {
        WelcomeView view(*m_screen->environment);
        view.resize(1000, 800);
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QCheckBox* check = view.showAtLaunch();
        const test::FocusLook look = test::focusLook(*check);
        QVERIFY2(look.ringAdded > 40, qPrintable(QString::number(look.ringAdded)));
        QCOMPARE(look.changedByClick, 0);
        // Reached by the keys themselves, which mark the window for the style's focus frame, the box looks as it does
        // unfocused: the ring lies round it.
        const QImage unfocused = check->grab().toImage();
        check->setFocus(Qt::TabFocusReason);
        QTest::keyClick(check, Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), check);
        QCOMPARE(test::visiblyDifferent(unfocused, check->grab().toImage()), 0);
        const bool before = check->isChecked();
        // Space toggles the check, and Return toggles it back.
        QTest::keyClick(check, Qt::Key_Space);
        QCOMPARE(check->isChecked(), !before);
        QTest::keyClick(check, Qt::Key_Return);
        QCOMPARE(check->isChecked(), before);
    }

    void benefitCardsTakeOneRowFromElevenHundred() {
        WelcomeView view(*m_screen->environment);
        // Before it is shown, the view lays out at the ideal width, which is below the one-row
        // breakpoint.
        QCOMPARE(view.contentWidth(), Welcome::kIdealWidth);
        QVERIFY(!view.benefitsInOneRow());
        view.resize(1100, 800);
        view.show();
        // The new width reaches the view only after show and resize are handled, hence the
        // retrying compares. 1100 is the first width with one row, and 1099 the last with two.
        QTRY_COMPARE(view.contentWidth(), 1100);
        QVERIFY(view.benefitsInOneRow());
        view.resize(1099, 800);
        QTRY_COMPARE(view.contentWidth(), 1099);
        QVERIFY(!view.benefitsInOneRow());
    }

    // At every width the sheet takes, from its least to its widest, with the fixture's numbers in the first look:
    // every label and figure shows whole and nothing reaches past the sheet's edges.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        // The widths are the least, the ideal, the widest, and both sides of the one-row
        // breakpoint.
        for (const int width : {Welcome::kMinWidth, Welcome::kIdealWidth, Welcome::kOneRowWidth - 1,
                                Welcome::kOneRowWidth, Welcome::kMaxWidth})
            QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        // A separate fixture whose numbers put figures in the first look, so the tiles' values are
        // measured too.
        test::FixtureScreen fixture;
        WelcomeView view(fixture.models.environment());
        QCOMPARE(view.firstLook(), Welcome::FirstLook::figures);
        // Lays the view out at that width and at the height without a screen, and lists each part
        // shown cut.
        const QStringList cut = test::cutPartsShown(view, QSize(width, Welcome::kHeightWithoutScreen));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

private:
    std::unique_ptr<ScreenModels> m_screen;
};

// The building blocks on their own.
class WelcomePartsTest : public QObject {
    Q_OBJECT

private slots:
    void progressPillWithoutStepsDrawsNothing() {
        ProgressPill pill;
        pill.resize(120, 20);
        pill.setProgress(4, 4);
        QCOMPARE(pill.text(), QStringLiteral("All done"));
        // The text turns green only when all steps are done.
        QCOMPARE(pill.textColour(), Palette::accentGreen);
        pill.setProgress(2, 4);
        QCOMPARE(pill.text(), QStringLiteral("2 of 4 done"));
        QCOMPARE(pill.textColour(), Palette::textSecondary);
        // The pill is never shown here, so the fraction takes its new value at once.
        QCOMPARE(pill.shownFraction(), 0.5);  // not shown: no animation to wait for

        // With no steps the pill draws nothing. Rendering without DrawWindowBackground leaves only
        // the pill's own painting, and every pixel must stay transparent.
        pill.setProgress(0, 0);
        QImage image(pill.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        pill.render(&image, {}, {}, QWidget::DrawChildren);  // no window background
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) QCOMPARE(qAlpha(image.pixel(x, y)), 0);
    }

    void aLookTileComesInFromNinetySevenPercent() {
        struct Case {
            qreal progress;
            ScaleFadeLook look;
        };
        // appearing scales linearly from the start scale to 1 and clamps the opacity to 0..1, but
        // not the scale. For example, 0.5 gives 0.97 + 0.03 × 0.5 = 0.985, 1.1 gives 1.003, and
        // -0.1 gives 0.967.
        const std::vector<Case> cases{
            {0, {0.97, 0}}, {0.5, {0.985, 0.5}}, {1, {1, 1}}, {1.1, {1.003, 1}}, {-0.1, {0.967, 0}}};
        for (const Case& c : cases) {
            const ScaleFadeLook look = appearing(c.progress, LookTile::kFromScale);
            QVERIFY2(std::abs(look.scale - c.look.scale) < 1e-9 && look.opacity == c.look.opacity,
                     qPrintable(QString::number(c.progress)));
        }
        LookTile tile(QStringLiteral("Cost"), Palette::accentGreen, QStringLiteral("$12.34"), QStringLiteral("note"));
        // Half way in, the tile's opacity is 0.5; fully in, its effect is removed.
        tile.appear(0.5);
        QCOMPARE(scaleFadeOf(tile).opacity, 0.5);
        tile.appear(1);
        QVERIFY(!tile.graphicsEffect());
    }

    // Shown, the badge cross-fades to its new look on the spring; hidden, it takes it at once.
    void theBadgeChangesOnItsSpringWhenShown() {
        // Never shown, this row takes its done look at once, without animating.
        StepRow hidden(1, std::nullopt, QStringLiteral("Title"), QStringLiteral("Text"), nullptr);
        hidden.setDone(true);
        QCOMPARE(hidden.badgeShown(), 1.0);

        StepRow row(2, std::nullopt, QStringLiteral("Title"), QStringLiteral("Text"), nullptr);
        row.resize(400, 80);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        auto* badge = row.findChild<QVariantAnimation*>(QStringLiteral("badge"));
        QVERIFY(badge);
        // Shown, the row's setDone starts the badge animation. Stepped by hand at 0, 100 ms and
        // the end, the badge rises from 0 to 1.
        row.setDone(true);
        QCOMPARE(badge->state(), QAbstractAnimation::Running);
        badge->pause();
        badge->setCurrentTime(0);
        QCOMPARE(row.badgeShown(), 0.0);
        badge->setCurrentTime(100);
        QVERIFY(row.badgeShown() > 0.1 && row.badgeShown() < 1);
        badge->setCurrentTime(badge->duration());
        QCOMPARE(row.badgeShown(), 1.0);
        // Undone again from where it is.
        row.setDone(false);
        QCOMPARE(badge->state(), QAbstractAnimation::Running);
        badge->pause();
        badge->setCurrentTime(0);
        QCOMPARE(row.badgeShown(), 1.0);
        badge->setCurrentTime(badge->duration());
        QCOMPARE(row.badgeShown(), 0.0);
    }

    void stepRowTagAndTexts() {
        // The title keeps its asterisks as text, while the body turns **projects** into bold
        // markup and keeps no asterisks.
        StepRow row(1, StepRow::Tag{QStringLiteral("**Needed**"), Palette::accentGreen}, QStringLiteral("A **title**"),
                    QStringLiteral("Choose the **projects** folder."), nullptr);
        QVERIFY(!row.tagChip()->isHidden());
        QCOMPARE(row.titleLabel()->text(), QStringLiteral("A **title**"));
        QVERIFY(row.textLabel()->text().contains(QStringLiteral("<b>projects</b>")));
        QVERIFY(!row.textLabel()->text().contains(u'*'));
        // Done hides the tag and greys the title. A row built without a tag has no chip at all.
        row.setDone(true);
        QVERIFY(row.tagChip()->isHidden());
        QCOMPARE(row.titleLabel()->palette().color(QPalette::WindowText), Palette::textSecondary);
        StepRow plain(2, std::nullopt, QStringLiteral("Title"), QStringLiteral("Text"), nullptr);
        QVERIFY(!plain.tagChip());
    }

    void valuesShrinkToSixtyPercentThenAreCut() {
        // scaleFor divides the room by the text's width, capped at 1 and floored at 0.6. For
        // example, 150/200 is 0.75, 100/200 would be 0.5 and so gives 0.6, and 0/0 gives 1.
        QCOMPARE(FittedValue::scaleFor(100, 200), 1.0);
        QCOMPARE(FittedValue::scaleFor(200, 150), 0.75);
        QCOMPARE(FittedValue::scaleFor(200, 100), 0.6);
        QCOMPARE(FittedValue::scaleFor(0, 0), 1.0);

        FittedValue value(QStringLiteral("$123,456,789.00"));
        const int full = value.sizeHint().width();
        // At 80 % of its full width the value fits by shrinking. At a third, even 60 % does not
        // fit, so the text is elided.
        value.resize(full * 8 / 10, value.height());
        QCOMPARE(value.shownText(), value.text());
        value.resize(full / 3, value.height());
        QCOMPARE(value.shownScale(), FittedValue::kLeastScale);
        QVERIFY(value.shownText().endsWith(u'…'));
    }

    void dividerStartsUnderTheText() {
        // The line starts 64 pixels in: pixel 63 is transparent, while pixel 64 and the last
        // column are drawn.
        QCOMPARE(StepDivider::kIndent, 64);
        StepDivider divider;
        divider.resize(200, 1);
        QImage image(divider.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        divider.render(&image, {}, {}, QWidget::RenderFlags());
        QCOMPARE(qAlpha(image.pixel(63, 0)), 0);
        QVERIFY(qAlpha(image.pixel(64, 0)) > 0);
        QVERIFY(qAlpha(image.pixel(199, 0)) > 0);
    }
};

PLOVIK_APP_TEST(WelcomeViewTest);
PLOVIK_APP_TEST(WelcomePartsTest);

}  // namespace plovik

#include "WelcomeViewTest.moc"

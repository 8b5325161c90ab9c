#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/dashboard/DashboardState.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/findings/IndicativeNote.h"
#include "app/screens/whatif/WhatIfChatRow.h"
#include "app/screens/whatif/WhatIfRunner.h"
#include "app/screens/whatif/WhatIfView.h"
#include "app/widgets/Badge.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/KCard.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/TextLabels.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureScreen.h"
#include "tests/app/support/NothingCut.h"

#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QThreadPool>

#include <array>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plovik {
namespace {

using namespace std::chrono_literals;
using namespace test::findingsfixture;
using WhatIf::HabitKind;

// A replay that records every call and answers with a result of `chats` changed chats whose `resets` is the
// call's number (1 for the first); a call can be held until the test lets it go.
class FakeReplay {
public:
    WhatIfRunner::Replay function(int chats = 3) {
        return [this, chats](const Analysis&, const Habit& habit, const TimeWindow& window) {
            std::shared_future<void> gate;
            int64_t call = 0;
            {
                std::lock_guard lock(m_mutex);
                m_habits.push_back(habit);
                m_windows.push_back(window);
                call = static_cast<int64_t>(m_habits.size());
                if (call == m_held) gate = m_release.get_future().share();
            }
            if (gate.valid()) gate.wait();
            WhatIfResult result;
            result.habit = habit;
            result.resets = call;
            result.actualUSD = 10;
            result.simulatedUSD = 10 - call;
            for (int i = 0; i < chats; ++i)
                result.chats.push_back({"-p-shop/chat-" + std::to_string(i) + ".jsonl", "-home-me-shop",
                                        "Chat " + std::to_string(i), 1, 4.0, 1.0});
            return result;
        };
    }
    // Holds the call with this number until release().
    void hold(int64_t call) { m_held = call; }
    void release() { m_release.set_value(); }

    std::vector<Habit> habits() const {
        std::lock_guard lock(m_mutex);
        return m_habits;
    }
    std::vector<TimeWindow> windows() const {
        std::lock_guard lock(m_mutex);
        return m_windows;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Habit> m_habits;
    std::vector<TimeWindow> m_windows;
    int64_t m_held = 0;
    std::promise<void> m_release;
};

// Lets every replay started so far end and its result reach the GUI thread.
void drainReplays() {
    workPool().waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

int64_t shownResets(const WhatIfView& view) {
    return view.runner().result() ? view.runner().result()->resets : -1;
}

}  // namespace

class WhatIfViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_screen = std::make_unique<ScreenModels>();
        m_screen->insights->setPlan(Plan::api);  // plain dollars in the texts
    }
    void cleanup() {
        drainReplays();
        m_screen.reset();
    }

    // Before the first numbers: only the hero, and "Reading your chats…" in place of everything else.
    void withoutNumbersOnlyTheEmptyPanelShows() {
        WhatIfView view(*m_screen->environment);
        QVERIFY(view.habitPanel() == nullptr);
        QVERIFY(view.results() == nullptr);
        QCOMPARE(view.emptyPanel()->titleLabel()->text(), QStringLiteral("Reading your chats\u2026"));
        QCOMPARE(view.emptyPanel()->textLabel()->text(),
                 QStringLiteral("What-if works once Plovik has read your logs."));
        clock().advance(1s);
        QVERIFY(!view.runner().working());
        QCOMPARE(workPool().activeThreadCount(), 0);
    }

    // With numbers the habit panel shows at once; the results once the first replay is in. The badge is on from
    // the end of the wait until then. The replay covers the stored period's window at the clock's time.
    void theFirstReplayFillsThePage() {
        FakeReplay replay;
        applyNumbers(*m_screen->insights, smallAnalysis());
        m_screen->home.context().preferences().set(PreferenceKeys::whatIfHabit,
                                                   PreferenceValue::text(QStringLiteral("Fresh start after a break")));
        WhatIfView view(*m_screen->environment);
        view.runner().setReplay(replay.function(11));
        replay.hold(1);
        QVERIFY(view.emptyPanel() == nullptr);
        QVERIFY(view.habitPanel() != nullptr);
        QCOMPARE(view.sliderCards().size(), size_t{2});
        QVERIFY(view.results() == nullptr);
        QVERIFY(!view.busy());

        clock().advance(WhatIfRunner::kWait);
        QVERIFY(view.runner().working());
        QVERIFY(view.hero()->badge()->isVisibleTo(&view));
        QVERIFY(view.results() == nullptr);
        replay.release();
        QTRY_VERIFY(view.results() != nullptr);
        QVERIFY(!view.busy());
        QVERIFY(!view.hero()->badge()->isVisibleTo(&view));
        QCOMPARE(replay.habits(), std::vector<Habit>{Habit::freshAfterBreak(60, 100'000)});
        QCOMPARE(replay.windows(), std::vector<TimeWindow>{periodWindows(Period::week, clock().now()).current});
        QCOMPARE(view.tiles()[2]->spec().label, QStringLiteral("Fresh Starts"));
        QCOMPARE(view.chatRows().size(), size_t{10});
        QCOMPARE(view.chatsFooter()->text(), QStringLiteral("and 1 more"));
        QCOMPARE(view.assumptionLabels().size(), size_t{5});
        QVERIFY(!view.indicativeNote()->textLabel()->text().contains(QStringLiteral("left out")));
    }

    // A slider dragged through values 50 ms apart replays once, for the value it rests on, and stores that value.
    void aDragReplaysOnceForTheLastValue() {
        FakeReplay replay;
        applyNumbers(*m_screen->insights, smallAnalysis());
        WhatIfView view(*m_screen->environment);
        view.runner().setReplay(replay.function());
        clock().advance(WhatIfRunner::kWait);
        QTRY_VERIFY(!view.runner().working());
        QCOMPARE(replay.habits().size(), size_t{1});

        QSlider* slider = view.sliderCards().front()->slider();
        for (int value : {160, 170, 180, 190, 200, 210}) {
            slider->setValue(value);
            clock().advance(50ms);
        }
        QCOMPARE(replay.habits().size(), size_t{1});
        clock().advance(WhatIfRunner::kWait);
        drainReplays();
        QCOMPARE(replay.habits(), (std::vector<Habit>{Habit::handOff(150'000), Habit::handOff(210'000)}));
        QCOMPARE(m_screen->home.context().preferences().integer(PreferenceKeys::whatIfHandOffK), int64_t{210});
        QCOMPARE(shownResets(view), int64_t{2});
        QVERIFY(!view.runner().working());
    }

    // A replay overtaken while it computes never shows, even when it ends after the one that replaced it.
    void aSupersededResultIsNeverShown() {
        FakeReplay replay;
        applyNumbers(*m_screen->insights, smallAnalysis());
        WhatIfView view(*m_screen->environment);
        view.runner().setReplay(replay.function());
        replay.hold(1);
        clock().advance(WhatIfRunner::kWait);
        QTRY_COMPARE(replay.habits().size(), size_t{1});

        view.chooseKind(HabitKind::compact);
        clock().advance(WhatIfRunner::kWait);
        QTRY_COMPARE(shownResets(view), int64_t{2});
        QVERIFY(!view.runner().working());
        replay.release();
        drainReplays();
        QCOMPARE(shownResets(view), int64_t{2});
        QCOMPARE(view.runner().result()->habit, Habit::compact(200'000));
        QCOMPARE(view.tiles()[0]->spec().value, QStringLiteral("$2.00"));
        QVERIFY(!view.runner().working());
    }

    // A rebuild of the numbers while a replay computes: its start and end each ask again; the last request's replay
    // is the one shown, and nothing is left working.
    void aRebuildInBetweenEndsWithTheNewestResult() {
        FakeReplay replay;
        applyNumbers(*m_screen->insights, smallAnalysis());
        WhatIfView view(*m_screen->environment);
        view.runner().setReplay(replay.function());
        replay.hold(1);
        clock().advance(WhatIfRunner::kWait);
        QTRY_COMPARE(replay.habits().size(), size_t{1});
        QVERIFY(view.runner().working());

        m_screen->insights->rebuild(nullptr, 2);
        QVERIFY(m_screen->insights->building());
        QVERIFY(view.busy());
        QTRY_VERIFY(!m_screen->insights->building());
        clock().advance(WhatIfRunner::kWait);
        QTRY_VERIFY(view.runner().result().has_value());
        QCOMPARE(replay.habits().size(), size_t{2});  // the start's request was replaced during its wait
        QVERIFY(!view.runner().working());
        replay.release();
        drainReplays();
        QCOMPARE(shownResets(view), int64_t{2});
        QVERIFY(!view.runner().working());
        QVERIFY(!view.busy());
    }

    // The nouns and assumptions follow the habit picked now; the numbers stay the last replay's until the next.
    void switchingTheHabitChangesTheWordsAtOnce() {
        FakeReplay replay;
        applyNumbers(*m_screen->insights, smallAnalysis());
        WhatIfView view(*m_screen->environment);
        view.runner().setReplay(replay.function(1));
        clock().advance(WhatIfRunner::kWait);
        QTRY_VERIFY(view.results() != nullptr);
        QCOMPARE(view.chatRows().front()->row().detail, QStringLiteral("shop \u00b7 1 hand-off \u00b7 cost $4.00"));

        view.chooseKind(HabitKind::compact);
        QCOMPARE(m_screen->home.context().preferences().text(PreferenceKeys::whatIfHabit),
                 QStringLiteral("Compact at a size"));
        QCOMPARE(view.sliderCards().size(), size_t{1});
        QCOMPARE(view.sliderCards().front()->value(), int64_t{200});
        QCOMPARE(view.tiles()[2]->spec().label, QStringLiteral("Compactions"));
        QCOMPARE(view.tiles()[2]->spec().value, QStringLiteral("1"));
        QCOMPARE(view.chatRows().front()->row().detail, QStringLiteral("shop \u00b7 1 compaction \u00b7 cost $4.00"));
        QVERIFY(view.assumptionLabels().front()->text().startsWith(QStringLiteral("After compacting")));
        // Each habit keeps its own values.
        view.chooseKind(HabitKind::handOff);
        QCOMPARE(view.sliderCards().front()->value(), int64_t{150});
    }

    // A click on a row opens that chat's page on the Chats screen.
    void clickingARowOpensItsChat() {
        FakeReplay replay;
        applyNumbers(*m_screen->insights, smallAnalysis());
        WhatIfView view(*m_screen->environment);
        view.runner().setReplay(replay.function(3));
        view.resize(1400, 1200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        clock().advance(WhatIfRunner::kWait);
        QTRY_COMPARE(view.chatRows().size(), size_t{3});
        WhatIfChatRow* row = view.chatRows()[1];
        QTRY_VERIFY(row->isVisible() && row->width() > 0);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(m_screen->navigator->screen(), Screen::dashboard);  // queued: the screen is left on the next turn
        QTRY_COMPARE(m_screen->navigator->screen(), Screen::chats);
        QCOMPARE(m_screen->navigator->openChat(), std::optional<QString>(QStringLiteral("-p-shop/chat-1.jsonl")));
    }

    // A later replay's numbers go into the widgets on screen (a drag replays many times): nothing is made again, the
    // rows beyond the new result's hide, the footer follows, and a row kept opens the chat it shows now.
    void aNewResultIsShownInTheSameWidgets() {
        const auto changing = [](const std::string& prefix, int chats) -> WhatIfRunner::Replay {
            return [prefix, chats](const Analysis&, const Habit& habit, const TimeWindow&) {
                WhatIfResult result;
                result.habit = habit;
                result.actualUSD = 10;
                result.simulatedUSD = 10 - chats;
                result.resets = chats;
                for (int i = 0; i < chats; ++i)
                    result.chats.push_back({"-p-shop/" + prefix + std::to_string(i) + ".jsonl", "-home-me-shop",
                                            prefix + std::to_string(i), 1, 4.0, 1.0});
                return result;
            };
        };
        applyNumbers(*m_screen->insights, smallAnalysis());
        WhatIfView view(*m_screen->environment);
        view.resize(1400, 1200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto replayWith = [&](WhatIfRunner::Replay replay, int64_t value) {
            view.runner().setReplay(std::move(replay));
            view.setSliderValue(PreferenceKeys::whatIfHandOffK, value);
            clock().advance(WhatIfRunner::kWait);
            drainReplays();
        };
        replayWith(changing("old-", 11), 160);
        QVERIFY(view.results() != nullptr);
        QWidget* const results = view.results();
        const std::array<MetricTile*, 3> tiles = view.tiles();
        const std::vector<WhatIfChatRow*> rows = view.chatRows();
        const std::vector<QLabel*> assumptions = view.assumptionLabels();
        QCOMPARE(rows.size(), size_t{10});
        QCOMPARE(view.chatsFooter()->text(), QStringLiteral("and 1 more"));

        replayWith(changing("new-", 2), 170);
        QVERIFY(view.results() == results);
        QVERIFY(view.tiles() == tiles);
        QCOMPARE(view.tiles()[0]->spec().value, QStringLiteral("$2.00"));
        QVERIFY(view.chatRows() == (std::vector<WhatIfChatRow*>{rows[0], rows[1]}));
        QCOMPARE(view.chatRows()[1]->row().name, QStringLiteral("new-1"));
        for (size_t i = 2; i < rows.size(); ++i) QVERIFY(rows[i]->isHidden());
        QVERIFY(view.chatsFooter() == nullptr);
        QVERIFY(view.assumptionLabels() == assumptions);

        replayWith(changing("none-", 0), 180);
        QVERIFY(view.results() == results);
        QVERIFY(view.chatRows().empty());
        QCOMPARE(view.chatsFooter()->text(),
                 QStringLiteral("None in this period. Try a lower size or a longer period."));
        QLabel* const none = view.chatsFooter();
        QVERIFY(none->isVisibleTo(&view));

        replayWith(changing("back-", 3), 190);
        QVERIFY(view.chatRows() == (std::vector<WhatIfChatRow*>{rows[0], rows[1], rows[2]}));
        QVERIFY(view.chatsFooter() == nullptr);
        QVERIFY(none->isHidden());
        WhatIfChatRow* row = view.chatRows()[1];
        QTRY_VERIFY(row->isVisible() && row->width() > 0);
        QTest::mouseClick(row, Qt::LeftButton);
        QTRY_COMPARE(m_screen->navigator->screen(), Screen::chats);
        QCOMPARE(m_screen->navigator->openChat(), std::optional<QString>(QStringLiteral("-p-shop/back-1.jsonl")));
    }

    // The period is the Dashboard's: picked here, the Dashboard shows it; picked there, it shows here and replays.
    void thePeriodIsSharedWithTheDashboard() {
        FakeReplay replay;
        applyNumbers(*m_screen->insights, smallAnalysis());
        Preferences& preferences = m_screen->home.context().preferences();
        WhatIfView view(*m_screen->environment);
        view.runner().setReplay(replay.function());
        emit view.periodControl()->activated(QStringLiteral("30 days"));
        QCOMPARE(view.period(), Period::month);
        QCOMPARE(DashboardState::storedPeriod(preferences), Period::month);
        {
            DashboardView dashboard(*m_screen->environment);
            QCOMPARE(dashboard.period(), Period::month);
        }
        clock().advance(WhatIfRunner::kWait);
        drainReplays();
        QCOMPARE(replay.windows(), std::vector<TimeWindow>{periodWindows(Period::month, clock().now()).current});

        DashboardState::storePeriod(preferences, Period::all);
        QCOMPARE(view.period(), Period::all);
        QCOMPARE(view.periodControl()->selection().toString(), QStringLiteral("All time"));
        clock().advance(WhatIfRunner::kWait);
        drainReplays();
        QCOMPARE(replay.windows().back(), TimeWindow{});
    }

    // The real replay, end to end: it runs with the library's default thresholds, whatever the user set.
    void theRealReplayUsesTheDefaultThresholds() {
        applyNumbers(*m_screen->insights, smallAnalysis());
        FindingSettings edited;
        edited.handoffOutputTokens = 9000;
        edited.defaultRestart = 1000;
        m_screen->insights->setFindingSettings(edited);
        WhatIfView view(*m_screen->environment);
        clock().advance(WhatIfRunner::kWait);
        QTRY_VERIFY(view.results() != nullptr);
        QCOMPARE(view.runner().result()->handoffOutput, int64_t{2000});
        QCOMPARE(view.runner().result()->habit, Habit::handOff(150'000));
    }

    // From the least window width to a wide screen's, over the fixture's summer with a replay's result in: every
    // label, amount and tile shows whole and nothing reaches past the page's edges.
    void nothingIsCutAtAnyWidth_data() {
        QTest::addColumn<int>("width");
        for (const int width : {1000, 1180, 1300, 1600, 2600}) QTest::addRow("%d", width) << width;
    }
    void nothingIsCutAtAnyWidth() {
        QFETCH(int, width);
        test::FixtureScreen fixture;
        WhatIfView view(fixture.models.environment());
        // The habit and period with the largest amounts of the fixture.
        view.chooseKind(HabitKind::freshAfterBreak);
        view.choosePeriod(Period::all);
        view.resize(width, 900);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        fixture.home.clock().advance(WhatIfRunner::kWait);
        QTRY_VERIFY(view.results() && !view.runner().working());
        QCoreApplication::processEvents();  // the results show, and the page takes their height
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QStringList cut = test::cutParts(view);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

private:
    test::TestClock& clock() { return m_screen->home.clock(); }

    std::unique_ptr<ScreenModels> m_screen;
};

PLOVIK_APP_TEST(WhatIfViewTest);

}  // namespace plovik

#include "WhatIfViewTest.moc"

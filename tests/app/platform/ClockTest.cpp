/*
 * Checks the Clock interface through two implementations: test::TestClock, which moves only as far
 * as each advance call takes it, and SystemClock, which runs its timers on the real event loop.
 * Every test registers actions on a context QObject and compares what ran, or in what order,
 * against what the test expects; Log records each run as a name and the milliseconds since kStart
 * that the clock reported at that moment. The tests cover due-time order, timers started by
 * running actions, cancelling (including from inside the timer's own action), the context being
 * destroyed, and the system clock being destroyed before its timers fire.
 */
#include "app/platform/Clock.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/TestClock.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace plovik {
namespace {

constexpr Instant kStart{1'785'569'400'000'000};  // 2026-08-01 07:30 UTC

// What the timers did, as "name@milliseconds since the start" in the order they ran.
struct Log {
    // A reference, so the clock must outlive the Log; each test declares its clock first.
    const test::TestClock& clock;
    std::vector<std::string> entries;
    // The returned action reads clock.now() when it runs, not when note is called, so a timer due
    // 100ms after kStart logs "a@100".
    Clock::Action note(std::string name) {
        return [this, name] {
            entries.push_back(name + "@" + std::to_string((clock.now().micros - kStart.micros) / 1000));
        };
    }
};

}  // namespace

class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void dueTimersFireInTimeOrderWithNowAtTheirDueTime() {
        test::TestClock clock(kStart);
        Log log{clock, {}};
        QObject context;
        clock.singleShot(300ms, &context, log.note("c"));
        clock.singleShot(100ms, &context, log.note("a"));
        // Fires at 120 and 240 inside the 300ms covered below; its next run at 360 keeps it
        // pending afterwards.
        clock.repeating(120ms, &context, log.note("tick"));
        clock.singleShot(100ms, &context, log.note("b"));  // due with "a": started later, runs after it
        clock.singleShot(1000ms, &context, log.note("late"));

        // One millisecond short of the earliest due time, so nothing may have run yet.
        clock.advance(99ms);
        QVERIFY(log.entries.empty());
        // Brings the total to exactly 300ms, so "c", due at 300, shows that a timer due at the
        // very end of a step runs within it.
        clock.advance(201ms);
        const std::vector<std::string> expected = {"a@100", "b@100", "tick@120", "tick@240", "c@300"};
        QCOMPARE(log.entries, expected);
        QCOMPARE(clock.now(), Instant{kStart.micros + 300'000});
        QCOMPARE(clock.pendingTimers(), 2);  // the repeating timer and "late"
    }

    void actionsStartingTimersWithinTheStepSeeThemRun() {
        test::TestClock clock(kStart);
        Log log{clock, {}};
        QObject context;
        clock.singleShot(100ms, &context, [&] {
            log.note("first")();
            clock.singleShot(50ms, &context, log.note("second"));    // due at 150, inside the step
            clock.singleShot(500ms, &context, log.note("outside"));  // due at 600, after it
        });
        // "second" is started while the 200ms step is under way and still runs in the same advance
        // call, because it falls due inside the step.
        clock.advance(200ms);
        const std::vector<std::string> expected = {"first@100", "second@150"};
        QCOMPARE(log.entries, expected);
    }

    void timersOfAGoneContextOrCancelledNeverFire() {
        test::TestClock clock(kStart);
        Log log{clock, {}};
        QObject kept;
        auto gone = std::make_unique<QObject>();
        clock.singleShot(10ms, gone.get(), log.note("single of gone"));
        clock.repeating(10ms, gone.get(), log.note("repeating of gone"));
        const Clock::TimerId cancelled = clock.singleShot(10ms, &kept, log.note("cancelled"));
        Clock::TimerId selfCancelling = 0;
        // The action captures selfCancelling by reference, so it reads the id assigned here once
        // repeating has returned, not the 0 it held before.
        selfCancelling = clock.repeating(10ms, &kept, [&] {
            log.note("once")();
            clock.cancel(selfCancelling);
        });
        // The context is destroyed before the clock moves; both of its timers must be dropped
        // without running.
        gone.reset();
        clock.cancel(cancelled);
        clock.cancel(cancelled);  // cancelling twice, or an unknown id, is harmless
        clock.cancel(9999);

        clock.advance(1000ms);
        const std::vector<std::string> expected = {"once@10"};
        QCOMPARE(log.entries, expected);
        // Nothing is left pending: the timers of the gone context, the cancelled one and the
        // self-cancelled repeating one have all gone.
        QCOMPARE(clock.pendingTimers(), 0);
    }

    void systemClockTimersFireAndEndWithTheirContext() {
        SystemClock clock;
        QObject context;
        auto gone = std::make_unique<QObject>();
        std::vector<std::string> fired;
        clock.singleShot(5ms, gone.get(), [&] { fired.push_back("gone"); });
        const Clock::TimerId cancelled = clock.singleShot(5ms, &context, [&] { fired.push_back("cancelled"); });
        // Due after the others: once it has run, the others had their turn.
        clock.singleShot(30ms, &context, [&] { fired.push_back("sentinel"); });
        gone.reset();
        clock.cancel(cancelled);
        // QTRY_COMPARE keeps processing events until the lists match or it times out, and the 30ms
        // sentinel runs after the two 5ms timers were due.
        QTRY_COMPARE(fired, std::vector<std::string>{"sentinel"});
    }

    void systemClockRepeatsUntilCancelledFromItsOwnAction() {
        SystemClock clock;
        QObject context;
        int ticks = 0;
        bool sentinel = false;
        Clock::TimerId repeating = 0;
        repeating = clock.repeating(5ms, &context, [&] {
            if (++ticks == 3) clock.cancel(repeating);
        });
        // The third tick cancels the timer from inside its own action.
        QTRY_COMPARE(ticks, 3);
        // Armed only after the third tick; once it has fired, a fourth tick would have had time to
        // run and raise ticks.
        clock.singleShot(30ms, &context, [&] { sentinel = true; });
        QTRY_VERIFY(sentinel);
        QCOMPARE(ticks, 3);
    }

    void systemClockGoingFirstLeavesNoTimerBehind() {
        QObject context;
        bool fired = false;
        {
            SystemClock clock;
            // The context outlives the clock here, so only the clock's destruction can stop these
            // timers.
            clock.singleShot(1ms, &context, [&] { fired = true; });
            clock.repeating(1ms, &context, [&] { fired = true; });
        }
        // The clock took its timers with it: nothing is left that could call into it.
        QVERIFY(context.children().isEmpty());
        // Delivers anything already posted; none of it may run either action.
        QCoreApplication::processEvents();
        QVERIFY(!fired);
    }
};

PLOVIK_APP_TEST(ClockTest);

}  // namespace plovik

#include "ClockTest.moc"

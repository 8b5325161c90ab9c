/*
 * Drives the ScheduledScans loop on a TestClock against real Preferences in a temporary folder.
 * Each pass the loop runs calls the scan, rebuild and notify steps in turn, and each step reports
 * back through a Done callback. The table cases use TimedSteps, which give the steps durations on
 * the test clock and log the local time at which each one begins. After the clock has run for a
 * set span, each case compares the log and the stored anchor and last-scan dates. The other tests
 * use HeldSteps, so each step finishes only when the test calls its Done; this shows how the loop
 * behaves across overlapping slots, stop and restart, and destruction.
 */
#include "app/models/ScheduledScans.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/TestClock.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <charconv>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace plovik {
namespace {

using namespace std::chrono_literals;
using Done = ScheduledScans::Done;

// Every expected time is local to this zone, and the clock-change cases depend on its
// daylight-saving rules: each of them expects 07:00 local on both sides of a change.
const QTimeZone kBerlin("Europe/Berlin");  // the zone of the test environment

Instant berlin(int month, int day, int hour, int minute = 0, int second = 0, int year = 2026) {
    const QDateTime time(QDate(year, month, day), QTime(hour, minute, second), kBerlin);
    // Instant counts microseconds since the epoch, so Qt's milliseconds are multiplied by 1000.
    return Instant{time.toMSecsSinceEpoch() * 1000};
}

QString local(Instant time) {
    // Converts back to Berlin local time for the log. Sub-millisecond parts are dropped, which is
    // harmless because every step begins on a whole second.
    return QDateTime::fromMSecsSinceEpoch(time.micros / 1000, kBerlin).toString(QStringLiteral("MM-dd HH:mm:ss"));
}

// A schedule setting, in the stored form: absent, a text, a Boolean or a number.
struct Stored {
    // absent writes nothing, so the loop sees an unset key; the other kinds write a value of the
    // matching preference type.
    enum Kind { absent, text, boolean, number } kind = absent;
    const char* value = nullptr;

    void apply(Preferences& preferences, const PreferenceKey& key) const {
        switch (kind) {
            case absent:
                break;
            case text:
                preferences.set(key, PreferenceValue::text(QString::fromUtf8(value)));
                break;
            case boolean:
                // Only the exact text "true" stores true; any other value stores false.
                preferences.set(key, PreferenceValue::boolean(std::string_view(value) == "true"));
                break;
            case number: {
                int64_t parsed = 0;
                // If the text does not parse, from_chars leaves parsed untouched, so the stored
                // integer is 0.
                std::from_chars(value, value + std::strlen(value), parsed);
                preferences.set(key, PreferenceValue::integer(parsed));
                break;
            }
        }
    }
};
constexpr Stored text(const char* value) {
    return {Stored::text, value};
}
constexpr Stored boolean(bool value) {
    return {Stored::boolean, value ? "true" : "false"};
}
constexpr Stored number(const char* value) {
    return {Stored::number, value};
}

// Days start at 06:xx so that every check lands on whole minutes; 31 July 2026 is a Friday.
struct Case {
    const char* name;
    Stored schedule;
    Stored notify;
    // A stored anchor written before the loop starts. When it is empty and lastScan is empty too,
    // the loop is expected to store start as the anchor.
    std::optional<Instant> scheduleStart;
    // The stored date of the last scheduled scan. Each case expects it to end as the time of the
    // last logged scan, or unchanged when no scan ran.
    std::optional<Instant> lastScan;
    Instant start;
    // How far the test clock is advanced after start(). Every timer and check due within that span
    // runs during the advance.
    std::chrono::minutes runFor;
    bool scanDropped;  // the scan returns at once, as when another one runs or it fails before reading
    // Expected log lines, in order. An empty list means no step runs at all.
    std::vector<const char*> passes;
};

// One case to a few lines reads as a table.
// clang-format off
std::vector<Case> cases() {
    const Stored absent;
    const Stored daily = text("daily");
    // In each expected list, rebuild begins 30 s after scan and notify 5 s after rebuild. This
    // follows from TimedSteps' durations, except that a dropped scan lets rebuild begin in the
    // same second. Cases with notification turned off have no notify lines.
    return {
        {"first start is anchored: no scan until Friday 07:00, weekly when unset", absent, absent, {}, {},
         berlin(7, 29, 10), 72h, false,
         {"07-31 07:00:00 scan", "07-31 07:00:30 rebuild", "07-31 07:00:35 notify"}},
        {"first start, daily: the next 07:00, not at once", daily, absent, {}, {}, berlin(7, 29, 10), 24h, false,
         {"07-30 07:00:00 scan", "07-30 07:00:30 rebuild", "07-30 07:00:35 notify"}},
        {"daily after yesterday 07:00:30: not due at 06:59:10, due at 07:00:10", daily, absent, {},
         berlin(7, 29, 7, 0, 30), berlin(7, 30, 6, 59, 10), 5h, false,
         {"07-30 07:00:10 scan", "07-30 07:00:40 rebuild", "07-30 07:00:45 notify"}},
        {"anchor from an earlier start: the slot after it", daily, absent, berlin(7, 29, 8), {}, berlin(7, 30, 6, 30),
         2h, false, {"07-30 07:00:00 scan", "07-30 07:00:30 rebuild", "07-30 07:00:35 notify"}},
        {"weekly: Friday only", text("weekly"), absent, {}, berlin(7, 24, 7, 0, 5), berlin(7, 30, 6), 48h, false,
         {"07-31 07:00:00 scan", "07-31 07:00:30 rebuild", "07-31 07:00:35 notify"}},
        {"\"Daily\" reads as weekly", text("Daily"), absent, {}, berlin(7, 27, 7, 0, 5), berlin(7, 28, 6, 30), 96h,
         false, {"07-31 07:00:00 scan", "07-31 07:00:30 rebuild", "07-31 07:00:35 notify"}},
        {"off: never, the last scan kept", text("off"), absent, {}, berlin(7, 1, 7), berlin(7, 29, 10), 8 * 24h, false,
         {}},
        {"several missed slots: one scan at once", daily, absent, {}, berlin(7, 24, 7, 0, 20), berlin(7, 30, 12),
         18h, false, {"07-30 12:00:00 scan", "07-30 12:00:30 rebuild", "07-30 12:00:35 notify"}},
        {"a scan that ends at once is not tried again in its slot", daily, absent, {}, berlin(7, 29, 7, 0, 30),
         berlin(7, 30, 7, 0, 10), 23h, true, {"07-30 07:00:10 scan", "07-30 07:00:10 rebuild",
                                               "07-30 07:00:15 notify"}},
        {"notify off: false", daily, boolean(false), {}, berlin(7, 29, 7), berlin(7, 30, 6, 30), 2h, false,
         {"07-30 07:00:00 scan", "07-30 07:00:30 rebuild"}},
        {"notify off: 0", daily, number("0"), {}, berlin(7, 29, 7), berlin(7, 30, 6, 30), 2h, false,
         {"07-30 07:00:00 scan", "07-30 07:00:30 rebuild"}},
        {"notify on: the text \"no\"", daily, text("no"), {}, berlin(7, 29, 7), berlin(7, 30, 6, 30), 2h, false,
         {"07-30 07:00:00 scan", "07-30 07:00:30 rebuild", "07-30 07:00:35 notify"}},
        {"a last scan in the future (a wrong clock at an earlier start) counts as none: one scan at once", daily,
         absent, {}, berlin(12, 1, 7), berlin(7, 30, 12), 18h, false,
         {"07-30 12:00:00 scan", "07-30 12:00:30 rebuild", "07-30 12:00:35 notify"}},
        {"an anchor in the future counts as none too", daily, absent, berlin(12, 1, 7), {}, berlin(7, 30, 12), 18h,
         false, {"07-30 12:00:00 scan", "07-30 12:00:30 rebuild", "07-30 12:00:35 notify"}},
        {"clocks go forward: 07:00 local either side", daily, boolean(false), {}, berlin(3, 27, 7),
         berlin(3, 28, 6), 71h, false,
         {"03-28 07:00:00 scan", "03-28 07:00:30 rebuild", "03-29 07:00:00 scan", "03-29 07:00:30 rebuild",
          "03-30 07:00:00 scan", "03-30 07:00:30 rebuild"}},
        {"clocks go back: 07:00 local either side", text("weekly"), boolean(false), {}, berlin(10, 16, 7),
         berlin(10, 22, 6), 10 * 24h, false,
         {"10-23 07:00:00 scan", "10-23 07:00:30 rebuild", "10-30 07:00:00 scan", "10-30 07:00:30 rebuild"}},
    };
}
// clang-format on

// Steps that take time on the test clock (a scan 30 s, a rebuild 5 s) and write down when they begin.
struct TimedSteps {
    // The clock and preferences are borrowed and must outlive this object, because the step
    // lambdas read them when they run.
    TimedSteps(test::TestClock& testClock, Preferences& settings, bool dropped)
        : clock(testClock), preferences(settings), scanDropped(dropped) {}

    test::TestClock& clock;
    Preferences& preferences;
    bool scanDropped = false;
    // Passed as the context of every step timer, so those timers are tied to this object.
    QObject context;
    QStringList log;
    // The time each scan began. The last entry must equal the stored last-scan date once the run
    // is over.
    std::vector<Instant> scans;

    ScheduledScans::Steps make() {
        return {
            [this](Done done) {
                // The slot is taken before the scan begins.
                const bool taken = preferences.date(PreferenceKeys::lastScheduledScan) == clock.now();
                // The log marks a scan that began before the slot was recorded at the current
                // time. No case expects that mark, so every table row also checks that the slot is
                // written first.
                log.append(local(clock.now()) + (taken ? QStringLiteral(" scan") : QStringLiteral(" scan, slot open")));
                scans.push_back(clock.now());
                // A dropped scan reports done at once, inside the scan step. That is why that
                // case's rebuild is logged at the same 07:00:10.
                if (scanDropped)
                    done();
                else
                    clock.singleShot(30s, &context, std::move(done));
            },
            [this](Done done) {
                log.append(local(clock.now()) + QStringLiteral(" rebuild"));
                // The rebuild finishes 5 s later on the test clock, and notify begins then.
                clock.singleShot(5s, &context, std::move(done));
            },
            [this](Done done) {
                log.append(local(clock.now()) + QStringLiteral(" notify"));
                // Notify finishes at once, so a pass ends 35 s after its scan began, or 5 s when
                // the scan is dropped.
                done();
            },
        };
    }
};

// Steps that wait until the test ends them.
struct HeldSteps {
    // Each step stores its Done instead of finishing. A test ends a step by calling the stored
    // callback, and the vector sizes count how often each step was started.
    std::vector<Done> scans, rebuilds, notifies;

    ScheduledScans::Steps make() {
        return {
            [this](Done done) { scans.push_back(std::move(done)); },
            [this](Done done) { rebuilds.push_back(std::move(done)); },
            [this](Done done) { notifies.push_back(std::move(done)); },
        };
    }
};

}  // namespace

class ScheduledScansTest : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> m_folder;
    // Created by dueNow() for the three loop tests that share its setup; the table test builds its
    // own clock and preferences.
    std::unique_ptr<test::TestClock> m_clock;
    std::unique_ptr<Preferences> m_preferences;

    // Daily, last scanned yesterday at 07:00:30, now 07:00:10: due at once.
    void dueNow() {
        // Now is 07-30 07:00:10, with the daily 07:00 slot of that day ten seconds past.
        m_clock = std::make_unique<test::TestClock>(berlin(7, 30, 7, 0, 10));
        m_preferences = std::make_unique<Preferences>(
            std::filesystem::path(m_folder->filePath(QStringLiteral("settings.json")).toStdString()), *m_clock);
        m_preferences->set(PreferenceKeys::scanSchedule, PreferenceValue::text(QStringLiteral("daily")));
        // The last scan was at 07:00:30 the day before, so today's 07:00 slot is untaken and due
        // as soon as the loop starts.
        m_preferences->set(PreferenceKeys::lastScheduledScan, PreferenceValue::date(berlin(7, 29, 7, 0, 30)));
    }

private slots:
    // Each test gets a fresh folder, so settings.json never carries over from one test to the
    // next.
    void init() { m_folder.emplace(); }
    void cleanup() {
        // The preferences were built with a reference to the clock, so they are released before
        // it.
        m_preferences.reset();
        m_clock.reset();
    }

    void theSchedule_data() {
        QTest::addColumn<int>("index");
        const std::vector<Case> all = cases();
        // Rows carry only an index; the test calls cases() again and picks the row by position, so
        // the table has to keep the same order on every call.
        for (size_t i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << int(i);
    }

    void theSchedule() {
        QFETCH(int, index);
        const Case c = cases()[size_t(index)];
        test::TestClock clock(c.start);
        // A new settings file in the test's folder, so the stored keys are exactly the ones this
        // case writes.
        Preferences preferences(m_folder->filePath(QStringLiteral("settings.json")).toStdString(), clock);
        c.schedule.apply(preferences, PreferenceKeys::scanSchedule);
        // false and the number 0 turn notification off, while the text "no" leaves it on, as the
        // notify cases expect.
        c.notify.apply(preferences, PreferenceKeys::scheduleNotify);
        if (c.scheduleStart) preferences.set(PreferenceKeys::scheduleStart, PreferenceValue::date(*c.scheduleStart));
        if (c.lastScan) preferences.set(PreferenceKeys::lastScheduledScan, PreferenceValue::date(*c.lastScan));
        TimedSteps steps(clock, preferences, c.scanDropped);
        // The loop is built only after every preference is written, so its first check already
        // sees the case's settings.
        ScheduledScans loop(clock, preferences, steps.make());

        loop.start();
        clock.advance(c.runFor);

        QStringList expected;
        for (const char* entry : c.passes) expected.append(QString::fromUtf8(entry));
        QCOMPARE(steps.log, expected);
        // The loop writes an anchor only when neither date was stored. A stored anchor is kept as
        // it was, even one in the future, and a stored last scan alone leaves the anchor unset.
        const bool anchored = !c.scheduleStart && !c.lastScan;
        QCOMPARE(preferences.date(PreferenceKeys::scheduleStart), anchored ? c.start : c.scheduleStart);
        // The slot of the last scan stays taken, or the stored one is left as it was.
        QCOMPARE(preferences.date(PreferenceKeys::lastScheduledScan),
                 steps.scans.empty() ? c.lastScan : std::optional<Instant>(steps.scans.back()));
    }

    // Checks go on every minute while a step runs, but none starts a pass: not even a new slot that comes and
    // goes meanwhile, which the pass after it then catches up once.
    void aPassNeverOverlapsTheNext() {
        dueNow();
        HeldSteps steps;
        ScheduledScans loop(*m_clock, *m_preferences, steps.make());
        QSignalSpy ended(&loop, &ScheduledScans::passEnded);

        loop.start();
        // start() begins the due pass at once, without waiting for the first timer.
        QCOMPARE(steps.scans.size(), size_t{1});
        // Moves the clock to 07-31 09:00:10. The 07-31 07:00 slot comes and goes while the first
        // scan is still held.
        m_clock->advance(26h);  // past tomorrow's 07:00
        QCOMPARE(steps.scans.size(), size_t{1});
        QVERIFY(steps.rebuilds.empty());

        steps.scans[0]();
        QCOMPARE(steps.rebuilds.size(), size_t{1});
        steps.scans[0]();  // a second call of the same callback changes nothing
        // Ten more minutes of checks start nothing while the rebuild is still held.
        m_clock->advance(10min);
        QCOMPARE(steps.rebuilds.size(), size_t{1});
        QVERIFY(steps.notifies.empty());

        steps.rebuilds[0]();
        QCOMPARE(steps.notifies.size(), size_t{1});
        // passEnded fires only when notify reports done, not when the rebuild ends.
        QCOMPARE(ended.count(), 0);
        steps.notifies[0]();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!loop.isPassRunning());

        // At 07-31 09:11:10 the next check catches up the slot missed during the pass, with one
        // new scan.
        m_clock->advance(1min);
        QCOMPARE(steps.scans.size(), size_t{2});
        // Runs to 11:11:10, well before the 08-01 07:00 slot, so no third scan starts; the rebuild
        // count stays at 1 because the second scan is still held.
        m_clock->advance(2h);
        QCOMPARE(steps.scans.size(), size_t{2});
        QCOMPARE(steps.rebuilds.size(), size_t{1});
    }

    // A stopped loop checks nothing; a pass under way when it stops still runs its steps, and restarting catches
    // up the slot it missed meanwhile.
    void stoppingEndsTheWaitNotThePass() {
        dueNow();
        HeldSteps steps;
        ScheduledScans loop(*m_clock, *m_preferences, steps.make());

        loop.start();
        loop.stop();
        // Stopping cancels the loop's waiting timer even while a scan is still held.
        QCOMPARE(m_clock->pendingTimers(), 0);
        steps.scans[0]();
        steps.rebuilds[0]();
        QCOMPARE(steps.notifies.size(), size_t{1});
        steps.notifies[0]();
        // Three days pass with the loop stopped and several daily slots missed, yet no scan
        // starts.
        m_clock->advance(72h);
        QCOMPARE(steps.scans.size(), size_t{1});

        // Restarting finds the slot overdue and scans at once, at 08-02 07:00:10.
        loop.start();
        QCOMPARE(steps.scans.size(), size_t{2});
        // The slot is recorded at the moment the restarted scan began.
        QCOMPARE(m_preferences->date(PreferenceKeys::lastScheduledScan), m_clock->now());
    }

    // The owner goes with its loop; whatever a step reports afterwards is dropped.
    void nothingRunsAfterTheLoopIsDestroyed() {
        dueNow();
        HeldSteps steps;
        auto loop = std::make_unique<ScheduledScans>(*m_clock, *m_preferences, steps.make());
        loop->start();
        QCOMPARE(steps.scans.size(), size_t{1});

        loop.reset();
        // The Done of the destroyed loop's pass is called, but nothing follows: no rebuild starts
        // and no timer is left.
        steps.scans[0]();
        m_clock->advance(48h);
        QVERIFY(steps.rebuilds.empty());
        QCOMPARE(steps.scans.size(), size_t{1});
        QCOMPARE(m_clock->pendingTimers(), 0);
    }
};

PLOVIK_APP_TEST(ScheduledScansTest);

}  // namespace plovik

#include "ScheduledScansTest.moc"

#pragma once

#include "app/platform/Clock.h"
#include "core/common/Instant.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace plovik {

class Preferences;

// The scheduled scans of one main window: while started, checks once at the start and then every minute of the
// Clock whether the schedule of the preferences ("scanSchedule": off, daily or weekly at 07:00 local time) has a
// slot that no scan has taken yet; if so, it marks the slot taken ("lastScheduledScan") and runs one pass: scan,
// rebuild, and, unless "scheduleNotify" is off, notify.
//
// The loop keeps nothing in memory between passes but the timer: a change of the settings counts from the next
// check, and several windows share their slots through the preferences (the first to check takes the slot). Slots
// missed while the program was closed give one scan on the next start, however many there were. A schedule met
// for the first time is anchored at that moment ("scheduleStart"), so the first scan waits for the next slot.
//
// The three steps are asynchronous: each is handed a `done` callback to call once, on the GUI thread, when its
// work has ended (whatever the outcome: a failed scan is shown by the library, not here). The next step starts
// only then, and no check runs while a pass is under way. Stopping ends the wait for the next check; a pass under
// way still finishes. Once the loop is destroyed, a late `done` does nothing.
class ScheduledScans final : public QObject {
    Q_OBJECT

public:
    using Done = std::function<void()>;
    using Step = std::function<void(Done done)>;
    struct Steps {
        Step scan;
        Step rebuild;
        Step notify;
    };

    static constexpr std::chrono::minutes kCheckInterval{1};

    ScheduledScans(Clock& clock, Preferences& preferences, Steps steps, QObject* parent = nullptr);
    ~ScheduledScans() override;

    // Anchors a new schedule and checks at once, then every minute. Starting a started loop does nothing.
    void start();
    void stop();
    bool isStarted() const { return m_timer.has_value(); }
    // Whether a pass is under way (a step has not called `done` yet).
    bool isPassRunning() const { return m_step != Stage::idle; }

    // The last scheduled scan, else the moment the schedule was anchored; dates of another type count as absent.
    static std::optional<Instant> referenceDate(const Preferences& preferences);

signals:
    // A pass has run all its steps.
    void passEnded();

private:
    enum class Stage { idle, scanning, rebuilding, notifying };

    void check();
    void runStage(Stage stage);
    void advance(uint64_t pass, Stage from);

    Clock& m_clock;
    Preferences& m_preferences;
    Steps m_steps;
    std::optional<Clock::TimerId> m_timer;
    Stage m_step = Stage::idle;
    uint64_t m_pass = 0;  // names the pass a `done` belongs to, so that a second call of it changes nothing
};

}  // namespace plovik

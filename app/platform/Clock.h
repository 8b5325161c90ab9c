#pragma once

#include "core/common/Instant.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace plovik {

// The app's one source of "now" and of waiting: every delay, debounce and schedule goes through a Clock, so that
// tests can replace time with a TestClock and move it by hand. Timers run their action on the thread that started
// them (the GUI thread) and are tied to a context object: once it is destroyed, the action never runs.
class Clock {
public:
    using Action = std::function<void()>;
    using TimerId = int64_t;

    virtual ~Clock() = default;

    // Wall-clock time, in microseconds since 1970. Safe on any thread: scans stamp their runs with it.
    virtual Instant now() const = 0;
    // Runs `action` once, `delay` from now.
    virtual TimerId singleShot(std::chrono::milliseconds delay, QObject* context, Action action) = 0;
    // Runs `action` every `interval` (at least 1 ms) until cancelled or until `context` is destroyed.
    virtual TimerId repeating(std::chrono::milliseconds interval, QObject* context, Action action) = 0;
    // Stops a timer for good. A timer that already fired once (single shot), was cancelled or never existed is
    // ignored, so callers may cancel unconditionally.
    virtual void cancel(TimerId timer) = 0;
};

// The real clock: the system's wall-clock time and QTimers owned by the context objects.
class SystemClock final : public Clock {
public:
    SystemClock() = default;
    SystemClock(const SystemClock&) = delete;
    SystemClock& operator=(const SystemClock&) = delete;
    ~SystemClock() override;

    Instant now() const override;
    TimerId singleShot(std::chrono::milliseconds delay, QObject* context, Action action) override;
    TimerId repeating(std::chrono::milliseconds interval, QObject* context, Action action) override;
    void cancel(TimerId timer) override;

private:
    TimerId start(std::chrono::milliseconds interval, bool single, QObject* context, Action action);

    std::map<TimerId, QPointer<QTimer>> m_timers;
    TimerId m_next = 1;
    QObject m_guard;  // ends the timers' bookkeeping connections with the clock
};

}  // namespace plovik

#pragma once

#include "app/platform/Clock.h"

#include <QPointer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>

namespace plovik::test {

// A clock that stands still until a test moves it. advance() runs every timer that falls due on the way, in the
// order of their due times (timers due together in the order they were started), with now() at each one's due
// time while it runs; a timer started by an action runs in the same advance when it falls due within it.
class TestClock final : public Clock {
public:
    explicit TestClock(Instant start) : m_now(start.micros) {}

    Instant now() const override { return Instant{m_now.load()}; }
    TimerId singleShot(std::chrono::milliseconds delay, QObject* context, Action action) override;
    TimerId repeating(std::chrono::milliseconds interval, QObject* context, Action action) override;
    void cancel(TimerId timer) override;

    void advance(std::chrono::milliseconds step);
    // Timers that may still fire: started, not cancelled, not spent, their context alive.
    int pendingTimers() const;

private:
    struct Timer {
        Instant due;
        int64_t interval = 0;  // microseconds; 0 for a single shot
        QPointer<QObject> context;
        Action action;
    };
    TimerId start(std::chrono::milliseconds delay, int64_t interval, QObject* context, Action action);

    std::atomic<int64_t> m_now;  // read by scans on their own thread
    TimerId m_next = 1;
    std::map<TimerId, Timer> m_timers;
};

}  // namespace plovik::test

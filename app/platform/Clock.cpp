#include "app/platform/Clock.h"

#include <algorithm>
#include <utility>

namespace plovik {

SystemClock::~SystemClock() {
    // A timer whose context outlives the clock must not call back into it.
    const auto timers = std::exchange(m_timers, {});
    for (const auto& [id, timer] : timers) delete timer.data();
}

Instant SystemClock::now() const {
    return Instant::now();
}

Clock::TimerId SystemClock::singleShot(std::chrono::milliseconds delay, QObject* context, Action action) {
    return start(delay, true, context, std::move(action));
}

Clock::TimerId SystemClock::repeating(std::chrono::milliseconds interval, QObject* context, Action action) {
    return start(std::max(interval, std::chrono::milliseconds(1)), false, context, std::move(action));
}

void SystemClock::cancel(TimerId timer) {
    const auto found = m_timers.find(timer);
    if (found == m_timers.end()) return;
    if (QTimer* qtimer = found->second.data()) {
        // The action may cancel its own timer while the timer is emitting: stop now, delete once it returns.
        qtimer->stop();
        qtimer->deleteLater();
    }
    m_timers.erase(found);
}

Clock::TimerId SystemClock::start(std::chrono::milliseconds interval, bool single, QObject* context, Action action) {
    Q_ASSERT(context);
    const TimerId id = m_next++;
    auto* timer = new QTimer(context);  // destroyed with its context, and so never fires after it
    timer->setSingleShot(single);
    timer->setInterval(std::max(interval, std::chrono::milliseconds(0)));
    m_timers.emplace(id, timer);
    QObject::connect(timer, &QObject::destroyed, &m_guard, [this, id] { m_timers.erase(id); });
    QObject::connect(timer, &QTimer::timeout, context, [this, id, single, timer, action = std::move(action)] {
        if (single) {
            m_timers.erase(id);
            timer->deleteLater();
        }
        action();
    });
    timer->start();
    return id;
}

}  // namespace plovik

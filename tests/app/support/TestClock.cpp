#include "tests/app/support/TestClock.h"

#include <algorithm>
#include <utility>

namespace plovik::test {
namespace {

int64_t micros(std::chrono::milliseconds duration) {
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

}  // namespace

Clock::TimerId TestClock::singleShot(std::chrono::milliseconds delay, QObject* context, Action action) {
    return start(delay, 0, context, std::move(action));
}

Clock::TimerId TestClock::repeating(std::chrono::milliseconds interval, QObject* context, Action action) {
    const auto step = std::max(interval, std::chrono::milliseconds(1));
    return start(step, micros(step), context, std::move(action));
}

void TestClock::cancel(TimerId timer) {
    m_timers.erase(timer);
}

Clock::TimerId TestClock::start(std::chrono::milliseconds delay, int64_t interval, QObject* context, Action action) {
    Q_ASSERT(context);
    const TimerId id = m_next++;
    const int64_t wait = std::max<int64_t>(micros(delay), 0);
    m_timers.emplace(id, Timer{Instant{m_now.load() + wait}, interval, context, std::move(action)});
    return id;
}

void TestClock::advance(std::chrono::milliseconds step) {
    const Instant end{m_now.load() + std::max<int64_t>(micros(step), 0)};
    for (;;) {
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            if (!it->second.context) {
                it = m_timers.erase(it);
                continue;
            }
            // Ids grow with the start order, so the first of equal due times is the earliest started.
            if (it->second.due <= end && (next == m_timers.end() || it->second.due < next->second.due)) next = it;
            ++it;
        }
        if (next == m_timers.end()) break;
        m_now = next->second.due.micros;
        Action action = next->second.action;  // the action may cancel or start timers
        if (next->second.interval == 0)
            m_timers.erase(next);
        else
            next->second.due = Instant{next->second.due.micros + next->second.interval};
        action();
    }
    m_now = end.micros;
}

int TestClock::pendingTimers() const {
    return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(),
                                          [](const auto& entry) { return !entry.second.context.isNull(); }));
}

}  // namespace plovik::test

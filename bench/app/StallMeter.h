#pragma once

// How long the GUI thread goes without returning to its event loop: a 1 ms precise timer notes the gaps between its
// ticks. On a shared machine a gap also holds the time the thread waited for a core, so each gap notes as well the
// CPU time the GUI thread itself spent in it: that part is what the code under test costs the window, whatever the
// load. Both are the largest seen since start(), and longest*() also counts the open gap up to the call.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace plovik::bench {

class StallMeter {
public:
    StallMeter() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { note(); });
    }

    void start() {
        m_sinceTick.start();
        m_cpuAtTick = threadCpuMs();
        m_ticker.start();
    }

    void stop() {
        note();
        m_ticker.stop();
    }

    double longestMs() {
        if (m_ticker.isActive()) note();
        return m_longestMs;
    }

    double longestCpuMs() {
        if (m_ticker.isActive()) note();
        return m_longestCpuMs;
    }

    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }

private:
    void note() {
        const double cpu = threadCpuMs();
        m_longestMs = std::max(m_longestMs, static_cast<double>(m_sinceTick.nsecsElapsed()) / 1e6);
        m_longestCpuMs = std::max(m_longestCpuMs, cpu - m_cpuAtTick);
        m_sinceTick.restart();
        m_cpuAtTick = cpu;
    }

    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    double m_cpuAtTick = 0;
    double m_longestMs = 0;
    double m_longestCpuMs = 0;
};

}  // namespace plovik::bench

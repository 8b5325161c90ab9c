#pragma once

// A change made from the event loop, as a click makes it, measured as the user feels it: the event loop runs for a
// fixed while after the change (long enough for any work the change sends to the pool to come back and be drawn),
// and the meter notes the GUI thread's longest gap meanwhile (StallMeter) and when the last paint of the screen's
// content (the widgets the caller names: its period control and fading tiles animate on for a while and are left
// out) ended: the change has settled then, and the wall and GUI CPU time up to that moment are its totals. Knows
// nothing of how the screen does the change, so the same measure holds for any way of doing it.

#include "bench/app/StallMeter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace plovik::bench {

class SettleMeter final : public QObject {
public:
    struct Figures {
        double settledMs = 0;     // from the change to the end of the last paint
        double settledCpuMs = 0;  // the GUI thread's CPU meanwhile, the meter's own ticks included
        double longestStallMs = 0;
        double longestStallCpuMs = 0;
    };

    using Content = std::function<bool(const QWidget*)>;

    // Posts `change`, then runs the event loop for `window`.
    static Figures measure(const Content& content, const std::function<void()>& change,
                           std::chrono::milliseconds window = std::chrono::milliseconds(400)) {
        SettleMeter meter(content);
        return meter.run(change, window);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // The first event after a paint of the window marks the paint's end.
        if (m_afterPaint) {
            m_afterPaint = false;
            m_settledMs = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            m_settledCpuMs = StallMeter::threadCpuMs() - m_cpuAtStart;
        }
        if (event->type() == QEvent::Paint && object->isWidgetType() && m_content(static_cast<QWidget*>(object)))
            m_afterPaint = true;
        return false;
    }

private:
    explicit SettleMeter(Content content) : m_content(std::move(content)) {}

    Figures run(const std::function<void()>& change, std::chrono::milliseconds window) {
        QCoreApplication::instance()->installEventFilter(this);
        StallMeter stalls;
        m_clock.start();
        m_cpuAtStart = StallMeter::threadCpuMs();
        stalls.start();
        QMetaObject::invokeMethod(this, change, Qt::QueuedConnection);
        while (m_clock.elapsed() < window.count()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        stalls.stop();
        QCoreApplication::instance()->removeEventFilter(this);
        return {m_settledMs, m_settledCpuMs, stalls.longestMs(), stalls.longestCpuMs()};
    }

    Content m_content;
    QElapsedTimer m_clock;
    double m_cpuAtStart = 0;
    bool m_afterPaint = false;
    double m_settledMs = 0;
    double m_settledCpuMs = 0;
};

// Each iteration makes `there` and then `back` (measured too, as it readies the next iteration, but not reported):
// the iteration's time is the wall time until `there` settled, and the counters give its mean GUI CPU until then
// (settled_cpu_ms), the longest stall of all (longest_stall_ms, longest_stall_cpu_ms; the first switch to a period
// often holds it) and the median of the switches' longest stalls (median_stall_ms).
inline void measureSwitches(benchmark::State& state, const SettleMeter::Content& content,
                            const std::function<void()>& there, const std::function<void()>& back) {
    SettleMeter::measure(content, back);
    SettleMeter::Figures worst;
    double cpuMs = 0;
    std::vector<double> stalls;
    for (auto _ : state) {
        const SettleMeter::Figures figures = SettleMeter::measure(content, there);
        state.SetIterationTime(figures.settledMs / 1e3);
        stalls.push_back(figures.longestStallMs);
        cpuMs += figures.settledCpuMs;
        worst.longestStallMs = std::max(worst.longestStallMs, figures.longestStallMs);
        worst.longestStallCpuMs = std::max(worst.longestStallCpuMs, figures.longestStallCpuMs);
        SettleMeter::measure(content, back);
    }
    state.counters["settled_cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    state.counters["longest_stall_ms"] = worst.longestStallMs;
    state.counters["longest_stall_cpu_ms"] = worst.longestStallCpuMs;
    std::sort(stalls.begin(), stalls.end());
    if (!stalls.empty()) state.counters["median_stall_ms"] = stalls[stalls.size() / 2];
}

}  // namespace plovik::bench

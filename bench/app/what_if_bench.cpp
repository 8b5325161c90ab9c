// The What-if screen over a copy of a large store (PLOVIK_STORE, e.g. make_store's 1-million-reply store; the
// original is never opened for writing; without it a small generated corpus). "Now" stands just after the newest
// reply.
// - replay/N: one all-time replay of habit N (0 hand off at 150K, 1 fresh start after 60 min over 100K, 2 compact
//   at 200K) on this thread, as the work pool runs it.
// - replayOffGuiThread/N: the same replay asked of the screen at its default slider value, from the end of its wait
//   to the result on screen, with the GUI thread's longest gap between 1 ms timer ticks meanwhile in
//   `longest_stall_ms`.
// - sliderDrag: the screen shown at 1480 x 1000, painted and settled, and a slider dragged through 30 values 16 ms
//   apart, until the one replay it causes is on screen; `longest_stall_ms` as above, `replays` how many replays ran.
//
//   PLOVIK_STORE=/tmp/store1m.sqlite taskset -c 3 build/release/bench/what_if_bench

#include "app/models/Period.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/whatif/WhatIfRunner.h"
#include "app/screens/whatif/WhatIfView.h"
#include "app/widgets/KCard.h"
#include "bench/app/BenchMain.h"
#include "bench/app/StallMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace plovik;
using bench::StallMeter;

const WhatIf::HabitKind kKinds[] = {WhatIf::HabitKind::handOff, WhatIf::HabitKind::freshAfterBreak,
                                    WhatIf::HabitKind::compact};

void runUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void storeChoice(WhatIf::HabitKind kind) {
    Preferences& preferences = bench::sharedWindow().preferences();
    preferences.set(PreferenceKeys::whatIfHabit, PreferenceValue::text(WhatIf::title(kind)));
    preferences.set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("All time")));
}

void replay(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    const WhatIf::Choice choice{kKinds[state.range(0)]};
    const Habit habit = WhatIf::habitOf(choice);
    int64_t resets = 0;
    for (auto _ : state) {
        const WhatIfResult result = WhatIfRunner::defaultReplay(*w.insights().analysis(), habit, TimeWindow{});
        resets = result.resets;
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(WhatIf::title(choice.kind).toStdString());
    state.counters["resets"] = static_cast<double>(resets);
    size_t replies = 0;
    for (const ChatLog& chat : w.insights().analysis()->chats()) replies += chat.replies.size();
    state.counters["replies"] = static_cast<double>(replies);
}
BENCHMARK(replay)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void replayOffGuiThread(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    const WhatIf::HabitKind kind = kKinds[state.range(0)];
    storeChoice(kind);
    double longestStallMs = 0;
    double longestStallCpuMs = 0;
    for (auto _ : state) {
        WhatIfView view(w.environment());
        runUntil([&] { return view.runner().working(); });  // the wait is over
        StallMeter meter;
        const auto start = std::chrono::steady_clock::now();
        meter.start();
        runUntil([&] { return !view.runner().working(); });
        longestStallMs = std::max(longestStallMs, meter.longestMs());
        longestStallCpuMs = std::max(longestStallCpuMs, meter.longestCpuMs());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetLabel(WhatIf::title(kind).toStdString());
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_stall_cpu_ms"] = longestStallCpuMs;
}
BENCHMARK(replayOffGuiThread)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void sliderDrag(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    storeChoice(WhatIf::HabitKind::handOff);
    WhatIfView view(w.environment());
    view.resize(1480, 1000);
    view.show();
    runUntil([&] { return view.runner().result().has_value(); });
    // Showing the screen (its first paints, the relayout once the first results are in) is no part of the drag,
    // which starts on a settled screen.
    bool settled = false;
    QTimer::singleShot(500, [&settled] { settled = true; });
    runUntil([&] { return settled; });
    std::atomic<int> replays = 0;
    view.runner().setReplay([&replays](const Analysis& analysis, const Habit& habit, const TimeWindow& window) {
        ++replays;
        return WhatIfRunner::defaultReplay(analysis, habit, window);
    });
    double longestStallMs = 0;
    double longestStallCpuMs = 0;
    int round = 0;
    for (auto _ : state) {
        QSlider* slider = view.sliderCards().front()->slider();
        const int from = round++ % 2 == 0 ? 100 : 400;
        const int direction = from == 100 ? 10 : -10;
        StallMeter meter;
        const auto start = std::chrono::steady_clock::now();
        meter.start();
        int step = 0;
        QTimer mover;
        mover.setTimerType(Qt::PreciseTimer);
        mover.setInterval(16);
        QObject::connect(&mover, &QTimer::timeout, [&] {
            slider->setValue(from + direction * step);
            if (++step == 30) mover.stop();
        });
        mover.start();
        const int before = replays;
        runUntil([&] { return step == 30 && replays > before && !view.runner().working(); });
        longestStallMs = std::max(longestStallMs, meter.longestMs());
        longestStallCpuMs = std::max(longestStallCpuMs, meter.longestCpuMs());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_stall_cpu_ms"] = longestStallCpuMs;
    state.counters["replays"] = benchmark::Counter(replays, benchmark::Counter::kAvgIterations);
}
BENCHMARK(sliderDrag)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

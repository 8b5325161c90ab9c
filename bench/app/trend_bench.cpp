// The Trend screen over a copy of a large store (PLOVIK_STORE, e.g. make_store's 1-million-reply store; the original
// is never opened for writing; without it a small generated corpus), at 1500 x 1000, "now" just after the newest
// reply:
// - enterTrend: building the screen by weeks, as a switch to it does, up to its first painted frame; the all-time
//   break groups are worked out on the pool meanwhile and are not waited for;
// - switchToDays: from the grouping control's switch to the day bars and rows on screen, the day buckets worked out
//   on the pool meanwhile. The GUI thread's longest stall during the switch (a 1 ms precise timer notes the gaps
//   between its ticks) is in longest_stall_ms, and the CPU time the GUI thread spent in such a gap, whatever the
//   machine's load, in longest_stall_cpu_ms: they, not the whole time, are what the screen costs the window;
// - dayBuckets and gapGroups: the pool's part on its own (Analysis::buckets by day, Analysis::gapGroups), in CPU time
//   on one thread.
//
//   PLOVIK_STORE=/tmp/store1m.sqlite taskset -c 3-5 build/release/bench/trend_bench

#include "app/charts/ChartWidget.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/trend/Trend.h"
#include "app/screens/trend/TrendView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/PaintWatch.h"
#include "bench/app/StallMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using namespace plovik;
using Clock = std::chrono::steady_clock;
using Grouping = Analysis::Grouping;
using bench::PaintWatch;
using bench::StallMeter;

void runUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void enterTrend(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    Trend::storeGrouping(w.preferences(), Grouping::week);
    size_t weeks = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto view = std::make_unique<TrendView>(w.environment());
        view->resize(1500, 1000);
        PaintWatch watch(view->chart());
        view->show();
        runUntil([&] { return watch.painted(); });
        state.SetIterationTime(bench::secondsSince(start));
        weeks = view->shownBuckets() ? view->shownBuckets()->size() : 0;
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["weeks"] = static_cast<double>(weeks);
}
BENCHMARK(enterTrend)->UseManualTime()->Unit(benchmark::kMillisecond);

void switchToDays(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    double longestStallMs = 0;
    double longestStallCpuMs = 0;
    size_t days = 0;
    for (auto _ : state) {
        // A new screen each time, by weeks: a screen keeps the day buckets it has had worked out, and the switch
        // below stores the day grouping, which the next screen would otherwise start with.
        state.PauseTiming();
        Trend::storeGrouping(w.preferences(), Grouping::week);
        auto view = std::make_unique<TrendView>(w.environment());
        view->resize(1500, 1000);
        PaintWatch shown(view->chart());
        view->show();
        // The screen's first frame and the break groups it asks of the pool land before the switch, not inside it.
        runUntil([&] { return shown.painted(); });
        w.environment().context.waitForBackgroundWork();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        StallMeter meter;
        const auto start = Clock::now();
        meter.start();
        view->setGrouping(Grouping::day);
        PaintWatch watch(view->chart());
        runUntil([&] { return view->shownGrouping() == Grouping::day && watch.painted(); });
        meter.stop();
        longestStallMs = std::max(longestStallMs, meter.longestMs());
        longestStallCpuMs = std::max(longestStallCpuMs, meter.longestCpuMs());
        state.SetIterationTime(bench::secondsSince(start));

        state.PauseTiming();
        days = view->shownBuckets()->size();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.environment().context.waitForBackgroundWork();
        state.ResumeTiming();
    }
    Trend::storeGrouping(w.preferences(), Grouping::week);
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_stall_cpu_ms"] = longestStallCpuMs;
    state.counters["days"] = static_cast<double>(days);
}
BENCHMARK(switchToDays)->UseManualTime()->Unit(benchmark::kMillisecond);

void dayBuckets(benchmark::State& state) {
    const AnalysisSnapshot analysis = bench::sharedWindow().insights().analysis();
    for (auto _ : state) benchmark::DoNotOptimize(analysis->buckets(Grouping::day));
    state.counters["replies"] = static_cast<double>(analysis->summary().replies);
}
BENCHMARK(dayBuckets)->Unit(benchmark::kMillisecond);

void gapGroups(benchmark::State& state) {
    const AnalysisSnapshot analysis = bench::sharedWindow().insights().analysis();
    for (auto _ : state) benchmark::DoNotOptimize(analysis->gapGroups());
}
BENCHMARK(gapGroups)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

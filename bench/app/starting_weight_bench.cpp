// The Starting-weight screen over a copy of a large store (PLOVIK_STORE, e.g. make_store's 1-million-reply store; the
// original is never opened for writing; without it a small generated corpus):
// - numbers: the screen's task on the work pool, everything it shows of one analysis (month rows, headline, chart,
//   the by-project table, the newest starts and each listed project's instruction files over time);
// - showNumbers: building the screen and showing it at 1400 x 1000 until those numbers are drawn, the task included,
//   as a first visit to the screen after a rebuild does, with the GUI thread's longest stall meanwhile (StallMeter) in
//   longest_stall_ms, and the thread's own CPU time in it in longest_stall_cpu_ms.
//
//   PLOVIK_STORE=/tmp/copy.sqlite taskset -c 3 build/release/bench/starting_weight_bench

#include "app/screens/start/StartingWeight.h"
#include "app/screens/start/StartingWeightView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/StallMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

using namespace plovik;

void numbers(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    const std::shared_ptr<const Analysis> analysis = w.insights().analysis();
    StartingWeightScreen::Numbers last;
    for (auto _ : state) {
        last = StartingWeightScreen::numbers(analysis, QDate(2026, 8, 1));
        benchmark::DoNotOptimize(last.table.data());
    }
    state.counters["chats"] = static_cast<double>(analysis->chats().size());
    state.counters["month_rows"] = static_cast<double>(last.monthRows.size());
    state.counters["table_rows"] = static_cast<double>(last.table.size());
    state.counters["projects_with_starts"] = static_cast<double>(last.starts.size());
}
BENCHMARK(numbers)->Unit(benchmark::kMillisecond);

void showNumbers(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    double longestStallMs = 0;
    double longestStallCpuMs = 0;
    for (auto _ : state) {
        bench::StallMeter meter;
        meter.start();
        auto view = std::make_unique<StartingWeightView>(w.environment());
        view->resize(1400, 1000);
        view->show();
        while (!view->numbers()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        meter.stop();
        longestStallMs = std::max(longestStallMs, meter.longestMs());
        longestStallCpuMs = std::max(longestStallCpuMs, meter.longestCpuMs());
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_stall_cpu_ms"] = longestStallCpuMs;
}
BENCHMARK(showNumbers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

// The compare-plans sheet over a copy of a large store (PLOVIK_STORE, e.g. make_store's 1-million-reply store; the
// original is never opened for writing; without it a small generated corpus), with the numbers rebuilt at a "now" just
// after the newest reply and the stored plan Max 5× (its numbers worked out before the sheet opens): opening the sheet
// at its ideal size until its comparison is shown (built, laid out and painted), with the GUI thread's longest gap
// between 1 ms timer ticks from the sheet on screen (made, laid out and painted once with its spinner) to the
// comparison shown in `longest_stall_ms` (the spinner turns while the pool works and the cards come in) and the
// making of the sheet until its first paint in `longest_open_ms`; and the comparison alone, as the pool works it out.
//
//   PLOVIK_STORE=/tmp/copy.sqlite taskset -c 2-7 build/release/bench/compare_plans_bench

#include "app/screens/plans/ComparePlansView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/StallMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace plovik;

void openSheet(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    if (w.insights().plan() != Plan::max5) {
        // A new plan has the model work its numbers out again; a sheet opened meanwhile would compare twice.
        const int64_t version = w.insights().numbersVersion();
        w.insights().setPlan(Plan::max5);
        while (w.insights().numbersVersion() == version)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    double longestStallMs = 0;
    double longestStallCpuMs = 0;
    double longestOpenMs = 0;  // making and showing the sheet, before the first tick
    bool shown = true;
    for (auto _ : state) {
        bench::StallMeter meter;
        const auto start = std::chrono::steady_clock::now();
        auto view = std::make_unique<ComparePlansView>(w.environment());
        view->resize(ComparePlansView::kIdealWidth, ComparePlansView::kIdealHeight);
        view->show();
        QCoreApplication::processEvents();  // lays out and paints the sheet with its spinner
        longestOpenMs = std::max(
            longestOpenMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // From here the spinner turns until the comparison is shown.
        meter.start();
        while (view->loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();  // lays out and paints the cards
        meter.stop();
        longestStallMs = std::max(longestStallMs, meter.longestMs());
        longestStallCpuMs = std::max(longestStallCpuMs, meter.longestCpuMs());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        shown = shown && view->table() != nullptr;
        state.PauseTiming();
        view.reset();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (!shown) state.SkipWithError("the sheet showed no comparison");
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_stall_cpu_ms"] = longestStallCpuMs;
    state.counters["longest_open_ms"] = longestOpenMs;
}
BENCHMARK(openSheet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The comparison itself, worked out on the pool as the sheet asks for it.
void comparisonAlone(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto future = w.insights().comparePlans(Plan::max5);
        future.waitForFinished();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!future.result()) state.SkipWithError("no comparison");
    }
}
BENCHMARK(comparisonAlone)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

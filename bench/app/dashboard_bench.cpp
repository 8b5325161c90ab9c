// The Dashboard over the benchmarks' store (PLOVIK_STORE: make_store's 1-million-reply store, copied here before
// anything opens it; without it a small generated corpus) once the numbers are rebuilt, at the wide layout (1480
// pixels): building the screen, and switching its period from 7 days to All time. Each is timed without and with
// the first frame drawn (a grab of the whole screen). Then the switch as the user feels it (switchToAllTimeSettled):
// chosen from the event loop as a click is, and the loop run on until the screen has settled and painted, with the GUI
// thread's longest gap between two turns of its event loop (longest_stall_ms; longest_stall_cpu_ms is the GUI thread's
// own CPU in that gap, what the code costs the window on a loaded machine), the time until the last paint and the GUI
// thread's CPU until then (settled_cpu_ms). "Now" stands just after the newest reply, so 7 days hold the store's last
// week. Without PLOVIK_STORE, an 8 MiB generated corpus stands in.
//
//   PLOVIK_STORE=/tmp/store1m.sqlite taskset -c 3 build/release/bench/dashboard_bench

#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/dashboard/ChatMapPanel.h"
#include "app/screens/dashboard/DashboardView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/SettleMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using namespace plovik;
namespace fs = std::filesystem;

constexpr int kWidth = 1480;
constexpr int kHeight = 1100;

// Lays the screen out, its panels made or updated on the turn after the tiles, and, when asked, draws it once.
void settle(DashboardView& view, bool draw) {
    QCoreApplication::sendPostedEvents();  // the layouts' requests
    while (view.settling()) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    if (draw) benchmark::DoNotOptimize(view.grab());
}

void buildDashboard(benchmark::State& state) {
    bench::BenchWindow& shown = bench::sharedWindow();
    const bool draw = state.range(0) != 0;
    shown.preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("7 days")));
    for (auto _ : state) {
        auto view = std::make_unique<DashboardView>(shown.environment());
        view->resize(kWidth, kHeight);
        view->show();
        settle(*view, draw);
        if (!view->numbersLayout().wide || view->body() != DashboardState::Body::numbers)
            state.SkipWithError("the Dashboard did not show the wide numbers");
        state.PauseTiming();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["chats"] = static_cast<double>(shown.insights().chats()->size());
}
BENCHMARK(buildDashboard)->Arg(0)->Arg(1)->ArgName("draw")->Unit(benchmark::kMillisecond);

void switchPeriodToAllTime(benchmark::State& state) {
    bench::BenchWindow& shown = bench::sharedWindow();
    const bool draw = state.range(0) != 0;
    DashboardView view(shown.environment());
    view.resize(kWidth, kHeight);
    view.show();
    view.setPeriod(Period::week);
    settle(view, true);
    for (auto _ : state) {
        view.setPeriod(Period::all);
        settle(view, draw);
        state.PauseTiming();
        view.setPeriod(Period::week);
        settle(view, true);
        state.ResumeTiming();
    }
    const std::shared_ptr<const PeriodView> all = shown.insights().periodView(Period::all);
    state.counters["all_time_chats"] = static_cast<double>(all ? all->mainChats.size() : 0);
}
BENCHMARK(switchPeriodToAllTime)->Arg(0)->Arg(1)->ArgName("draw")->Unit(benchmark::kMillisecond);

void switchToAllTimeSettled(benchmark::State& state) {
    bench::BenchWindow& shown = bench::sharedWindow();
    DashboardView view(shown.environment());
    view.resize(kWidth, kHeight);
    view.show();
    // The chat map comes last, as it has the most to draw.
    const auto content = [&view](const QWidget* widget) {
        return view.chatMap() && (widget == view.chatMap() || view.chatMap()->isAncestorOf(widget));
    };
    bench::measureSwitches(
        state, content, [&view] { view.setPeriod(Period::all); }, [&view] { view.setPeriod(Period::week); });
}
BENCHMARK(switchToAllTimeSettled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

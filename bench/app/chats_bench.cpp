// The Chats screen over a copy of a large store (PLOVIK_STORE, e.g. make_store's 1-million-reply store; the original
// is never opened for writing), or the corpus at PLOVIK_CORPUS (make_corpus --files 5000 gives 5,000 main chats),
// or a small generated one; "now" just after the newest reply, 1400 x 1000:
// - enterChats: making the screen, as a switch to it does, up to the table's first painted frame with its rows;
// - resort/N: a header click on column N (0 chat, 1 project, 2 replies, 3 peak, 4 median, 5 $, 6 typed, 7 last
//   reply) until the re-sorted rows are painted. The click alternates the direction, so each iteration sorts afresh.
// The rows are listed on the work pool, so the time is how long the user waits for them; `longest_stall_ms` and
// `longest_stall_cpu_ms` (bench/app/StallMeter.h) are how long the GUI thread meanwhile stopped answering, the
// largest of all iterations. `main_chats` counts the rows.
//
//   PLOVIK_STORE=/tmp/store1m.sqlite taskset -c 3-5 build/release/bench/chats_bench

#include "app/screens/chats/ChatsSort.h"
#include "app/screens/chats/ChatsTableModel.h"
#include "app/screens/chats/ChatsView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/PaintWatch.h"
#include "bench/app/StallMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace plovik;
using bench::PaintWatch;
using bench::StallMeter;
using Clock = std::chrono::steady_clock;
using ChatsSort::SortKey;

// Notes the table's first paint after its rows were replaced: what is asked of the view from then on is on screen
// once wait() returns.
class RowsWatch {
public:
    explicit RowsWatch(ChatsView& view) : m_view(view), m_paint(view.table()->viewport()) {
        QObject::connect(view.model(), &QAbstractItemModel::modelReset, &m_paint, [this] { m_paint.reset(); });
    }
    void wait() {
        while (m_view.refreshing() || !m_paint.painted())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

private:
    ChatsView& m_view;
    PaintWatch m_paint;
};

std::unique_ptr<ChatsView> shownScreen() {
    auto view = std::make_unique<ChatsView>(bench::sharedWindow().environment());
    view->resize(1400, 1000);
    RowsWatch watch(*view);
    view->show();
    watch.wait();
    return view;
}

void stallCounters(benchmark::State& state, StallMeter& meter) {
    state.counters["longest_stall_ms"] = meter.longestMs();
    state.counters["longest_stall_cpu_ms"] = meter.longestCpuMs();
}

void enterChats(benchmark::State& state) {
    bench::sharedWindow();
    int rows = 0;
    StallMeter meter;
    for (auto _ : state) {
        const auto start = Clock::now();
        meter.start();
        std::unique_ptr<ChatsView> view = shownScreen();
        meter.stop();
        state.SetIterationTime(bench::secondsSince(start));
        rows = view->model()->rowCount();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["main_chats"] = rows;
    stallCounters(state, meter);
}
BENCHMARK(enterChats)->UseManualTime()->Unit(benchmark::kMillisecond);

void resort(benchmark::State& state) {
    const auto key = static_cast<SortKey>(state.range(0));
    const std::unique_ptr<ChatsView> view = shownScreen();
    StallMeter meter;
    for (auto _ : state) {
        RowsWatch watch(*view);
        const auto start = Clock::now();
        meter.start();
        view->chooseSort(key);
        watch.wait();
        meter.stop();
        state.SetIterationTime(bench::secondsSince(start));
    }
    state.SetLabel(ChatsSort::headerTitle(key, Plan::api).toStdString());
    state.counters["main_chats"] = view->model()->rowCount();
    stallCounters(state, meter);
}
BENCHMARK(resort)->DenseRange(0, 7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

// The Chats screen over a copy of a large store (PLOVIK_STORE, e.g. make_store's 1-million-reply store; the original
// is never opened for writing), or the corpus at PLOVIK_CORPUS (make_corpus --files 5000 gives 5,000 main chats),
// or a small generated one; "now" just after the newest reply, 1400 x 1000:
// - enterChats: making the screen, as a switch to it does, up to the table's first painted frame;
// - resort/N: a header click on column N (0 chat, 1 project, 2 replies, 3 peak, 4 median, 5 $, 6 typed, 7 last
//   reply) until the re-sorted rows are painted. All of it runs on the GUI thread, so the time is what the window
//   waits; the click alternates the direction, so each iteration sorts afresh.
// `main_chats` counts the rows.
//
//   PLOVIK_STORE=/tmp/store1m.sqlite taskset -c 3-5 build/release/bench/chats_bench

#include "app/screens/chats/ChatsSort.h"
#include "app/screens/chats/ChatsTableModel.h"
#include "app/screens/chats/ChatsView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/PaintWatch.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using namespace plovik;
using bench::PaintWatch;
using Clock = std::chrono::steady_clock;
using ChatsSort::SortKey;

std::unique_ptr<ChatsView> shownScreen() {
    auto view = std::make_unique<ChatsView>(bench::sharedWindow().environment());
    view->resize(1400, 1000);
    PaintWatch watch(view->table()->viewport());
    view->show();
    watch.waitForPaint();
    return view;
}

void enterChats(benchmark::State& state) {
    bench::sharedWindow();
    int rows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::unique_ptr<ChatsView> view = shownScreen();
        state.SetIterationTime(bench::secondsSince(start));
        rows = view->model()->rowCount();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["main_chats"] = rows;
}
BENCHMARK(enterChats)->UseManualTime()->Unit(benchmark::kMillisecond);

void resort(benchmark::State& state) {
    const auto key = static_cast<SortKey>(state.range(0));
    const std::unique_ptr<ChatsView> view = shownScreen();
    for (auto _ : state) {
        PaintWatch watch(view->table()->viewport());
        const auto start = Clock::now();
        view->chooseSort(key);
        watch.waitForPaint();
        state.SetIterationTime(bench::secondsSince(start));
    }
    state.SetLabel(ChatsSort::headerTitle(key, Plan::api).toStdString());
    state.counters["main_chats"] = view->model()->rowCount();
}
BENCHMARK(resort)->DenseRange(0, 7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

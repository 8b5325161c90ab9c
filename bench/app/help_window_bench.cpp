// The help window on the GUI thread, over the help the program ships:
// - openWindow: making the window's content at 1000 x 760 on the stored page and drawing its first frame, as the
//   first press of a help button does;
// - switchPage/W: with the window open W pixels wide (1400: pages in two columns), storing the next topic's id as a
//   help button does and drawing the new page; the pages are taken in turn.
//
//   taskset -c 3 build/release/bench/help_window_bench

#include "app/models/HelpTopic.h"
#include "app/platform/Clock.h"
#include "app/platform/CommandBus.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/help/HelpWindow.h"
#include "bench/app/BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

using namespace plovik;

// The preferences the window reads and writes, in a folder of their own.
struct Settings {
    QTemporaryDir folder;
    SystemClock clock;
    Preferences preferences{std::filesystem::path(folder.path().toStdString()) / "preferences.json", clock};
    CommandBus commands;

    void show(const QString& id) { preferences.set(PreferenceKeys::helpPage, PreferenceValue::text(id)); }
};

std::unique_ptr<HelpWindow> openWindow(Settings& settings, QSize size) {
    auto window = std::make_unique<HelpWindow>(settings.preferences, settings.commands, [] { return nullptr; });
    window->resize(size);
    window->show();
    QCoreApplication::processEvents();
    window->repaint();
    return window;
}

void openWindow(benchmark::State& state) {
    Settings settings;
    settings.show(QStringLiteral("dashboard"));
    for (auto _ : state) {
        std::unique_ptr<HelpWindow> window = openWindow(settings, QSize(1000, 760));
        state.PauseTiming();
        window.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(openWindow)->Unit(benchmark::kMillisecond);

void switchPage(benchmark::State& state) {
    Settings settings;
    const std::vector<HelpTopic>& topics = HelpTopic::all();
    std::size_t next = 0;
    settings.show(topics.front().id);
    const std::unique_ptr<HelpWindow> window = openWindow(settings, QSize(static_cast<int>(state.range(0)), 900));
    for (auto _ : state) {
        next = (next + 1) % topics.size();
        settings.show(topics[next].id);
        QCoreApplication::processEvents();
        window->repaint();
    }
    state.counters["topics"] = static_cast<double>(topics.size());
}
BENCHMARK(switchPage)->Arg(1000)->Arg(1400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

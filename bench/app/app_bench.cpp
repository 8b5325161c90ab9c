// The main window over the benchmarks' store (PLOVIK_STORE: a copy of make_store's 1-million-reply store, which is
// copied again here and never written; PLOVIK_CORPUS: that folder scanned into a new store; neither: a small
// generated corpus), offscreen, with every screen and sheet as the program shows them:
// - firstFrame: from making the window, whose library opens the store, to its first painted frame;
// - firstNumbers: from making the window, as a launch over a store that already holds the chats does, to the end of
//   the first paint of the Dashboard's tiles with numbers (the library opens the store, the insights load and
//   analyse the chats);
// - switchScreen/N: from the navigator's switch to screen N to the new screen's first painted frame, with the GUI
//   thread's own CPU time in it in gui_cpu_ms (what the switch costs the window on a loaded machine);
// - scanAndRebuild/N: with screen N shown (0 Dashboard, 3 Chats, 4 Start, 7 Sources: the screens that list rows
//   from the numbers or the library), a scan that finds one new chat file, then the rebuild the root view starts
//   after it, until the screen has the new numbers, with the GUI thread's longest stall meanwhile (a 1 ms precise
//   timer notes the gaps between its ticks, as in rebuild_stalls) in the counters longest_stall_ms and
//   longest_stall_cpu_ms (the GUI thread's own CPU time in its longest gap); first_stall_ms and first_stall_cpu_ms
//   are the same from the switch to screen N until it first shows the numbers. A stall counts the paint its new
//   numbers ask for, which runs in the same turn of the event loop.
//
//   cp /tmp/store1m.sqlite /tmp/copy.sqlite
//   PLOVIK_STORE=/tmp/copy.sqlite taskset -c 2-7 build/release/bench/app_bench

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/shell/MainWindow.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/shell/RootView.h"
#include "app/widgets/MetricTile.h"
#include "bench/app/BenchMain.h"
#include "bench/app/PaintWatch.h"
#include "bench/app/StallMeter.h"
#include "bench/corpus/CorpusWriter.h"
#include "bench/drivers/ProcessMemory.h"
#include "core/common/FreedMemory.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

using namespace plovik;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::PaintWatch;
using bench::StallMeter;

QString qs(const fs::path& path) {
    return QFile::decodeName(path.string().c_str());
}

// A home, config and data folder under a temporary root, the database in its place, and a folder of chat logs
// known to the store (with a bookmark, so that the library scans it) into which the scans' new files go.
class BenchHome {
public:
    BenchHome() {
        const fs::path base = m_root.path().toStdString();
        for (const char* folder : {"home/.claude", "config", "data", "logs/-home-bench-app"})
            fs::create_directories(base / folder);
        m_logs = base / "logs" / "-home-bench-app";
        const auto under = [&](const char* name) { return qs(base / name); };
        m_context = std::make_unique<AppContext>(
            AppFolders{under("home"), under("config"), under("data"), under("none")}, std::make_unique<SystemClock>());
        const fs::path database = LibraryModel::databasePath(m_context->folders()).toStdString();
        fillDatabase(database, base);
        auto store = Store::init(database);
        const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(qs(base / "logs"));
        store->addSource((base / "logs").string(), Blob(bookmark->begin(), bookmark->end()), false);

        Preferences& preferences = m_context->preferences();
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        preferences.set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
        // The summary file is written as it would be for a user who chose a .claude folder.
        FolderAccess::saveBookmark(preferences, under("home/.claude"), PreferenceKeys::claudeFolderBookmark);
    }

    AppContext& context() { return *m_context; }

    // A new chat file of about 200 kB in the scanned folder.
    void addChatFile() {
        ++m_files;
        std::ofstream(m_logs / ("bench-" + std::to_string(m_files) + ".jsonl"), std::ios::binary)
            << corpus::sampleChat(static_cast<uint64_t>(m_files), 200'000);
    }

private:
    static void fillDatabase(const fs::path& database, const fs::path& base) {
        if (const char* given = std::getenv("PLOVIK_STORE"); given && *given) {
            fs::copy_file(given, database);
            return;
        }
        fs::path corpus;
        if (const char* given = std::getenv("PLOVIK_CORPUS"); given && *given) {
            corpus = given;
        } else {
            corpus = base / "corpus";
            corpus::writeCorpus({corpus, int64_t{8} << 20, 40, 1});
        }
        auto store = Store::init(database);
        store->addSource(corpus.string(), std::nullopt, true);
        Scanner(store, ParseOptions::scanner(), 4)
            .scan([](const Store::Source& s) { return fs::path(s.path); }, nullptr);
    }

    QTemporaryDir m_root;
    fs::path m_logs;
    std::unique_ptr<AppContext> m_context;
    int m_files = 0;
};

BenchHome& home() {
    static BenchHome made;
    return made;
}

std::unique_ptr<MainWindow>& sharedWindowSlot() {
    static std::unique_ptr<MainWindow> window;
    return window;
}

bool rebuilt(const MainWindow& window) {
    return !window.library().scanning() && !window.library().refreshing() && !window.insights().building() &&
           window.insights().builtVersion() == window.library().dataVersion();
}

// The shown screen holds no listing still being worked out for it, the Start screen the numbers of the current
// analysis and the Dashboard all its panels.
bool settled(MainWindow& window) {
    if (const auto* dashboard = qobject_cast<const DashboardView*>(window.root().screen()))
        return dashboard->dollarTrend() && !dashboard->settling();
    if (const auto* start = qobject_cast<const StartingWeightView*>(window.root().screen()))
        return start->numbers() && start->numbers()->analysis == window.insights().analysis();
    const auto* chats = qobject_cast<const ChatsView*>(window.root().screen());
    return !chats || !chats->refreshing();
}

// Turns of the event loop until `done`. Without an exec() loop Qt holds back deferred deletions, so they are sent
// here as the app's loop would: a screen replaced by a switch goes, rather than taking each scan's news while hidden.
void runUntil(const std::function<bool()>& done) {
    while (!done()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The window the switches and the scans work in, made on first use with its first rebuild done.
MainWindow& sharedWindow() {
    std::unique_ptr<MainWindow>& window = sharedWindowSlot();
    if (!window) {
        window = std::make_unique<MainWindow>(home().context());
        window->resize(MainWindow::kDefaultSize);
        window->show();
        QTimer ticking;  // so that the loop wakes while the pool works
        ticking.start(5);
        runUntil([&] { return rebuilt(*window); });
    }
    return *window;
}

void firstFrame(benchmark::State& state) {
    AppContext& context = home().context();
    for (auto _ : state) {
        const auto start = Clock::now();
        auto window = std::make_unique<MainWindow>(context);
        window->resize(MainWindow::kDefaultSize);
        {
            PaintWatch watch(&window->root());
            window->show();
            watch.waitForPaint();
        }
        state.SetIterationTime(bench::secondsSince(start));
        // The rebuild that the window started ends before the next one starts.
        window.reset();
        context.waitForBackgroundWork();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::sendPostedEvents();
    }
}
BENCHMARK(firstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Notes the first paint of a metric tile of `window` (the Dashboard's figures, drawn a turn after the screen is laid
// out with them) that begins once the window's insights have numbers.
class NumbersPaintWatch final : public QObject {
public:
    explicit NumbersPaintWatch(const MainWindow& window) : m_window(window) { qApp->installEventFilter(this); }
    ~NumbersPaintWatch() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_painted && event->type() == QEvent::Paint && qobject_cast<const MetricTile*>(watched) &&
            static_cast<QWidget*>(watched)->window() == &m_window && m_window.insights().hasNumbers()) {
            m_painted = true;
        }
        return false;
    }

private:
    const MainWindow& m_window;
    bool m_painted = false;
};

// Stops `meter` once the events posted in the turn that settled the screen are handled: the layouts and the paint
// that its new numbers asked for run in that same turn, before the loop's timers.
void endTurn(StallMeter& meter) {
    QApplication::sendPostedEvents();
    meter.stop();
}

// Counters: store_open_ms, when the library had its store (opened and brought up to date on the pool),
// first_frame_ms, the window's first paint, the process's resident memory when the numbers were drawn
// (resident_mib) and its peak since the window was made (peak_mib), and the GUI thread's longest stall from the
// first frame until the Dashboard has shown all of its first numbers (shown_stall_ms, and its own CPU time in
// shown_stall_cpu_ms: what the window system sees of the numbers landing on a window just shown); the first
// repetition's are a launch's.
void firstNumbers(benchmark::State& state) {
    AppContext& context = home().context();
    for (auto _ : state) {
        bench::resetPeak();
        const auto start = Clock::now();
        auto window = std::make_unique<MainWindow>(context);
        window->resize(MainWindow::kDefaultSize);
        double storeOpen = 0;
        double numbersDrawn = 0;
        StallMeter shown;
        {
            NumbersPaintWatch watch(*window);
            PaintWatch frame(&window->root());
            window->show();
            QTimer ticking;  // so that the loop wakes while the pools work
            ticking.start(1);
            // The paint that was seen starting has ended when the events it came with have been handled.
            runUntil([&] {
                if (storeOpen == 0 && window->library().hasStore()) storeOpen = bench::secondsSince(start);
                if (frame.painted() && state.counters.find("first_frame_ms") == state.counters.end()) {
                    state.counters["first_frame_ms"] = bench::secondsSince(start) * 1e3;
                    shown.start();
                }
                return watch.painted();
            });
            numbersDrawn = bench::secondsSince(start);
            runUntil([&] { return settled(*window); });
            endTurn(shown);
        }
        state.SetIterationTime(numbersDrawn);
        state.counters["store_open_ms"] = storeOpen * 1e3;
        state.counters["resident_mib"] = bench::statusMiB("VmRSS");
        state.counters["peak_mib"] = bench::statusMiB("VmHWM");
        state.counters["shown_stall_ms"] = shown.longestMs();
        state.counters["shown_stall_cpu_ms"] = shown.longestCpuMs();
        window.reset();
        context.waitForBackgroundWork();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::sendPostedEvents();
    }
}
BENCHMARK(firstNumbers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void switchScreen(benchmark::State& state) {
    const auto target = static_cast<Screen>(state.range(0));
    MainWindow& window = sharedWindow();
    Navigator& navigator = window.navigator();
    const Screen away = target == Screen::sources ? Screen::findings : Screen::sources;
    const auto switchTo = [&](Screen screen) {
        navigator.setScreen(screen);
        PaintWatch watch(window.root().screen());
        watch.waitForPaint();
    };
    double guiCpuMs = 0;
    for (auto _ : state) {
        switchTo(away);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto start = Clock::now();
        const double cpuAtStart = StallMeter::threadCpuMs();
        switchTo(target);
        state.SetIterationTime(bench::secondsSince(start));
        guiCpuMs += StallMeter::threadCpuMs() - cpuAtStart;
    }
    state.counters["gui_cpu_ms"] = benchmark::Counter(guiCpuMs, benchmark::Counter::kAvgIterations);
    // A switch to the Dashboard or the Trend also reloads the nudge state: let it land outside the next one.
    home().context().waitForBackgroundWork();
    QApplication::sendPostedEvents();
    state.SetLabel(title(target).toStdString());
}
BENCHMARK(switchScreen)->DenseRange(0, 7)->UseManualTime()->Unit(benchmark::kMillisecond);

void scanAndRebuild(benchmark::State& state) {
    const auto shown = static_cast<Screen>(state.range(0));
    MainWindow& window = sharedWindow();
    window.navigator().setScreen(shown);
    StallMeter first;
    first.start();
    runUntil([&] { return rebuilt(window) && settled(window); });
    endTurn(first);
    double longestStallMs = 0;
    double longestStallCpuMs = 0;
    for (auto _ : state) {
        home().addChatFile();
        StallMeter meter;
        const int64_t before = window.library().dataVersion();
        const auto start = Clock::now();
        meter.start();
        window.library().scan();
        runUntil([&] { return window.library().dataVersion() != before && rebuilt(window) && settled(window); });
        endTurn(meter);
        longestStallMs = std::max(longestStallMs, meter.longestMs());
        longestStallCpuMs = std::max(longestStallCpuMs, meter.longestCpuMs());
        state.SetIterationTime(bench::secondsSince(start));
        if (window.library().lastReport() && window.library().lastReport()->filesParsed == 0)
            state.SkipWithError("the scan found no new file");
    }
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_stall_cpu_ms"] = longestStallCpuMs;
    state.counters["first_stall_ms"] = first.longestMs();
    state.counters["first_stall_cpu_ms"] = first.longestCpuMs();
    state.SetLabel(title(shown).toStdString());
}
BENCHMARK(scanAndRebuild)
    ->ArgName("screen")
    ->Arg(static_cast<int>(Screen::dashboard))
    ->Arg(static_cast<int>(Screen::chats))
    ->Arg(static_cast<int>(Screen::startingWeight))
    ->Arg(static_cast<int>(Screen::sources))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemory();  // as the app does: its launch is what firstNumbers times
    return bench::runBenchmarks(argc, argv, [] {
        sharedWindowSlot().reset();
        home().context().waitForBackgroundWork();
    });
}

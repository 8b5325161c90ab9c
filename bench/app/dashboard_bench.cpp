// The Dashboard over the benchmarks' store (PLOVIK_STORE: make_store's 1-million-reply store, copied here before
// anything opens it; without it a small generated corpus) once the numbers are rebuilt, at the wide layout (1480
// pixels): building the screen, and switching its period from 7 days to All time. Each is timed without and with
// the first frame drawn (a grab of the whole screen). "Now" stands just after the newest reply, so 7 days hold the
// store's last week. Without PLOVIK_STORE, an 8 MiB generated corpus stands in.
//
//   PLOVIK_STORE=/tmp/store1m.sqlite taskset -c 3 build/release/bench/dashboard_bench

#include "app/dashboard/DashboardView.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/models/PreferenceKeys.h"
#include "app/models/Preferences.h"
#include "app/shell/AppContext.h"
#include "app/shell/Clock.h"
#include "app/shell/ScreenEnvironment.h"
#include "app/widgets/Fonts.h"
#include "app/widgets/Palette.h"
#include "bench/corpus/CorpusWriter.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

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

// The system clock's timers with a "now" held at a chosen instant.
class BenchClock final : public Clock {
public:
    Instant now() const override { return m_now ? *m_now : m_system.now(); }
    TimerId singleShot(std::chrono::milliseconds delay, QObject* context, Action action) override {
        return m_system.singleShot(delay, context, std::move(action));
    }
    TimerId repeating(std::chrono::milliseconds interval, QObject* context, Action action) override {
        return m_system.repeating(interval, context, std::move(action));
    }
    void cancel(TimerId timer) override { m_system.cancel(timer); }
    void hold(Instant at) { m_now = at; }

private:
    SystemClock m_system;
    std::optional<Instant> m_now;
};

// A main window's models over a copy of the store, with the numbers rebuilt at "now" after the last reply.
class Window {
public:
    Window() {
        const QString root = m_root.path();
        for (const char* folder : {"home", "config", "data"}) QDir(root).mkpath(QString::fromUtf8(folder));
        const auto under = [&](const char* name) -> QString {
            return root + QLatin1Char('/') + QString::fromUtf8(name);
        };
        const fs::path database = fs::path(under("data").toStdString()) / "plovik.sqlite";
        if (const char* original = std::getenv("PLOVIK_STORE")) {
            fs::copy_file(original, database);
        } else {
            // A small generated corpus, scanned here, so that the benchmark runs anywhere.
            const fs::path projects = fs::path(root.toStdString()) / "projects";
            corpus::writeCorpus({projects, 8 << 20, 64, 1});
            const std::shared_ptr<Store> store = Store::init(database);
            store->addSource(projects.string(), std::nullopt, true);
            Scanner(store, ParseOptions::scanner(), 4)
                .scan([](const Store::Source& source) { return fs::path(source.path); }, nullptr);
        }
        auto clock = std::make_unique<BenchClock>();
        m_clock = clock.get();
        m_context = std::make_unique<AppContext>(
            AppFolders{under("home"), under("config"), under("data"), under("none")}, std::move(clock));
        m_context->preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        m_navigator = std::make_unique<Navigator>(m_context->preferences());
        m_library = std::make_unique<LibraryModel>(*m_context);
        m_insights = std::make_unique<InsightsModel>(*m_context);
        m_environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{*m_context, *m_navigator, *m_library, *m_insights});
        rebuild();
        if (const auto span = m_insights->analysis()->span()) m_clock->hold(Instant{span->second.micros + 1});
        rebuild();
        while (m_library->refreshing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    ~Window() {
        m_environment.reset();
        m_insights.reset();
        m_library.reset();
        m_context->waitForBackgroundWork();
    }

    ScreenEnvironment& environment() { return *m_environment; }
    InsightsModel& insights() { return *m_insights; }
    Preferences& preferences() { return m_context->preferences(); }

private:
    void rebuild() {
        bool done = false;
        m_insights->rebuild(m_library->store(), m_library->dataVersion(), [&done] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (m_insights->error()) throw std::runtime_error(m_insights->error()->toStdString());
    }

    QTemporaryDir m_root;
    BenchClock* m_clock = nullptr;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    std::unique_ptr<ScreenEnvironment> m_environment;
};

Window& window() {
    static Window made;
    return made;
}

// Lays the screen out and, when asked, draws it once.
void settle(DashboardView& view, bool draw) {
    QCoreApplication::sendPostedEvents();  // the layouts' requests
    if (draw) benchmark::DoNotOptimize(view.grab());
}

void buildDashboard(benchmark::State& state) {
    Window& shown = window();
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
    Window& shown = window();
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

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Fonts::loadAll();
    Palette::applyToApplication();
    QApplication::setFont(Fonts::ui(13));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

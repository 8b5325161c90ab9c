// The Findings screen over a copy of a large store (PLOVIK_STORE, e.g. make_store's 1-million-reply store; the
// original is never opened for writing): building the screen once the insights model has rebuilt its numbers, as a
// switch to the screen does, and switching its period from 7 days to All time. Each includes showing the screen at
// 1480 x 1000 and the event-loop turns that lay it out and paint it. "Now" stands just after the newest reply, so
// every period holds findings. Also: listing all of the largest finding's evidence rows at All time.
//
//   PLOVIK_STORE=/tmp/store1m.sqlite taskset -c 3 build/release/bench/findings_view_bench

#include "app/dashboard/FindingPanel.h"
#include "app/dashboard/FindingsView.h"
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

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using namespace plovik;
namespace fs = std::filesystem;

// The system clock's timers with a "now" that can be held at a chosen instant.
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

// One main window's models over the copied store, with numbers rebuilt at "now" just after the newest reply.
struct Window {
    QTemporaryDir root;
    std::unique_ptr<AppContext> context;
    BenchClock* clock = nullptr;
    std::unique_ptr<Navigator> navigator;
    std::unique_ptr<LibraryModel> library;
    std::unique_ptr<InsightsModel> insights;
    std::unique_ptr<ScreenEnvironment> environment;

    explicit Window(const fs::path& original) {
        const QString rootPath = root.path();
        for (const char* folder : {"home", "config", "data"}) QDir(rootPath).mkpath(QString::fromUtf8(folder));
        fs::copy_file(original, fs::path(rootPath.toStdString()) / "data" / "plovik.sqlite");
        auto owned = std::make_unique<BenchClock>();
        clock = owned.get();
        const auto under = [&](const char* name) -> QString {
            return rootPath + QLatin1Char('/') + QString::fromUtf8(name);
        };
        context = std::make_unique<AppContext>(AppFolders{under("home"), under("config"), under("data"), under("none")},
                                               std::move(owned));
        context->preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        navigator = std::make_unique<Navigator>(context->preferences());
        library = std::make_unique<LibraryModel>(*context);
        insights = std::make_unique<InsightsModel>(*context);
        environment = std::make_unique<ScreenEnvironment>(ScreenEnvironment{*context, *navigator, *library, *insights});
        rebuild();  // learns where the replies end
        clock->hold(Instant{insights->analysis()->span()->second.micros + 1});
        rebuild();
    }

    void rebuild() {
        QEventLoop loop;
        bool done = false;
        insights->rebuild(library->store(), 1, [&] {
            done = true;
            loop.quit();
        });
        if (!done) loop.exec();
        if (insights->error() || !insights->analysis()) {
            std::fprintf(stderr, "findings_view_bench: the rebuild failed\n");
            std::exit(1);
        }
    }
};

// Made by the first benchmark that needs it, gone before the application object.
std::unique_ptr<Window> g_window;

Window& window() {
    if (!g_window) {
        const char* store = std::getenv("PLOVIK_STORE");
        if (!store || !fs::exists(store)) {
            std::fprintf(stderr, "findings_view_bench: set PLOVIK_STORE to a store made by make_store\n");
            std::exit(2);
        }
        g_window = std::make_unique<Window>(store);
    }
    return *g_window;
}

void showSettled(FindingsView& view) {
    view.resize(1480, 1000);
    view.show();
    QCoreApplication::processEvents();
}

size_t evidenceRows(const FindingsView& view) {
    size_t rows = 0;
    for (const FindingPanel* panel : view.panels())
        if (const EvidenceList* list = panel->evidenceList()) rows += static_cast<size_t>(list->count());
    return rows;
}

void buildFindingsView(benchmark::State& state) {
    Window& w = window();
    w.context->preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("7 days")));
    size_t panels = 0, rows = 0;
    for (auto _ : state) {
        auto view = std::make_unique<FindingsView>(*w.environment);
        showSettled(*view);
        state.PauseTiming();
        panels = view->panels().size();
        rows = evidenceRows(*view);
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["panels"] = static_cast<double>(panels);
    state.counters["evidence_rows"] = static_cast<double>(rows);
    state.counters["chats"] = static_cast<double>(w.insights->analysis()->chats().size());
}
BENCHMARK(buildFindingsView)->Unit(benchmark::kMillisecond);

void switchPeriodToAllTime(benchmark::State& state) {
    Window& w = window();
    w.context->preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("7 days")));
    FindingsView view(*w.environment);
    showSettled(view);
    for (auto _ : state) {
        view.choosePeriod(Period::all);
        QCoreApplication::processEvents();
        state.PauseTiming();
        view.choosePeriod(Period::week);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    view.choosePeriod(Period::all);
    state.counters["panels"] = static_cast<double>(view.panels().size());
    state.counters["evidence_rows"] = static_cast<double>(evidenceRows(view));
}
BENCHMARK(switchPeriodToAllTime)->Unit(benchmark::kMillisecond);

// At All time, listing every evidence row of the finding that holds the most, and back to five (not timed).
void showAllEvidence(benchmark::State& state) {
    Window& w = window();
    w.context->preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("All time")));
    FindingsView view(*w.environment);
    showSettled(view);
    FindingPanel* most = nullptr;
    for (FindingPanel* panel : view.panels())
        if (panel->showButton() && (!most || panel->evidenceList()->count() > most->evidenceList()->count()))
            most = panel;
    if (!most) {
        state.SkipWithError("no finding has more rows than are listed at first");
        return;
    }
    for (auto _ : state) {
        most->showButton()->click();
        QCoreApplication::processEvents();
        state.PauseTiming();
        most->showButton()->click();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["evidence_rows"] = static_cast<double>(most->evidenceList()->count());
}
BENCHMARK(showAllEvidence)->Unit(benchmark::kMillisecond);

// The same switch with every finding cut to the five evidence rows a panel lists at first: what the screen itself
// costs, apart from the panels' hidden rows. The model's findings are put back afterwards.
void switchPeriodToAllTimeFiveRowsEach(benchmark::State& state) {
    Window& w = window();
    const FindingsSnapshot full = w.insights->findings();
    FindingsByPeriod cut = *full;
    for (auto& [period, findings] : cut)
        for (Finding& finding : findings)
            if (finding.evidence.size() > size_t{FindingPanel::kFirstRows})
                finding.evidence.resize(FindingPanel::kFirstRows);
    const auto applyFindings = [&w](FindingsSnapshot findings) {
        DerivedNumbers derived;
        derived.planMoney = w.insights->planMoney();
        derived.chatRates = w.insights->chatRates();
        derived.findings = std::move(findings);
        w.insights->applyDerived(std::move(derived));
    };
    applyFindings(std::make_shared<const FindingsByPeriod>(std::move(cut)));
    w.context->preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("7 days")));
    {
        FindingsView view(*w.environment);
        showSettled(view);
        for (auto _ : state) {
            view.choosePeriod(Period::all);
            QCoreApplication::processEvents();
            state.PauseTiming();
            view.choosePeriod(Period::week);
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    applyFindings(full);
}
BENCHMARK(switchPeriodToAllTimeFiveRowsEach)->Unit(benchmark::kMillisecond);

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
    g_window.reset();
    return 0;
}

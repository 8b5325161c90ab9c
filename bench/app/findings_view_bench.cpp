// The Findings screen over a copy of a large store (PLOVIK_STORE, e.g. make_store's 1-million-reply store; the
// original is never opened for writing; without it a small generated corpus): building the screen once the insights
// model has rebuilt its numbers, as a switch to the screen does, and switching its period from 7 days to All time. Each
// includes showing the screen at 1480 x 1000 and the event-loop turns that lay it out and paint it. "Now" stands just
// after the newest reply, so every period holds findings. The switch is also measured as the user feels it
// (switchToAllTimeSettled): chosen from the event loop, which then runs on until the screen has settled and painted,
// with the GUI thread's longest gap between two turns of its loop (longest_stall_ms, and its own CPU in that gap,
// longest_stall_cpu_ms), the time until the last paint and the GUI thread's CPU until then (settled_cpu_ms). Also:
// listing all of the largest finding's evidence rows at All time.
//
//   PLOVIK_STORE=/tmp/store1m.sqlite taskset -c 3 build/release/bench/findings_view_bench

#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/findings/FindingPanel.h"
#include "app/screens/findings/FindingsView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/SettleMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

using namespace plovik;
namespace fs = std::filesystem;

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
    bench::BenchWindow& w = bench::sharedWindow();
    w.preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("7 days")));
    size_t panels = 0, rows = 0;
    for (auto _ : state) {
        auto view = std::make_unique<FindingsView>(w.environment());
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
    state.counters["chats"] = static_cast<double>(w.insights().analysis()->chats().size());
}
BENCHMARK(buildFindingsView)->Unit(benchmark::kMillisecond);

void switchPeriodToAllTime(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    w.preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("7 days")));
    FindingsView view(w.environment());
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

void switchToAllTimeSettled(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    w.preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("7 days")));
    FindingsView view(w.environment());
    showSettled(view);
    const auto content = [](const QWidget* widget) {
        for (; widget; widget = widget->parentWidget())
            if (qobject_cast<const FindingPanel*>(widget)) return true;
        return false;
    };
    bench::measureSwitches(
        state, content, [&view] { view.choosePeriod(Period::all); }, [&view] { view.choosePeriod(Period::week); });
}
BENCHMARK(switchToAllTimeSettled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// At All time, listing every evidence row of the finding that holds the most, and back to five (not timed).
void showAllEvidence(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    w.preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("All time")));
    FindingsView view(w.environment());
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
    bench::BenchWindow& w = bench::sharedWindow();
    const FindingsSnapshot full = w.insights().findings();
    FindingsByPeriod cut = *full;
    for (auto& [period, findings] : cut)
        for (Finding& finding : findings)
            if (finding.evidence.size() > size_t{FindingPanel::kFirstRows})
                finding.evidence.resize(FindingPanel::kFirstRows);
    const auto applyFindings = [&w](FindingsSnapshot findings) {
        DerivedNumbers derived;
        derived.planMoney = w.insights().planMoney();
        derived.chatRates = w.insights().sharedChatRates();
        derived.findings = std::move(findings);
        w.insights().applyDerived(std::move(derived));
    };
    applyFindings(std::make_shared<const FindingsByPeriod>(std::move(cut)));
    w.preferences().set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QStringLiteral("7 days")));
    {
        FindingsView view(w.environment());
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
    return plovik::bench::runBenchmarks(argc, argv);
}

// The Trend screen with many stored markers, over the benchmark window's store (PLOVIK_STORE, PLOVIK_CORPUS or a
// small generated corpus), at 1500 x 1000:
// - openWithMarkers/N: N markers stored under "trendMarkers" (dates spread over the replies' span), then, as a
//   launch onto Trend does, a new insights model is made (it reads the markers), given the window's numbers, and the
//   screen is built and shown, until the model holds the markers and the chart has been painted with them. The time
//   is the time to usable; the GUI thread's longest gap between 1 ms timer ticks meanwhile is in longest_stall_ms
//   (target <= 50 ms), the GUI thread's own CPU time in that gap in longest_stall_cpu_ms. N = 0 is the screen
//   without markers, for comparison; the first run also pays for the first Trend screen of the process;
// - readStoredMarkers/N: reading N stored markers (decodeMarkers), the work pool's part, in CPU time on one thread;
// - chartWithMarkers/N: what each redraw of the chart does with N markers on the GUI thread: the chart's description
//   by weeks with the markers and the automatic one (Trend::spec).
// - removeOne/N, addOne/N: one change of the markers with N stored, until the preferences hold the new list, with the
//   GUI thread's longest stall meanwhile;
// - changeSetting/N: the GUI thread's time in changing one setting (the Dashboard's period) with N markers stored.
// - quitAfterChange/N, quitWhileReading/N: with N stored, a marker added (and the first removed), then at once what
//   the program does once its event loop has ended (the screen and the model go, the background work is waited for,
//   the preferences file written), until the file holds the changed list: once the stored markers are in, and
//   while they are still being read (the marker only added).
//
//   taskset -c 2-7 build/release/bench/trend_markers_bench

#include "app/charts/ChartWidget.h"
#include "app/models/InsightsModel.h"
#include "app/models/Marker.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/trend/Trend.h"
#include "app/screens/trend/TrendView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/PaintWatch.h"
#include "bench/app/StallMeter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace plovik;
using Clock = std::chrono::steady_clock;
using bench::PaintWatch;
using bench::StallMeter;

// Runs the event loop until `done`; false when five minutes pass first.
bool runUntil(const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::minutes(5);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// A new insights model, which reads the stored markers, with the benchmark window's numbers and plan money.
std::unique_ptr<InsightsModel> modelWithNumbers(bench::BenchWindow& w) {
    const InsightsModel& numbers = w.insights();
    auto model = std::make_unique<InsightsModel>(w.environment().context);
    model->applyRebuilt(RebuiltNumbers{numbers.analysis(),
                                       numbers.chats(),
                                       numbers.weeks(),
                                       {numbers.planMoney(), numbers.sharedChatRates(), numbers.findings(), {}},
                                       numbers.limitHits()},
                        numbers.builtVersion());
    return model;
}

// `count` markers spread evenly over the replies' span, as a user who marks often might have.
QByteArray storedMarkers(const Analysis& analysis, size_t count) {
    const auto span = analysis.span();
    const int64_t from = span ? span->first.micros : 0;
    const int64_t to = span ? span->second.micros : 0;
    std::vector<Marker> markers;
    markers.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int64_t at = from + static_cast<int64_t>(static_cast<double>(to - from) * static_cast<double>(i) /
                                                       static_cast<double>(std::max<size_t>(1, count)));
        markers.push_back(Marker::make(dateOf(Instant{at}), QStringLiteral("Habit change %1").arg(i)));
    }
    const std::string json = encodeMarkers(markers).value();
    return QByteArray(json.data(), static_cast<qsizetype>(json.size()));
}

// Stores the benchmark's argument's number of markers over the window's replies; gives that number.
size_t storeMarkers(bench::BenchWindow& w, const benchmark::State& state) {
    const size_t count = static_cast<size_t>(state.range(0));
    w.preferences().set(PreferenceKeys::trendMarkers,
                        PreferenceValue::data(storedMarkers(*w.insights().analysis(), count)));
    return count;
}

void openWithMarkers(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    ScreenEnvironment& shared = w.environment();
    const size_t count = storeMarkers(w, state);
    Trend::storeGrouping(w.preferences(), Analysis::Grouping::week);

    double longestStallMs = 0;
    double longestStallCpuMs = 0;
    size_t chips = 0;
    size_t rules = 0;
    for (auto _ : state) {
        StallMeter meter;
        const auto start = Clock::now();
        meter.start();
        std::unique_ptr<InsightsModel> model = modelWithNumbers(w);
        ScreenEnvironment environment{shared.context, shared.navigator, shared.library, *model};
        auto view = std::make_unique<TrendView>(environment);
        view->resize(1500, 1000);
        PaintWatch watch(view->chart());
        QObject::connect(model.get(), &InsightsModel::markersChanged, &watch, [&watch] { watch.reset(); });
        view->show();
        if (!runUntil([&] { return model->markers().size() == count && watch.painted(); })) {
            state.SkipWithError("the screen was not usable within five minutes");
            break;
        }
        meter.stop();
        state.SetIterationTime(bench::secondsSince(start));
        longestStallMs = std::max(longestStallMs, meter.longestMs());
        longestStallCpuMs = std::max(longestStallCpuMs, meter.longestCpuMs());

        state.PauseTiming();
        chips = view->chips().size();
        rules = 0;
        for (const charts::Mark& mark : view->chart()->spec().marks)
            rules += std::holds_alternative<charts::RuleMark>(mark);
        view.reset();
        model.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        shared.context.waitForBackgroundWork();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    w.preferences().remove(PreferenceKeys::trendMarkers);
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_stall_cpu_ms"] = longestStallCpuMs;
    state.counters["chips"] = static_cast<double>(chips);
    state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(openWithMarkers)
    ->Arg(0)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One change of the markers with N stored, as a chip's cross (removeOne) or the add sheet (addOne) makes: from the
// change until the preferences hold the new list (manual time), with the GUI thread's longest gap between 1 ms timer
// ticks meanwhile in longest_stall_ms (target <= 50 ms) and its own CPU time in that gap in longest_stall_cpu_ms.
// The change announces itself (the screen's chips and chart are made again) and saves the list (its text, and the
// preferences file's text on the writer's thread).
void changeOne(benchmark::State& state, const std::function<void(InsightsModel&)>& change) {
    bench::BenchWindow& w = bench::sharedWindow();
    ScreenEnvironment& shared = w.environment();
    const size_t count = storeMarkers(w, state);
    std::unique_ptr<InsightsModel> model = modelWithNumbers(w);
    ScreenEnvironment environment{shared.context, shared.navigator, shared.library, *model};
    auto view = std::make_unique<TrendView>(environment);
    view->resize(1500, 1000);
    view->show();
    runUntil([&] { return model->markers().size() == count; });
    // The screen's first drawing and the model's first numbers are done before the changes are timed.
    const auto drawn = Clock::now() + std::chrono::seconds(1);
    runUntil([&] { return Clock::now() > drawn; });
    bool stored = false;
    const QString key = Preferences::name(PreferenceKeys::trendMarkers);
    QObject::connect(&w.preferences(), &Preferences::changed, view.get(), [&](const QString& changed) {
        stored = stored || changed == key;
    });
    double longestStallMs = 0;
    double longestStallCpuMs = 0;
    double longestChangeMs = 0;
    for (auto _ : state) {
        stored = false;
        StallMeter meter;
        const auto start = Clock::now();
        meter.start();
        change(*model);
        longestChangeMs = std::max(longestChangeMs, bench::secondsSince(start) * 1e3);
        if (!runUntil([&] { return stored; })) {
            state.SkipWithError("the markers were not stored within five minutes");
            break;
        }
        meter.stop();
        state.SetIterationTime(bench::secondsSince(start));
        longestStallMs = std::max(longestStallMs, meter.longestMs());
        longestStallCpuMs = std::max(longestStallCpuMs, meter.longestCpuMs());
    }
    view.reset();
    model.reset();
    shared.context.preferences().flush();
    w.preferences().remove(PreferenceKeys::trendMarkers);
    QCoreApplication::processEvents();
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_stall_cpu_ms"] = longestStallCpuMs;
    state.counters["longest_change_ms"] = longestChangeMs;
}

void removeOne(benchmark::State& state) {
    changeOne(state, [](InsightsModel& model) { model.removeMarker(model.markers().front().id); });
}
BENCHMARK(removeOne)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void addOne(benchmark::State& state) {
    changeOne(state, [](InsightsModel& model) {
        const Date date = model.markers().empty() ? Date{} : model.markers().back().date;
        model.appendMarker(Marker::make(date, QStringLiteral("Habit change")));
    });
}
BENCHMARK(addOne)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Changing any one setting with N markers stored, as a switch of the Dashboard's period does: the GUI thread's time in
// the preferences' change (manual time; the longest in longest_stall_ms). The file is written between the changes,
// so that each one meets an idle writer.
void changeSetting(benchmark::State& state) {
    bench::BenchWindow& w = bench::sharedWindow();
    Preferences& preferences = w.preferences();
    storeMarkers(w, state);
    const std::optional<PreferenceValue> before = preferences.value(Preferences::name(PreferenceKeys::dashboardPeriod));
    preferences.flush();
    double longestMs = 0;
    bool allTime = false;
    for (auto _ : state) {
        allTime = !allTime;
        const auto start = Clock::now();
        preferences.set(PreferenceKeys::dashboardPeriod,
                        PreferenceValue::text(allTime ? QStringLiteral("All time") : QStringLiteral("30 days")));
        const double seconds = bench::secondsSince(start);
        state.SetIterationTime(seconds);
        longestMs = std::max(longestMs, seconds * 1e3);
        state.PauseTiming();
        preferences.flush();
        state.ResumeTiming();
    }
    if (before)
        preferences.set(PreferenceKeys::dashboardPeriod, *before);
    else
        preferences.remove(PreferenceKeys::dashboardPeriod);
    preferences.remove(PreferenceKeys::trendMarkers);
    preferences.flush();
    state.counters["longest_stall_ms"] = longestMs;
}
BENCHMARK(changeSetting)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// One marker added and the first removed, then the program's end as PlovikApp::run goes through it after the event
// loop: the screen and the model go, the background work is waited for, and the preferences hold the changed list on
// disk (manual time, from the end of the event loop). `whileReading`: the marker is added before the stored ones are
// in, as a quick change after a start does. `stored` counts the markers stored at the end (N, or N + 1).
void quitAfterChanges(benchmark::State& state, bool whileReading) {
    bench::BenchWindow& w = bench::sharedWindow();
    ScreenEnvironment& shared = w.environment();
    const size_t count = storeMarkers(w, state);
    w.preferences().flush();
    size_t stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<InsightsModel> model = modelWithNumbers(w);
        ScreenEnvironment environment{shared.context, shared.navigator, shared.library, *model};
        auto view = std::make_unique<TrendView>(environment);
        view->resize(1500, 1000);
        view->show();
        if (!whileReading) runUntil([&] { return model->markersRead(); });
        const std::optional<QUuid> first =
            model->markers().empty() ? std::nullopt : std::optional<QUuid>(model->markers().front().id);
        model->appendMarker(Marker::make(Date{}, QStringLiteral("Added before quitting")));
        if (first) model->removeMarker(*first);
        state.ResumeTiming();

        const auto start = Clock::now();
        view.reset();
        model.reset();
        shared.context.waitForBackgroundWork();
        w.preferences().flush();
        state.SetIterationTime(bench::secondsSince(start));

        state.PauseTiming();
        const std::optional<QByteArray> list = w.preferences().data(PreferenceKeys::trendMarkers);
        const std::optional<std::vector<Marker>> read =
            list ? decodeMarkers({list->constData(), static_cast<size_t>(list->size())}) : std::nullopt;
        stored = read ? read->size() : 0;
        w.preferences().set(PreferenceKeys::trendMarkers,
                            PreferenceValue::data(storedMarkers(*w.insights().analysis(), count)));
        w.preferences().flush();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    w.preferences().remove(PreferenceKeys::trendMarkers);
    w.preferences().flush();
    state.counters["stored"] = static_cast<double>(stored);
}

void quitAfterChange(benchmark::State& state) {
    quitAfterChanges(state, false);
}
BENCHMARK(quitAfterChange)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void quitWhileReading(benchmark::State& state) {
    quitAfterChanges(state, true);
}
BENCHMARK(quitWhileReading)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The pool's part on its own: reading the stored list, in CPU time on one thread.
void readStoredMarkers(benchmark::State& state) {
    const QByteArray stored =
        storedMarkers(*bench::sharedWindow().insights().analysis(), static_cast<size_t>(state.range(0)));
    size_t read = 0;
    for (auto _ : state) {
        const std::optional<std::vector<Marker>> markers =
            decodeMarkers({stored.constData(), static_cast<size_t>(stored.size())});
        read = markers ? markers->size() : 0;
    }
    state.counters["markers"] = static_cast<double>(read);
}
BENCHMARK(readStoredMarkers)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The GUI thread's part of each redraw of the chart: the chart's description over the window's weeks with the
// markers and the automatic one (Trend::spec).
void chartWithMarkers(benchmark::State& state) {
    const InsightsModel& numbers = bench::sharedWindow().insights();
    const std::optional<std::vector<Marker>> markers =
        decodeMarkers(storedMarkers(*numbers.analysis(), static_cast<size_t>(state.range(0))).toStdString());
    const std::vector<Trend::TrendPoint> points =
        Trend::points(*numbers.weeks(), Trend::Measure::usd, Money{Plan::api, std::nullopt});
    size_t rules = 0;
    for (auto _ : state) {
        const charts::ChartSpec chart = Trend::spec(points, *markers, Trend::Measure::usd, Analysis::Grouping::week,
                                                    InsightsQuestions::automaticMarker(dateOf(Instant{0})));
        rules = chart.marks.size();
    }
    state.counters["marks"] = static_cast<double>(rules);
}
BENCHMARK(chartWithMarkers)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv);
}

// What a month of a plan is worth (PlanMoney::make) and the plan comparison (PlanComparison::make) for the Pro plan,
// on one thread, given a built Analysis. The target for a million replies is under 150 ms each. The inputs are those
// the application passes: the distinct plan-limit stops of the loaded chats, the status line's readings (generated
// here: one every 10 minutes over the chats' span, the weekly percentage climbing through each week and starting
// again) and now just after the last reply.
//
// Chats: the database named by PLOVIK_STORE (made by make_store), else the corpus folder named by PLOVIK_CORPUS
// scanned into an in-memory database, else an 8 MiB corpus generated into a temporary folder (under
// PLOVIK_BENCH_DIR when set), scanned and removed.

#include "bench/corpus/BenchStore.h"
#include "core/analysis/Analysis.h"
#include "core/analysis/Plan.h"
#include "core/analysis/PlanComparison.h"
#include "core/logs/PlanLimits.h"
#include "core/store/Store.h"

#include <benchmark/benchmark.h>


#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using plovik::Analysis;
using plovik::Instant;
using plovik::LimitHit;
using plovik::LimitSample;
using plovik::Plan;
using plovik::PlanComparison;
using plovik::PlanMoney;

constexpr int64_t kTenMinutes = 600'000'000;
constexpr int64_t kFiveHours = 18'000'000'000;
constexpr int64_t kWeek = 604'800'000'000;

// A reading every 10 minutes from the first reply to the last; the weekly percentage climbs from 0 to 100 over
// each week and the 5-hour one over each 5 hours.
std::vector<LimitSample> readings(Instant first, Instant last) {
    std::vector<LimitSample> samples;
    for (int64_t t = first.micros; t <= last.micros; t += kTenMinutes) {
        LimitSample sample;
        sample.t = Instant{t};
        sample.sevenDay = static_cast<double>((t - first.micros) % kWeek) / kWeek * 100;
        sample.fiveHour = static_cast<double>((t - first.micros) % kFiveHours) / kFiveHours * 100;
        samples.push_back(sample);
    }
    return samples;
}

struct Fixture {
    std::optional<Analysis> analysis;
    std::vector<LimitHit> hits;
    std::vector<LimitSample> samples;
    Instant now;
    int64_t replies = 0;

    Fixture() {
        const auto store = plovik::bench::openStore("plans");
        std::vector<plovik::ChatLog> chats = store->loadChats();
        for (const auto& chat : chats) replies += static_cast<int64_t>(chat.replies.size());
        if (replies == 0) throw std::runtime_error("the database holds no replies");
        hits = plovik::PlanLimits::distinctHits(chats);
        analysis.emplace(std::move(chats), plovik::bench::benchSettings());
        const auto span = analysis->span();
        samples = readings(span->first, span->second);
        now = Instant{span->second.micros + 1};
    }
};

const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

void label(benchmark::State& state) {
    const Fixture& f = fixture();
    state.counters["replies"] = static_cast<double>(f.replies);
    state.counters["readings"] = static_cast<double>(f.samples.size());
    state.counters["stops"] = static_cast<double>(f.hits.size());
}

void pricedSeries(benchmark::State& state) {
    const Fixture& f = fixture();
    size_t points = 0;
    for (auto _ : state) points = PlanMoney::pricedSeries(*f.analysis).size();
    label(state);
    state.counters["points"] = static_cast<double>(points);
}

void planMoney(benchmark::State& state) {
    const Fixture& f = fixture();
    std::optional<PlanMoney> money;
    for (auto _ : state) {
        money = PlanMoney::make(*f.analysis, Plan::pro, f.samples, f.now);
        benchmark::DoNotOptimize(money);
    }
    label(state);
    if (!money) throw std::runtime_error("no plan money");
    state.counters["monthlyUSD"] = money->monthlyAPIUSD;
    state.counters["byReadings"] = money->basis.kind == PlanMoney::Basis::Kind::limits ? 1 : 0;
}

void planComparison(benchmark::State& state) {
    const Fixture& f = fixture();
    std::optional<PlanComparison> comparison;
    for (auto _ : state) {
        comparison = PlanComparison::make(*f.analysis, Plan::pro, std::nullopt, f.samples, f.hits, 50.0, f.now, 90);
        benchmark::DoNotOptimize(comparison);
    }
    label(state);
    if (!comparison) throw std::runtime_error("no comparison");
    state.counters["monthlyUSD"] = comparison->monthlyAPIUSD;
    state.counters["weeklyEstimates"] = static_cast<double>(comparison->allowance.weeklyBasis.hits);
}

BENCHMARK(pricedSeries)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(planMoney)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(planComparison)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();

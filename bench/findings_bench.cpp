// The findings and the what-if replay on one thread, given a built Analysis. allFindingsWithAdvice: the ranked
// findings F1 to F6 of the four periods the dashboard shows (7, 30 and 90 days against the span before, all time
// without one) and the advice of each, target under 300 ms for a million replies together. whatIfReplay: one
// all-time replay of each habit the what-if screen offers by default, target under 100 ms each.
//
// Chats: the database named by PLOVIK_STORE (made by make_store), else the corpus folder named by PLOVIK_CORPUS
// scanned into an in-memory database, else an 8 MiB corpus generated into a temporary folder (under
// PLOVIK_BENCH_DIR when set), scanned and removed.

#include "bench/corpus/BenchStore.h"
#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "core/findings/WhatIf.h"
#include "core/store/Store.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace {

using plovik::Analysis;
using plovik::Habit;
using plovik::Instant;

constexpr int64_t kDayMicros = 86'400'000'000;

struct Fixture {
    std::unique_ptr<Analysis> analysis;
    int64_t replies = 0;

    Fixture() {
        const auto store = plovik::bench::openStore("findings");
        auto chats = store->loadChats();
        for (const plovik::ChatLog& chat : chats) replies += static_cast<int64_t>(chat.replies.size());
        if (replies == 0) throw std::runtime_error("the database holds no replies");
        analysis = std::make_unique<Analysis>(std::move(chats), plovik::bench::benchSettings());
    }
};

const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

void label(benchmark::State& state) {
    state.counters["replies"] = static_cast<double>(fixture().replies);
    state.counters["chats"] = static_cast<double>(fixture().analysis->chats().size());
}

// The four periods, ending just after the last reply, as the insights model asks for them.
void allFindingsWithAdvice(benchmark::State& state) {
    const Analysis& analysis = *fixture().analysis;
    const Instant now{analysis.span()->second.micros + 1};
    const plovik::FindingSettings settings;
    const plovik::FindingStyle& style = plovik::FindingStyle::plain();
    size_t findings = 0;
    for (auto _ : state) {
        findings = 0;
        for (const int64_t days : {7, 30, 90}) {
            const Instant start{now.micros - days * kDayMicros};
            const plovik::PreviousRange previous{Instant{start.micros - days * kDayMicros}, start};
            const auto found = plovik::allFindings(analysis, {start, now}, previous, settings, style);
            benchmark::DoNotOptimize(plovik::buildAdvice(found, 5, style));
            findings += found.size();
        }
        const auto found = plovik::allFindings(analysis, {}, std::nullopt, settings, style);
        benchmark::DoNotOptimize(plovik::buildAdvice(found, 5, style));
        findings += found.size();
    }
    label(state);
    state.counters["findings"] = static_cast<double>(findings);
}

void whatIfReplay(benchmark::State& state, const Habit& habit) {
    const Analysis& analysis = *fixture().analysis;
    const plovik::FindingSettings settings;  // the what-if screen's: the defaults
    int64_t resets = 0;
    for (auto _ : state) {
        const plovik::WhatIfResult result = plovik::WhatIfResult::replay(analysis, habit, {}, settings);
        resets = result.resets;
        benchmark::DoNotOptimize(result);
    }
    label(state);
    state.counters["resets"] = static_cast<double>(resets);
}

}  // namespace

BENCHMARK(allFindingsWithAdvice)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whatIfReplay, handOff150K, Habit::handOff(150000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whatIfReplay, freshAfterBreak60min100K, Habit::freshAfterBreak(60, 100000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whatIfReplay, compact150K, Habit::compact(150000))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

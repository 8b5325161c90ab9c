// The findings F1, F2, F3 and F6 with the advice, for the four periods the application shows (7, 30 and 90 days
// with the range before each, and all time without), on one thread, given a built Analysis. The target for a
// million replies is under 200 ms for all four periods together.
//
// Chats: the database named by PLOVIK_STORE (made by make_store), else the corpus folder named by PLOVIK_CORPUS
// scanned into an in-memory database, else an 8 MiB corpus generated into a temporary folder (under
// PLOVIK_BENCH_DIR when set), scanned and removed.

#include "bench/corpus/CorpusWriter.h"
#include "core/analysis/Analysis.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using plovik::Analysis;
using plovik::Finding;
using plovik::FindingSettings;
using plovik::FindingStyle;
using plovik::Instant;
using plovik::PreviousRange;
using plovik::TimeWindow;

constexpr int64_t kDayMicros = 86'400'000'000;

std::shared_ptr<plovik::Store> scanned(const fs::path& folder) {
    auto store = plovik::Store::initInMemory();
    store->addSource(folder.string(), std::nullopt, true);
    plovik::Scanner scanner(store, plovik::ParseOptions::scanner(), 4);
    scanner.scan([](const plovik::Store::Source& s) { return fs::path(s.path); }, nullptr);
    return store;
}

std::shared_ptr<plovik::Store> openStore() {
    if (const char* given = std::getenv("PLOVIK_STORE"); given && *given) return plovik::Store::init(given);
    if (const char* given = std::getenv("PLOVIK_CORPUS"); given && *given) return scanned(given);
    const char* base = std::getenv("PLOVIK_BENCH_DIR");
    std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "plovik-findings-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
    plovik::corpus::writeCorpus({pattern, int64_t{8} << 20, 40, 1});
    auto store = scanned(pattern);
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return store;
}

// The standard prices: the corpus only uses models they price.
Analysis::Settings benchSettings() {
    Analysis::Settings settings;
    settings.tz = plovik::FixedOffset{7200};
    settings.rules = Analysis::Rules::accurate;
    return settings;
}

struct Fixture {
    std::optional<Analysis> analysis;
    Instant now;
    int64_t replies = 0;

    Fixture() {
        std::vector<plovik::ChatLog> chats = openStore()->loadChats();
        for (const auto& chat : chats) replies += static_cast<int64_t>(chat.replies.size());
        if (replies == 0) throw std::runtime_error("the database holds no replies");
        analysis.emplace(std::move(chats), benchSettings());
        now = Instant{analysis->span()->second.micros + 1};
    }
};

const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

// What the application does for one period: the restart model, the main chats, the builders, the ranking and the
// advice.
std::vector<Finding> findingsOf(const Analysis& analysis, const TimeWindow& period,
                                const std::optional<PreviousRange>& previous, plovik::Advice& advice) {
    const FindingSettings settings;
    const FindingStyle& style = FindingStyle::plain();
    const plovik::RestartModel restart = plovik::restartModel(analysis, settings.defaultRestart);
    const std::vector<size_t> chats = plovik::mainChats(analysis);
    std::vector<Finding> built;
    for (auto found : {plovik::findingBigComeback(chats, restart, settings, style, analysis, period),
                       plovik::findingRedLineOverrun(chats, restart, settings, style, analysis, period),
                       plovik::findingRunaway(chats, restart, settings, style, analysis, period)})
        if (found) built.push_back(std::move(*found));
    if (previous)
        if (auto trend = plovik::findingTrend(analysis, period, *previous, settings, style))
            built.push_back(std::move(*trend));
    std::vector<Finding> ranked = plovik::rankFindings(std::move(built));
    advice = plovik::buildAdvice(ranked, 5, style);
    return ranked;
}

void fourPeriods(benchmark::State& state) {
    const Fixture& f = fixture();
    size_t findings = 0;
    size_t rows = 0;
    std::array<size_t, plovik::kAllFindingKinds.size()> byKind{};
    for (auto _ : state) {
        findings = 0;
        rows = 0;
        byKind = {};
        for (const int64_t days : {int64_t{7}, int64_t{30}, int64_t{90}, int64_t{0}}) {
            const int64_t span = days * kDayMicros;
            const TimeWindow period = days == 0 ? TimeWindow{} : TimeWindow{Instant{f.now.micros - span}, f.now};
            const auto previous = days == 0 ? std::nullopt
                                            : std::optional(PreviousRange{Instant{f.now.micros - 2 * span},
                                                                          Instant{f.now.micros - span}});
            plovik::Advice advice;
            const std::vector<Finding> found = findingsOf(*f.analysis, period, previous, advice);
            benchmark::DoNotOptimize(advice);
            findings += found.size();
            for (const Finding& finding : found) {
                rows += finding.evidence.size();
                byKind[static_cast<size_t>(finding.kind)] += finding.evidence.size();
            }
        }
    }
    size_t inOrder = 0;
    for (size_t c = 0; c < f.analysis->chats().size(); ++c) inOrder += f.analysis->inTimeOrder(c) ? 1 : 0;
    state.counters["replies"] = static_cast<double>(f.replies);
    state.counters["chats"] = static_cast<double>(f.analysis->chats().size());
    state.counters["inTimeOrder"] = static_cast<double>(inOrder);
    state.counters["findings"] = static_cast<double>(findings);
    state.counters["rows"] = static_cast<double>(rows);
    for (const Finding::Kind kind : plovik::kAllFindingKinds)
        if (byKind[static_cast<size_t>(kind)] > 0)
            state.counters[std::string("rows") + std::string(plovik::toRaw(kind))] =
                static_cast<double>(byKind[static_cast<size_t>(kind)]);
}

// One part of the work over the four periods, to see where the time goes.
template <typename Work>
void eachPeriod(benchmark::State& state, Work work) {
    const Fixture& f = fixture();
    const FindingSettings settings;
    const std::vector<size_t> chats = plovik::mainChats(*f.analysis);
    const plovik::RestartModel restart = plovik::restartModel(*f.analysis, settings.defaultRestart);
    for (auto _ : state) {
        for (const int64_t days : {int64_t{7}, int64_t{30}, int64_t{90}, int64_t{0}}) {
            const int64_t span = days * kDayMicros;
            const TimeWindow period = days == 0 ? TimeWindow{} : TimeWindow{Instant{f.now.micros - span}, f.now};
            const PreviousRange previous{Instant{f.now.micros - 2 * span}, Instant{f.now.micros - span}};
            benchmark::DoNotOptimize(work(*f.analysis, chats, restart, settings, period, previous, days == 0));
        }
    }
}

void restartModel(benchmark::State& state) {
    eachPeriod(state, [](const Analysis& analysis, auto&, auto&, const FindingSettings& settings, auto&, auto&, bool) {
        return plovik::restartModel(analysis, settings.defaultRestart)("-");
    });
}
void bigComeback(benchmark::State& state) {
    eachPeriod(state, [](const Analysis& a, auto& chats, auto& restart, auto& settings, auto& period, auto&, bool) {
        return plovik::findingBigComeback(chats, restart, settings, FindingStyle::plain(), a, period);
    });
}
void redLineOverrun(benchmark::State& state) {
    eachPeriod(state, [](const Analysis& a, auto& chats, auto& restart, auto& settings, auto& period, auto&, bool) {
        return plovik::findingRedLineOverrun(chats, restart, settings, FindingStyle::plain(), a, period);
    });
}
void runaway(benchmark::State& state) {
    eachPeriod(state, [](const Analysis& a, auto& chats, auto& restart, auto& settings, auto& period, auto&, bool) {
        return plovik::findingRunaway(chats, restart, settings, FindingStyle::plain(), a, period);
    });
}
void trend(benchmark::State& state) {
    eachPeriod(state, [](const Analysis& a, auto&, auto&, auto& settings, auto& period, auto& previous, bool allTime) {
        return allTime ? std::nullopt : plovik::findingTrend(a, period, previous, settings, FindingStyle::plain());
    });
}

BENCHMARK(restartModel)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(bigComeback)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(redLineOverrun)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(runaway)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(trend)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(fourPeriods)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();

// Turning stored chats into numbers on one thread: building the Analysis (preparation, background use, price
// entries), the period summaries of the last 7, 30 and 90 days and of all time, and the weekly buckets. The
// target for a million replies is under a second for all of that together (analysisAndSummaries); loading the
// chats from the database is measured apart (loadChats, in elapsed time beside the process's CPU time).
//
// Chats: the database named by PLOVIK_STORE (made by make_store), else the corpus folder named by PLOVIK_CORPUS
// scanned into an in-memory database, else an 8 MiB corpus generated into a temporary folder (under
// PLOVIK_BENCH_DIR when set), scanned and removed.

#include "bench/corpus/CorpusWriter.h"
#include "core/analysis/Analysis.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using plovik::Analysis;
using plovik::ChatLog;
using plovik::Instant;
using plovik::PeriodSummary;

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
    std::string pattern = ((base && *base) ? fs::path(base) : fs::temp_directory_path()) / "plovik-analysis-XXXXXX";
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
    std::shared_ptr<plovik::Store> store = openStore();
    std::vector<ChatLog> chats = store->loadChats();
    int64_t replies = 0;

    Fixture() {
        for (const ChatLog& chat : chats) replies += static_cast<int64_t>(chat.replies.size());
        if (replies == 0) throw std::runtime_error("the database holds no replies");
    }
};

const Fixture& fixture() {
    static const Fixture instance;
    return instance;
}

void label(benchmark::State& state) {
    state.counters["replies"] = static_cast<double>(fixture().replies);
    state.counters["chats"] = static_cast<double>(fixture().chats.size());
}

// The four periods the dashboard shows, ending with the last reply.
void periodSummaries(const Analysis& analysis) {
    const Instant end{analysis.span()->second.micros + 1};
    for (const int64_t days : {7, 30, 90}) {
        benchmark::DoNotOptimize(analysis.summary(Instant{end.micros - days * kDayMicros}, std::nullopt));
    }
    benchmark::DoNotOptimize(analysis.summary(std::nullopt, std::nullopt));
}

// On the app's number of connections and on one, in elapsed time: the load runs on several threads.
void loadChats(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<ChatLog> chats = f.store->loadChats(static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(chats);
        state.PauseTiming();
        chats = {};  // freeing the chats is not part of the work
        state.ResumeTiming();
    }
    label(state);
}

void analysisInit(benchmark::State& state) {
    const Fixture& f = fixture();
    const Analysis::Settings settings = benchSettings();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ChatLog> chats = f.chats;
        std::optional<Analysis> analysis;
        state.ResumeTiming();
        analysis.emplace(std::move(chats), settings);
        state.PauseTiming();
        analysis.reset();  // freeing the chats is not part of the work
        state.ResumeTiming();
    }
    label(state);
}

void fourPeriodSummaries(benchmark::State& state) {
    const Analysis analysis(fixture().chats, benchSettings());
    for (auto _ : state) periodSummaries(analysis);
    label(state);
    const PeriodSummary all = analysis.summary(std::nullopt, std::nullopt);
    state.counters["unpriced"] = static_cast<double>(all.unpricedReplies);
    state.counters["usd"] = all.usd.total();
}

void weeklyBuckets(benchmark::State& state) {
    const Analysis analysis(fixture().chats, benchSettings());
    size_t weeks = 0;
    for (auto _ : state) weeks = analysis.buckets(Analysis::Grouping::week, std::nullopt, std::nullopt).size();
    label(state);
    state.counters["weeks"] = static_cast<double>(weeks);
}

// The target: a rebuild's Analysis, its four period summaries and the weekly trend.
void analysisAndSummaries(benchmark::State& state) {
    const Fixture& f = fixture();
    const Analysis::Settings settings = benchSettings();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ChatLog> chats = f.chats;
        std::optional<Analysis> analysis;
        state.ResumeTiming();
        analysis.emplace(std::move(chats), settings);
        periodSummaries(*analysis);
        benchmark::DoNotOptimize(analysis->buckets(Analysis::Grouping::week, std::nullopt, std::nullopt));
        state.PauseTiming();
        analysis.reset();
        state.ResumeTiming();
    }
    label(state);
}

BENCHMARK(loadChats)
    ->ArgName("connections")
    ->Arg(plovik::Store::kLoadConnections)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(analysisInit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(fourPeriodSummaries)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(weeklyBuckets)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(analysisAndSummaries)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();

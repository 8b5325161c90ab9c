// The chat map's work per change and per pointer move: building its chart from 5,000 chats, and finding the dot
// nearest the pointer among their 5,000 pixel positions (target under 5 ms for both together).

#include "app/screens/dashboard/ChatMap.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLocale>

#include <cstdint>
#include <vector>

namespace {

// Sizes both the generated chats and the pixel list, so the spec and the nearest-dot search work
// on the same count.
constexpr int kChats = 5000;

// Builds kChats chats from a fixed-seed linear congruential generator, so every run sees the same
// data; the shift by 40 keeps the top 24 bits, which are never negative as int64.
std::vector<plovik::ChatSummary> chats() {
    std::vector<plovik::ChatSummary> all(kChats);
    uint64_t seed = 17;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int64_t>(seed >> 40);
    };
    for (int i = 0; i < kChats; ++i) {
        all[i].id = "chat-" + std::to_string(i) + ".jsonl";
        all[i].replies = next() % 5000;
        all[i].maxContext = next() % 400'000;
        // Every seventh chat (i = 0, 7, 14, ...) gets no usd set; the rest get 0.00 to 99.99.
        if (i % 7 != 0) all[i].usd = static_cast<double>(next() % 10'000) / 100;
    }
    return all;
}

void specAndNearest(benchmark::State& state) {
    const std::vector<plovik::ChatSummary> all = chats();
    std::vector<QPointF> pixels;
    // Spreads the dots over an 800 by 300 grid; i = 10 lands at (10, 70).
    for (int i = 0; i < kChats; ++i) pixels.emplace_back(i % 800, (i * 37) % 300);
    for (auto _ : state) {
        // chat-17.jsonl is one of the generated ids, so the spec has a chat of the list to mark.
        plovik::charts::ChartSpec spec = plovik::ChatMap::spec(all, 150'000, std::string("chat-17.jsonl"));
        benchmark::DoNotOptimize(spec);
        benchmark::DoNotOptimize(plovik::ChatMap::nearestDot(pixels, QPointF(400.5, 150.5)));
    }
}
BENCHMARK(specAndNearest)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

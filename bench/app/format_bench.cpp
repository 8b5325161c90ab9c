// One call of the screen formatters, as a repaint of the chats table makes a few hundred of them: a token count
// and a dollar amount (target under 0.5 µs each) and a date with its time (under 3 µs), in en_US.

#include "app/look/Formatters.h"

#include <benchmark/benchmark.h>

#include <QLocale>

#include <cstdint>

namespace {

void useEnglish() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void formatTokens(benchmark::State& state) {
    useEnglish();
    int64_t n = 1'234;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plovik::formatTokens(n));
        n = n * 7 % 12'345'677;  // every form in turn
    }
}
BENCHMARK(formatTokens);

void formatUSD(benchmark::State& state) {
    useEnglish();
    double x = 0.37;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plovik::formatUSD(x));
        x = x < 5'000 ? x * 3.1 : 0.37;
    }
}
BENCHMARK(formatUSD);

void formatDateTime(benchmark::State& state) {
    useEnglish();
    int64_t t = 1'796'951'250'000'000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plovik::formatDateTime(t));
        t += 3'600'000'000;
    }
}
BENCHMARK(formatDateTime);

}  // namespace

BENCHMARK_MAIN();

#pragma once

// What the screen benchmark programs share beyond their window's models: one window made by the first benchmark that
// needs it, a seconds clock for manual timings, and the main that runs them offscreen in a prepared application.

#include "app/shell/PlovikApp.h"
#include "bench/app/BenchWindow.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

namespace plovik::bench {

// Held here so that runBenchmarks can drop it before the application object goes.
inline std::unique_ptr<BenchWindow>& sharedWindowSlot() {
    static std::unique_ptr<BenchWindow> window;
    return window;
}

inline BenchWindow& sharedWindow() {
    std::unique_ptr<BenchWindow>& window = sharedWindowSlot();
    if (!window) window = std::make_unique<BenchWindow>();
    return *window;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `beforeExit` drops what the program made beside the shared window, while the application still stands.
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    PlovikApp::prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedWindowSlot().reset();
    if (beforeExit) beforeExit();
    return 0;
}

}  // namespace plovik::bench

/*
 * Debounces What-if replay requests on the clock and runs them on the work pool, applying only the
 * newest one. Each request bumps a generation number, cancels any pending wait and schedules
 * start(), which sets the working flag and hands the analysis to the replay function. A finished
 * replay is dropped if a newer request came meanwhile; otherwise setState swaps it in, frees the
 * old one on the pool and emits only the signals whose values changed.
 */
#include "app/screens/whatif/WhatIfRunner.h"

#include "app/models/Period.h"
#include "app/platform/PoolWork.h"

#include <utility>

namespace plovik {

WhatIfRunner::WhatIfRunner(Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

WhatIfResult WhatIfRunner::defaultReplay(const Analysis& analysis, const Habit& habit, const TimeWindow& window) {
    return WhatIfResult::replay(analysis, habit, window, FindingSettings{});
}

void WhatIfRunner::request(const WhatIf::Key& key, AnalysisSnapshot analysis) {
    // Bumped before anything else, so a replay already on the pool from an older request is
    // ignored when it comes back.
    const uint64_t generation = ++m_generation;
    // A pending wait is cancelled, so only the last request of a quick run starts a replay.
    if (m_wait) m_clock.cancel(*std::exchange(m_wait, std::nullopt));
    if (!analysis) {
        // Without an analysis the result and the working flag clear at once and nothing is
        // scheduled.
        setState(std::nullopt, false);
        return;
    }
    m_wait = m_clock.singleShot(kWait, this, [this, generation, key, analysis = std::move(analysis)]() mutable {
        m_wait.reset();
        start(generation, key, std::move(analysis));
    });
}

void WhatIfRunner::start(uint64_t generation, WhatIf::Key key, AnalysisSnapshot analysis) {
    // The result on screen stays: only the flag moves (a result of thousands of chats is not copied for it).
    if (!m_working) {
        m_working = true;
        emit workingChanged();
    }
    const TimeWindow window = periodWindows(key.period, m_clock.now()).current;
    runInPool(
        this,
        [replay = m_replay, analysis = std::move(analysis), habit = key.habit, window] {
            return replay(*analysis, habit, window);
        },
        [this, generation](WhatIfResult result) {
            // Overtaken: nothing is applied and working stays true for the newer run to clear.
            if (generation != m_generation) return;
            setState(std::move(result), false);
        });
}

void WhatIfRunner::setState(std::optional<WhatIfResult> result, bool working) {
    // Compared before the swap; after it `result` holds the replaced value.
    const bool newResult = result != m_result;
    const bool newWorking = working != m_working;
    std::swap(m_result, result);
    if (result) releaseInPool(std::move(result));  // the replaced one, freed off the GUI thread
    m_working = working;
    if (newResult) emit resultChanged();
    if (newWorking) emit workingChanged();
}

}  // namespace plovik

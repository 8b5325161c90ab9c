#pragma once

#include "app/models/InsightsModel.h"
#include "app/platform/Clock.h"
#include "app/screens/whatif/WhatIf.h"
#include "core/common/TimeWindow.h"
#include "core/findings/WhatIf.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>

namespace plovik {

// Runs the What-if replay off the GUI thread. Each request restarts a short wait on the clock, so that a slider
// dragged through many values replays only the one it rests on; when the wait ends the replay runs on the work
// pool over the shared analysis, and its result is applied only when no newer request came meanwhile.
//
// `working` is true from the end of a wait until the newest run has applied its result; a run overtaken while it
// computes applies nothing and leaves `working` to the run that replaced it. Without an analysis a request clears
// the result at once.
class WhatIfRunner final : public QObject {
    Q_OBJECT

public:
    // The replay itself; the production one is WhatIfResult::replay with the library's default settings (never the
    // user's edited thresholds). Called on a pool thread.
    using Replay = std::function<WhatIfResult(const Analysis& analysis, const Habit& habit, const TimeWindow& window)>;

    WhatIfRunner(Clock& clock, QObject* parent = nullptr);

    // Asks for a replay of the key's habit and period over `analysis`, after the wait.
    void request(const WhatIf::Key& key, AnalysisSnapshot analysis);

    bool working() const { return m_working; }
    const std::optional<WhatIfResult>& result() const { return m_result; }

    // Replaces the replay (tests hold or count replays with it).
    void setReplay(Replay replay) { m_replay = std::move(replay); }
    static WhatIfResult defaultReplay(const Analysis& analysis, const Habit& habit, const TimeWindow& window);

    static constexpr std::chrono::milliseconds kWait{120};

signals:
    void resultChanged();
    void workingChanged();

private:
    void start(uint64_t generation, WhatIf::Key key, AnalysisSnapshot analysis);
    void setState(std::optional<WhatIfResult> result, bool working);

    Clock& m_clock;
    Replay m_replay = defaultReplay;
    uint64_t m_generation = 0;  // of the newest request
    std::optional<Clock::TimerId> m_wait;
    std::optional<WhatIfResult> m_result;
    bool m_working = false;
};

}  // namespace plovik

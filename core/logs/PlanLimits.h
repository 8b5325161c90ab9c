#pragma once

#include "core/common/Instant.h"
#include "core/common/Json.h"
#include "core/common/TimeWindow.h"
#include "core/logs/ChatList.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plovik {

// One reading of the status line's plan-limit percentages (a line of limits.jsonl).
struct LimitSample {
    Instant t;
    std::optional<std::string> session;
    std::optional<double> fiveHour;  // percentage of the 5-hour limit used
    std::optional<double> sevenDay;  // percentage of the 7-day (weekly) limit used
    std::optional<int64_t> context;
    bool operator==(const LimitSample&) const = default;
};

// The readings of a period.
struct PlanLimitSummary {
    LimitSample latest;
    std::optional<double> peakFiveHour;
    std::optional<double> peakSevenDay;
    int64_t samples = 0;
    bool operator==(const PlanLimitSummary&) const = default;
};

// Plan-limit stops of a period, counted by kind.
struct LimitHitSummary {
    int64_t fiveHour = 0;
    int64_t weekly = 0;
    int64_t other = 0;
    std::optional<LimitHit> last;

    int64_t total() const;
    bool operator==(const LimitHitSummary&) const = default;
};

}  // namespace plovik

// Plan-limit stops found in chat logs and the plan-limit readings of the status line. No state.
namespace plovik::PlanLimits {

// The stop an assistant line reports, if it is one; t is the line's time. Looks at nothing but the
// top-level "apiError" and "error" before deciding that a line is no stop.
std::optional<LimitHit> limitHit(JsonRef entry, Instant t);
// The reset time a stop message states ("resets 3pm (Europe/Berlin)"), searched forward from t.
std::optional<Instant> parseResetText(std::string_view text, Instant t);
// The stops of all chats in time order; retries that an earlier kept stop of the same kind covers are dropped.
std::vector<LimitHit> distinctHits(const std::vector<ChatLog>& chats);
std::vector<LimitHit> distinctHits(const ChatList& chats);
// Counts the stops with (from absent or t >= from) and (to absent or t < to).
LimitHitSummary hitSummary(const std::vector<LimitHit>& hits, std::optional<Instant> from,
                           std::optional<Instant> to);

// The readings of a limits.jsonl file sorted by t (file order for equal t); unusable lines are skipped.
// A missing file gives an empty list; a read error ends the reading with what was gathered. Never throws.
std::vector<LimitSample> readSamples(const std::filesystem::path& file);
// The same, reading chunkSize bytes at a time (1 MiB above); the result does not depend on it.
std::vector<LimitSample> readSamples(const std::filesystem::path& file, int64_t chunkSize);
// One line of the readings file, or nothing. A percentage outside 0 to 1,000 (or not finite) counts as missing.
std::optional<LimitSample> parseSample(std::string_view line);
// One decoded line of the readings file, or nothing.
std::optional<LimitSample> sampleFromJson(JsonRef line);
// The samples in the window, or nothing when none lies in it.
std::optional<PlanLimitSummary> summary(const std::vector<LimitSample>& samples, const TimeWindow& window);
// (day number in offset, highest sevenDay of that day, at least 0), sorted by day.
std::vector<std::pair<int64_t, double>> weeklyPeaksByDay(const std::vector<LimitSample>& samples,
                                                         FixedOffset offset);

}  // namespace plovik::PlanLimits

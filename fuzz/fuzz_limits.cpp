// Plan-limit readings and stops: the input is read as a limits.jsonl file, as one readings line, as a
// stop message, and, decoded as JSON, as an assistant line and a line before the first reply.
#include "core/common/Json.h"
#include "core/logs/ChatLog.h"
#include "core/logs/PlanLimits.h"
#include "core/logs/StartupLoadReader.h"
#include "fuzz/FuzzCheck.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace plovik;

namespace {

// One file per process, rewritten for every input and removed at exit.
const std::filesystem::path& readingsFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("plovik-fuzz-limits-" + std::to_string(::getpid()) + ".jsonl");
    // Registered after path is built, so it runs before path is destroyed.
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }) == 0;
    (void)removedAtExit;
    return path;
}

void checkSamples(const std::vector<LimitSample>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) {
        PLOVIK_FUZZ_CHECK(samples[i].fiveHour || samples[i].sevenDay);
        if (i > 0) PLOVIK_FUZZ_CHECK(!(samples[i].t < samples[i - 1].t));
    }
    const std::optional<PlanLimitSummary> all = PlanLimits::summary(samples, {});
    PLOVIK_FUZZ_CHECK(all.has_value() == !samples.empty());
    if (all) {
        PLOVIK_FUZZ_CHECK(all->samples == static_cast<int64_t>(samples.size()));
        PLOVIK_FUZZ_CHECK(all->latest == samples.back());
    }
    for (FixedOffset offset : {FixedOffset{0}, FixedOffset{-86399}, FixedOffset{86399}}) {
        const auto peaks = PlanLimits::weeklyPeaksByDay(samples, offset);
        for (size_t i = 0; i < peaks.size(); ++i) {
            PLOVIK_FUZZ_CHECK(peaks[i].second >= 0);
            if (i > 0) PLOVIK_FUZZ_CHECK(peaks[i - 1].first < peaks[i].first);
        }
    }
}

void checkStops(JsonRef line, std::string_view raw) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    std::vector<LimitHit> hits;
    for (int64_t micros : {int64_t{0}, int64_t{1'758'896'400'000'000}, kMax, kMin, int64_t{-1}}) {
        const Instant t{micros};
        if (const std::optional<LimitHit> hit = PlanLimits::limitHit(line, t)) {
            PLOVIK_FUZZ_CHECK(hit->t == t);
            hits.push_back(*hit);
        }
        if (const std::optional<Instant> reset = PlanLimits::parseResetText(raw, t)) PLOVIK_FUZZ_CHECK(t < *reset);
    }
    ChatLog chat;
    chat.limitHits = hits;
    const std::vector<LimitHit> distinct = PlanLimits::distinctHits({chat, chat});
    PLOVIK_FUZZ_CHECK(distinct.size() <= hits.size());
    PLOVIK_FUZZ_CHECK(PlanLimits::hitSummary(hits, std::nullopt, std::nullopt).total() ==
                      static_cast<int64_t>(hits.size()));
}

void checkStartupLoad(JsonRef line) {
    StartupLoad load;
    bool requestShapeSeen = false;
    for (int i = 0; i < 2; ++i) absorb(load, line, line.text("type"), requestShapeSeen);
    absorb(load, line, std::string_view("attachment"), requestShapeSeen);
    absorb(load, line, std::string_view("api-request-shape"), requestShapeSeen);
    std::set<std::string> ids;
    for (const StartupLoad::Part& part : load.parts) {
        PLOVIK_FUZZ_CHECK(part.chars > 0);
        PLOVIK_FUZZ_CHECK(ids.insert(part.id()).second);
    }
    PLOVIK_FUZZ_CHECK(textLength(line) >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    std::ofstream(readingsFile(), std::ios::binary | std::ios::trunc).write(input.data(), static_cast<std::streamsize>(size));
    // Small chunks put line ends (a CR here, its LF there) on chunk borders; the 1 MiB reading of the
    // file must agree. That one costs a large buffer per call, so only some inputs take it.
    const std::vector<LimitSample> samples = PlanLimits::readSamples(readingsFile(), 1 + static_cast<int64_t>(size % 13));
    checkSamples(samples);
    if (size % 64 == 0) PLOVIK_FUZZ_CHECK(PlanLimits::readSamples(readingsFile()) == samples);

    // A text without line ends is one line: the file and the single line give the same reading.
    const std::optional<LimitSample> one = PlanLimits::parseSample(input);
    if (input.find_first_of("\r\n") == std::string_view::npos) {
        PLOVIK_FUZZ_CHECK(samples.size() == (one ? 1u : 0u));
        if (one) PLOVIK_FUZZ_CHECK(samples.front() == *one);
    }

    JsonDecoder decoder;
    const JsonRef line = decoder.decode(input);
    checkStops(line, input);
    checkStartupLoad(line);
    return 0;
}

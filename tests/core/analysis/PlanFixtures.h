#pragma once

#include "core/analysis/Analysis.h"
#include "core/analysis/Plan.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plovik::testing {

inline constexpr const char* kDollarModel = "dollar-model";
inline constexpr int64_t kHour = 3'600'000'000;
inline constexpr int64_t kDay = 86'400'000'000;

inline const Instant kNow = at("2026-07-24T00:00:00Z");

inline Instant before(Instant t, int64_t micros) {
    return Instant{t.micros - micros};
}
inline Instant daysAgo(double days) {
    return Instant{kNow.micros - static_cast<int64_t>(days * 86'400'000'000.0)};
}

// One model whose input token costs exactly one dollar, so that a reply's dollars are its input tokens.
inline Analysis::Settings dollarSettings() {
    Analysis::Settings settings = settingsWith(Analysis::Rules::accurate);
    settings.prices.entries = {{kDollarModel, "Dollar", {1'000'000, 0, 0, 0, 0}, std::nullopt, std::nullopt}};
    return settings;
}

// A reply of whole dollars (0 is a priced reply that costs nothing).
inline Reply dollars(Instant t, int64_t usd) {
    return R(t, kDollarModel).input(usd);
}

// One main chat of the given replies and typed messages (one character each).
inline Analysis analysisOf(std::vector<Reply> replies, std::vector<Instant> typed = {}) {
    ChatLog chat = chatAt("-home-u-p/chat.jsonl", std::move(replies));
    for (const Instant t : typed) chat.typed.push_back({t, 1});
    std::vector<ChatLog> chats;
    chats.push_back(std::move(chat));
    return Analysis(std::move(chats), dollarSettings());
}

inline LimitSample reading(Instant t, std::optional<double> sevenDay) {
    LimitSample sample;
    sample.t = t;
    sample.sevenDay = sevenDay;
    sample.fiveHour = 1;
    return sample;
}

}  // namespace plovik::testing

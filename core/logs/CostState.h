#pragma once

#include "core/common/Json.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace plovik {

// Reads one cost-state object (the running dollars and web searches per model of one Claude Code
// process); `atMicros` is the time the reader attaches to it. Nothing when the object is not one.
std::optional<CostRecord> parseCostState(JsonRef line, std::optional<int64_t> atMicros);
// A small background model (chat titles, web-search summaries): its name, lower-cased, holds "haiku".
bool isBackgroundModel(std::string_view model);

}  // namespace plovik

#pragma once

#include "core/analysis/PriceTable.h"
#include "core/common/Executor.h"
#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/common/Json.h"
#include "core/logs/ChatList.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// Background-model use of a main chat added at one moment, beyond the background replies the logs show.
struct BackgroundStep {
    Instant t;
    double usd = 0;
    int64_t webSearches = 0;
    bool operator==(const BackgroundStep&) const = default;
};

// Background use over a period.
struct BackgroundUse {
    double usd = 0;
    int64_t webSearches = 0;
    int64_t chats = 0;  // main chats with background use in the period
    bool operator==(const BackgroundUse&) const = default;
};

// Per main chat (keyed by its `file`), its background use as increments over time: the running totals of
// each Claude Code process's cost-state records for background models, less what the chat's visible
// background replies (and its helper chats') already account for. Chats without any step have no entry.
// The main chats are worked out on `executor` (on this thread without one).
std::map<std::string, std::vector<BackgroundStep>> backgroundUse(const ChatList& chats,
                                                                 const PriceTable& prices,
                                                                 const Executor& executor = {});

JSONValue toJSONValue(const BackgroundUse& use);
std::string encodeBackgroundUse(const BackgroundUse& use);
// Throws DecodeError when a key is missing or has the wrong type.
BackgroundUse decodeBackgroundUse(std::string_view json);
BackgroundUse decodeBackgroundUse(JsonRef value);

}  // namespace plovik

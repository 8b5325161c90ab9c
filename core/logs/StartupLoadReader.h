#pragma once

#include "core/common/Json.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Filling a chat's starting load from the lines that come before its first reply.
namespace plovik {

// Takes in one line read before the first assistant line: type is the line's "type" when it is text.
// requestShapeSeen is the per-file flag that keeps only the first usable request shape.
void absorb(StartupLoad& load, JsonRef line, std::optional<std::string_view> type, bool& requestShapeSeen);
// Adds chars to the part of that kind and name (appending it when new); nothing when chars <= 0.
void add(StartupLoad& load, StartupLoad::Kind kind, std::string name, int64_t chars);
// Length of a text or of a list of lines (joined by one character); other values measure as their JSON text;
// a missing value is 0.
int64_t textLength(JsonRef value);

}  // namespace plovik

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace plovik {

// The context size of the first reply of the chats that began in one month (of one project, when split by
// project), main chats and helper chats apart; identified by id().
struct StartingWeight {
    std::string month;  // "2025-03"
    std::optional<std::string> project;
    bool helpers = false;
    int64_t chats = 0;
    std::optional<int64_t> median;  // of the chats' first-reply context sizes

    // month + "|" + (project or "*") + "|" + "true" or "false".
    std::string id() const;
    bool operator==(const StartingWeight&) const = default;
};

}  // namespace plovik

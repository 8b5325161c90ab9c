#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// How well the log format was understood, from a chat's (or a folder's) health counters: lines seen,
// unreadable lines, and the record types met, split into those the program reads and the others.
struct FormatHealth {
    struct TypeCount {
        std::string type;
        int64_t count = 0;
        bool operator==(const TypeCount&) const = default;
    };

    static constexpr std::array<std::string_view, 6> knownTypes = {
        "assistant", "user", "attachment", "system", "api-request-shape", "cost-state"};

    int64_t lines = 0;
    int64_t badLines = 0;
    std::vector<TypeCount> used;   // known types, most lines first
    std::vector<TypeCount> other;  // types only counted, most lines first

    FormatHealth() = default;
    explicit FormatHealth(const std::map<std::string, int64_t>& counters);

    int64_t usedLines() const;
    int64_t otherLines() const;
    std::optional<double> badShare() const;

    bool operator==(const FormatHealth&) const = default;
};

}  // namespace plovik

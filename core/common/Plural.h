#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How every text of Plovik words a count with its noun, on screen and in what it writes: the singular for exactly
// one, the plural for every other count, none included ("0 files", "1 file", "2 files"). The app's formatters
// follow the same rule (countNoun, formatCount).
namespace plovik::Plural {

constexpr bool singular(int64_t count) {
    return count == 1;
}

constexpr std::string_view noun(int64_t count, std::string_view one, std::string_view many) {
    return singular(count) ? one : many;
}

// The count in plain digits, a space and its noun: "1 chat", "12 chats".
inline std::string counted(int64_t count, std::string_view one, std::string_view many) {
    std::string text = std::to_string(count);
    text += ' ';
    text += noun(count, one, many);
    return text;
}

}  // namespace plovik::Plural

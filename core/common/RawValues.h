#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// The one way an enumeration is tied to the texts it is stored and printed as: a constexpr table of
// (enumerator, raw text) pairs, read in both directions by the two functions below.
//
//     inline constexpr RawTable<Colour, 2> kColourRaw = {{{Colour::red, "red"}, {Colour::blue, "blue"}}};
//     std::string_view toRaw(Colour c) { return rawOf(kColourRaw, c); }
//     std::optional<Colour> colourFromRaw(std::string_view raw) { return fromRawIn(kColourRaw, raw); }
namespace plovik {

template <typename E>
struct RawValue {
    E value;
    std::string_view raw;
};

template <typename E, size_t N>
using RawTable = std::array<RawValue<E>, N>;

// The raw text of an enumerator; empty for a value the table does not hold.
template <typename E, size_t N>
constexpr std::string_view rawOf(const RawTable<E, N>& table, E value) {
    for (const RawValue<E>& entry : table)
        if (entry.value == value) return entry.raw;
    return {};
}

// The enumerator of a raw text, compared exactly; nothing for any other text.
template <typename E, size_t N>
constexpr std::optional<E> fromRawIn(const RawTable<E, N>& table, std::string_view raw) {
    for (const RawValue<E>& entry : table)
        if (entry.raw == raw) return entry.value;
    return std::nullopt;
}

// Every enumerator of the table, in table order.
template <typename E, size_t N>
constexpr std::array<E, N> valuesOf(const RawTable<E, N>& table) {
    std::array<E, N> values{};
    for (size_t i = 0; i < N; ++i) values[i] = table[i].value;
    return values;
}

}  // namespace plovik

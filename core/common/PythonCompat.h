#pragma once

#include "core/common/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Text and number rules that make reported figures agree digit for digit with an audit written in Python.
namespace plovik::PythonCompat {

// Number of Unicode scalar values of UTF-8 text.
int64_t len(std::string_view text);
// Python's str.isspace set.
bool isSpace(char32_t scalar);
// Scalars left once leading and trailing whitespace is removed.
int64_t strippedLength(std::string_view text);
// Truncation toward zero; saturates at the 64-bit limits (0 for NaN).
int64_t toInt(double value);
std::optional<int64_t> median(std::vector<int64_t> values);
// "%.1f" (exact value, ties to even) read back as a double.
double round1(double value);
// "%.<precision>f" of the exact binary value, ties to even, whatever the process locale; empty for a precision
// the buffer cannot hold.
std::string fixedText(double value, int precision);
// A whole number held in a double, in plain digits, -0 as 0; never a cast, so any finite value prints.
std::string wholeText(double whole);
std::optional<double> intPercent(int64_t part, int64_t whole);
std::optional<double> doublePercent(double part, int64_t whole);
// Python's repr of a float: shortest round-trip text, ".0" for whole numbers, exponent from 1e16 and below 1e-4.
std::string floatRepr(double value);
// Length of json.dumps(value) with default settings; a missing ref measures as null.
int64_t jsonLength(JsonRef value);

}  // namespace plovik::PythonCompat

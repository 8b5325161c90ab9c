#pragma once

#include "core/common/Errors.h"
#include "core/common/Json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Strict reading of the stored JSON forms of the analysis types: every required key must be present with a
// value of the right type, and numbers must be finite. Failures throw DecodeError naming the value and the key.
namespace plovik::StrictJson {

[[noreturn]] void fail(std::string_view what, std::string_view problem);

JsonRef object(JsonRef value, std::string_view what);
JsonRef member(JsonRef object, std::string_view key, std::string_view what);

// A finite number; an integer written without a fraction counts as well.
double number(JsonRef object, std::string_view key, std::string_view what);
// An integer that fits 64 bits; a number with a zero fraction is accepted.
int64_t integer(JsonRef object, std::string_view key, std::string_view what);
std::string string(JsonRef object, std::string_view key, std::string_view what);
// Missing or null: nothing; otherwise as above.
std::optional<double> optionalNumber(JsonRef object, std::string_view key, std::string_view what);
std::optional<int64_t> optionalInteger(JsonRef object, std::string_view key, std::string_view what);

// Decodes a whole text with a decoder of the calling thread; throws when it is not one JSON value.
JsonRef decode(JsonDecoder& decoder, std::string_view json, std::string_view what);

}  // namespace plovik::StrictJson

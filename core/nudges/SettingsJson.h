#pragma once

#include "core/common/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading and editing the untyped JSON objects of settings files (Claude Code's settings, nudge.json). An
// object keeps every member as read, repeated keys and each number's text included, so whatever the nudges do
// not touch is written back as it was. A key is looked up at its last occurrence, as the JSON readers of
// Claude Code and of the scripts see it.
namespace plovik::SettingsJson {

using Object = JSONValue::Object;
using Array = JSONValue::Array;

// The value under key, or null when the object has no such member.
const JSONValue* find(const Object& object, std::string_view key);
// Sets key to value: the first occurrence is replaced and later ones removed, or the member is appended.
void set(Object& object, std::string_view key, JSONValue value);
// Removes every occurrence of key.
void remove(Object& object, std::string_view key);

// The payload of a value when it is of that kind, else null (a null value pointer too).
const Object* asObject(const JSONValue* value);
const Array* asArray(const JSONValue* value);
const std::string* asString(const JSONValue* value);

// A JSON number, or a Boolean as 1 or 0, as an integer: the fraction cut toward zero, a value beyond the
// signed 64-bit range clamped to its end. Nothing for any other value.
std::optional<int64_t> wholeNumber(const JSONValue& value);
// A JSON number, or a Boolean as 1 or 0, as a double (a number too large for a double is an infinity).
std::optional<double> numberValue(const JSONValue& value);

// Deep equality of JSON values as a JSON reader of untyped values sees them: objects as maps (member order
// does not matter; a repeated key counts at its last occurrence), arrays in order, numbers by value (365,
// 365.0 and 3.65e2 are equal), Booleans apart from numbers.
bool sameValue(const JSONValue& a, const JSONValue& b);

// The bytes decoded as one JSON value whose top level is an object; nothing for anything else.
std::optional<Object> decodeObject(std::string_view bytes);

// Whether every byte is a tab, line feed, carriage return or space (an empty text too).
bool isJsonWhitespace(std::string_view bytes);

// The text of a JSON object with its top-level member `key` set to `value` (written on one line) and every other
// byte as it was: the value replaced where the key stands once, else a member added after the last one and spaced
// as that one is. Nothing when the text is no JSON object, holds the key more than once or has no member to take
// the spacing from.
std::optional<std::string> withMemberInPlace(std::string_view objectText, std::string_view key, const JSONValue& value);

}  // namespace plovik::SettingsJson

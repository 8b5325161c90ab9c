#include "core/nudges/SettingsJson.h"

#include "core/common/Json.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <variant>

namespace plovik::SettingsJson {

namespace {

// A number's exact value where one exists: 64-bit integers and decimal texts within long double's range are
// held without loss on x86-64, so 9007199254740993 and 9007199254740992 stay apart.
std::optional<long double> exactNumber(const JSONValue& value) {
    const auto& payload = value.payload();
    if (const auto* b = std::get_if<bool>(&payload)) return *b ? 1.0L : 0.0L;
    if (const auto* i = std::get_if<int64_t>(&payload)) return static_cast<long double>(*i);
    if (const auto* d = std::get_if<double>(&payload)) return static_cast<long double>(*d);
    const auto* text = std::get_if<JSONValue::NumberText>(&payload);
    if (!text) return std::nullopt;
    long double number = 0;
    const char* first = text->text.data();
    const char* last = first + text->text.size();
    const auto [ptr, ec] = std::from_chars(first, last, number);
    if (ec == std::errc() && ptr == last) return number;
    // Beyond even long double: decode it as the log reader does (a huge magnitude is an infinity, a tiny one 0).
    JsonDecoder decoder;
    const JsonRef ref = decoder.decode(text->text);
    if (ref.is(JsonKind::Double)) return static_cast<long double>(ref.node()->number);
    return std::nullopt;
}

bool isNumber(const JSONValue& value) {
    const auto kind = value.kind();
    return kind == JSONValue::Kind::Int || kind == JSONValue::Kind::Double || kind == JSONValue::Kind::Number;
}

// Where one member of an object stands in its text: the white space before it (after the "{" or the ","), its
// key's token and its value's.
struct MemberSpan {
    size_t lead = 0;
    size_t keyStart = 0;
    size_t keyEnd = 0;
    size_t valueStart = 0;
    size_t valueEnd = 0;
};

size_t skipSpace(std::string_view text, size_t at) {
    while (at < text.size() && isJsonWhitespace(text.substr(at, 1))) ++at;
    return at;
}

// Past the string token whose opening quote is at `at`.
size_t skipString(std::string_view text, size_t at) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') ++i;
        else if (text[i] == '"') return i + 1;
    }
    return text.size();
}

// Past the value that starts at `at` of a valid JSON text.
size_t skipValue(std::string_view text, size_t at) {
    if (at >= text.size()) return at;
    if (text[at] == '"') return skipString(text, at);
    if (text[at] == '{' || text[at] == '[') {
        int depth = 0;
        for (size_t i = at; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                i = skipString(text, i) - 1;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return text.size();
    }
    while (at < text.size() && !isJsonWhitespace(text.substr(at, 1)) && text[at] != ',' && text[at] != '}' &&
           text[at] != ']')
        ++at;
    return at;
}

// The top-level members of a text that is one JSON object, in text order; nothing for any other text.
std::optional<std::vector<MemberSpan>> topLevelMembers(std::string_view text) {
    if (!decodeObject(text)) return std::nullopt;
    size_t at = skipSpace(text, 0);
    if (at >= text.size() || text[at] != '{') return std::nullopt;
    std::vector<MemberSpan> members;
    size_t lead = at + 1;
    for (;;) {
        MemberSpan member;
        member.lead = lead;
        member.keyStart = skipSpace(text, lead);
        if (member.keyStart >= text.size() || text[member.keyStart] != '"') break;  // "}": no (more) members
        member.keyEnd = skipString(text, member.keyStart);
        const size_t colon = skipSpace(text, member.keyEnd);
        member.valueStart = skipSpace(text, colon + 1);
        member.valueEnd = skipValue(text, member.valueStart);
        members.push_back(member);
        const size_t next = skipSpace(text, member.valueEnd);
        if (next >= text.size() || text[next] != ',') break;
        lead = next + 1;
    }
    return members;
}

std::optional<std::string> decodedString(std::string_view token) {
    JsonDecoder decoder;
    const JSONValue value = JSONValue::fromDecoded(decoder.decode(token));
    const std::string* text = asString(&value);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// The members of an object with a repeated key kept at its last occurrence, by key.
std::map<std::string_view, const JSONValue*> lastMembers(const Object& object) {
    std::map<std::string_view, const JSONValue*> members;
    for (const auto& [key, value] : object) members[key] = &value;
    return members;
}

}  // namespace

const JSONValue* find(const Object& object, std::string_view key) {
    for (auto it = object.rbegin(); it != object.rend(); ++it)
        if (it->first == key) return &it->second;
    return nullptr;
}

void set(Object& object, std::string_view key, JSONValue value) {
    auto first = std::find_if(object.begin(), object.end(), [&](const auto& member) { return member.first == key; });
    if (first == object.end()) {
        object.emplace_back(std::string(key), std::move(value));
        return;
    }
    first->second = std::move(value);
    object.erase(std::remove_if(std::next(first), object.end(), [&](const auto& member) { return member.first == key; }),
                 object.end());
}

void remove(Object& object, std::string_view key) {
    std::erase_if(object, [&](const auto& member) { return member.first == key; });
}

const Object* asObject(const JSONValue* value) { return value ? std::get_if<Object>(&value->payload()) : nullptr; }
const Array* asArray(const JSONValue* value) { return value ? std::get_if<Array>(&value->payload()) : nullptr; }
const std::string* asString(const JSONValue* value) {
    return value ? std::get_if<std::string>(&value->payload()) : nullptr;
}

std::optional<int64_t> wholeNumber(const JSONValue& value) {
    if (const auto* i = std::get_if<int64_t>(&value.payload())) return *i;
    const std::optional<long double> number = exactNumber(value);
    if (!number) return std::nullopt;
    // 2^63 is the first value past the range; every long double below it truncates into int64.
    if (*number >= 9223372036854775808.0L) return std::numeric_limits<int64_t>::max();
    if (*number <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(*number);
}

std::optional<double> numberValue(const JSONValue& value) {
    const std::optional<long double> number = exactNumber(value);
    if (!number) return std::nullopt;
    return static_cast<double>(*number);
}

bool sameValue(const JSONValue& a, const JSONValue& b) {
    if (isNumber(a) && isNumber(b)) return exactNumber(a) == exactNumber(b);
    if (a.kind() != b.kind()) return false;
    if (const auto* left = std::get_if<Array>(&a.payload())) {
        const auto& right = std::get<Array>(b.payload());
        return std::equal(left->begin(), left->end(), right.begin(), right.end(), sameValue);
    }
    if (const auto* left = std::get_if<Object>(&a.payload())) {
        const auto leftMembers = lastMembers(*left);
        const auto rightMembers = lastMembers(std::get<Object>(b.payload()));
        return std::equal(leftMembers.begin(), leftMembers.end(), rightMembers.begin(), rightMembers.end(),
                          [](const auto& l, const auto& r) { return l.first == r.first && sameValue(*l.second, *r.second); });
    }
    return a == b;
}

std::optional<Object> decodeObject(std::string_view bytes) {
    JsonDecoder decoder;
    const JsonRef root = decoder.decode(bytes);
    if (!root.isObject()) return std::nullopt;
    return std::get<Object>(JSONValue::fromDecoded(root).payload());
}

bool isJsonWhitespace(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; });
}

std::optional<std::string> withMemberInPlace(std::string_view objectText, std::string_view key, const JSONValue& value) {
    const std::optional<std::vector<MemberSpan>> members = topLevelMembers(objectText);
    if (!members || members->empty()) return std::nullopt;
    const auto tokenOf = [&](size_t from, size_t to) { return objectText.substr(from, to - from); };
    const MemberSpan* found = nullptr;
    for (const MemberSpan& member : *members) {
        if (decodedString(tokenOf(member.keyStart, member.keyEnd)) != key) continue;
        if (found) return std::nullopt;
        found = &member;
    }
    const JSONValue::Style oneLine{.indent = -1, .asciiOnly = false, .escapeSlash = false, .sortKeys = false, .pythonFloats = false};
    const std::string written = value.render(oneLine);
    std::string text(objectText);
    if (found) return text.replace(found->valueStart, found->valueEnd - found->valueStart, written);

    // A new last member, led and spaced as the last one: on a line of its own where that one has its own line.
    const MemberSpan& last = members->back();
    const std::string_view colon = tokenOf(last.keyEnd, last.valueStart);
    std::string lead(tokenOf(last.lead, last.keyStart));
    if (members->size() == 1 && lead.find('\n') == std::string::npos)
        lead = colon.find_first_of(" \t") == std::string_view::npos ? "" : " ";
    const std::string member = "," + lead + JSONValue::string(std::string(key)).render(oneLine) + std::string(colon) + written;
    return text.insert(last.valueEnd, member);
}

}  // namespace plovik::SettingsJson

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace plovik {

// An ordered JSON document for writing: objects keep members in the order they were added.
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::vector<std::pair<std::string, JSONValue>>;
    enum class Kind { Bool, Int, Double, String, Array, Object, Null };

    JSONValue() = default;  // null
    static JSONValue boolean(bool b);
    static JSONValue integer(int64_t i);
    static JSONValue number(double d);
    static JSONValue string(std::string s);
    static JSONValue string(const char* s) { return string(std::string(s)); }  // literals: no ambiguity with the optional
    static JSONValue array(Array elements = {});
    static JSONValue object(Object members = {});
    // null when the optional is empty
    static JSONValue integer(std::optional<int64_t> i);
    static JSONValue number(std::optional<double> d);
    static JSONValue string(std::optional<std::string> s);

    Kind kind() const;
    // Appends to an array / adds a member to an object (duplicates allowed); returns *this.
    JSONValue& push(JSONValue element);
    JSONValue& add(std::string key, JSONValue value);

    // Indented text (indent spaces per level), ASCII only, no final line feed.
    std::string render(int indent) const;
    // One-line text with "," and ":" separators and no spaces, ASCII only.
    std::string compact() const;
    // The text as a quoted, ASCII-only JSON string.
    static std::string escaped(std::string_view text);

    bool operator==(const JSONValue& other) const;

    // The payload; the alternative index follows Kind.
    using Payload = std::variant<bool, int64_t, double, std::string, Array, Object, std::monostate>;
    const Payload& payload() const { return m_payload; }

private:
    explicit JSONValue(Payload payload) : m_payload(std::move(payload)) {}
    Payload m_payload{std::monostate{}};
};

}  // namespace plovik

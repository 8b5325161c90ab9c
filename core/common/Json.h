#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace plovik {

// A decoded JSON text, read strictly: the whole input must be one valid JSON value (valid UTF-8,
// no trailing bytes, no NaN or Infinity, nesting within the parser's limit). Objects keep every
// member in text order; a key that appears twice is looked up with its last value.
//
// Nodes are laid out in document order; a container's children follow it, each child's subtree
// taking `size` nodes. Strings point into the decoder's buffers and stay valid until the decoder
// decodes the next text.
enum class JsonKind : uint8_t { Null, Bool, Int, BigInt, Double, String, Array, Object };

struct JsonNode {
    JsonKind kind = JsonKind::Null;
    bool boolean = false;
    uint32_t size = 1;      // nodes in this subtree, itself included
    uint32_t children = 0;  // elements of an array, members of an object
    std::string_view key;   // the member's key when the parent is an object
    std::string_view text;  // String: the unescaped text; BigInt, Double: the number as written
    int64_t integer = 0;
    double number = 0;
};

class JsonRef;

class JsonRange {
public:
    class iterator {
    public:
        iterator(const JsonNode* node, uint32_t left) : m_node(node), m_left(left) {}
        JsonRef operator*() const;
        iterator& operator++() {
            m_node += m_node->size;
            --m_left;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_left == other.m_left; }

    private:
        const JsonNode* m_node;
        uint32_t m_left;
    };
    JsonRange(const JsonNode* first, uint32_t count) : m_first(first), m_count(count) {}
    iterator begin() const { return {m_first, m_count}; }
    iterator end() const { return {m_first, 0}; }
    uint32_t size() const { return m_count; }

private:
    const JsonNode* m_first;
    uint32_t m_count;
};

// A view of one node, or of nothing (a missing value). Reading follows the log conventions:
// a missing key or a value of another kind is absent text, an absent object or a count of 0.
class JsonRef {
public:
    JsonRef() = default;
    explicit JsonRef(const JsonNode* node) : m_node(node) {}

    bool exists() const { return m_node != nullptr; }
    JsonKind kind() const { return m_node ? m_node->kind : JsonKind::Null; }
    bool is(JsonKind k) const { return m_node && m_node->kind == k; }
    bool isObject() const { return is(JsonKind::Object); }
    bool isArray() const { return is(JsonKind::Array); }
    bool isString() const { return is(JsonKind::String); }
    bool isNumber() const { return is(JsonKind::Int) || is(JsonKind::BigInt) || is(JsonKind::Double); }
    const JsonNode* node() const { return m_node; }
    std::string_view key() const { return m_node ? m_node->key : std::string_view{}; }

    // The member under key (its last occurrence); a missing ref when this is no object or has no such key.
    JsonRef get(std::string_view key) const;
    // "x as text": the member when it is a string.
    std::optional<std::string_view> text(std::string_view key) const;
    // "x as object": the member when it is an object, else a missing ref.
    JsonRef object(std::string_view key) const;
    // "count x": a number or Boolean as a signed 64-bit integer (fraction dropped toward zero), else 0.
    int64_t count(std::string_view key) const;
    // "count x" of a value that can only lie between 0 and `most`: no value when x is a number outside that
    // range as written (below 0, above `most`, or an integer beyond 64 bits), which is no count at all.
    std::optional<int64_t> countWithin(std::string_view key, int64_t most) const;

    // This value as text / as a count, by the same rules.
    std::optional<std::string_view> asText() const;
    int64_t asCount() const;
    std::optional<int64_t> asCountWithin(int64_t most) const;

    // Elements of an array or members of an object (each member's key() is its key); empty otherwise.
    JsonRange children() const;

private:
    const JsonNode* m_node = nullptr;
};

inline JsonRef JsonRange::iterator::operator*() const { return JsonRef(m_node); }

// Decodes JSON texts; one per thread (it owns simdjson's parser and the node buffer).
class JsonDecoder {
public:
    JsonDecoder();
    ~JsonDecoder();
    JsonDecoder(const JsonDecoder&) = delete;
    JsonDecoder& operator=(const JsonDecoder&) = delete;

    // Bytes that must be readable past the end of a text given to decodePadded.
    static constexpr size_t kPadding = 64;

    // Decodes `text`, whose buffer has at least kPadding readable bytes after its end (any content).
    // Gives the root, or a missing ref when the text is not one valid JSON value.
    JsonRef decodePadded(std::string_view text);
    // Same, copying the text into a padded buffer first.
    JsonRef decode(std::string_view text);

    // A line of a log is decoded only when the memory its decoding takes stays within kLineMemoryFactor times
    // its length plus kLineMemoryAllowance; the caller holds the line itself. Without such a bound a line of
    // densely packed values ("[0,0,0,...]") costs some 45 times its length. Lines shorter than
    // kMeasuredLineLength always fit and are decoded without being measured.
    static constexpr uint64_t kLineMemoryFactor = 3;
    static constexpr uint64_t kLineMemoryAllowance = uint64_t{4} << 20;
    static constexpr size_t kMeasuredLineLength = size_t{64} << 10;

    // What decoding a text costs in memory, counted without decoding it: simdjson's structural index (4 bytes
    // per operator outside strings and per start of a string or other scalar), the unescaped strings (at most
    // their bytes as written) and one node per value. `nodes` is exact for valid JSON and at most one short of
    // the nodes made before the walk stops on an invalid text.
    struct Cost {
        uint64_t structurals = 0;
        uint64_t stringBytes = 0;
        uint64_t nodes = 0;
        uint64_t bytes() const;
    };
    // Counts until the cost passes `limit` (then it is only known to be above it).
    static Cost measure(std::string_view text, uint64_t limit = UINT64_MAX);

    // decodePadded for a line of a log: a text whose decoding would cost more than the bound above is refused
    // (a missing ref, as for invalid JSON) before any of it is decoded.
    JsonRef decodeLine(std::string_view text);

    // Gives back the memory kept from decoding a long text (simdjson's buffers, the node array), if any; refs
    // from the last decode may become invalid. Decoding a short text after a long one does this by itself.
    void trim();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace plovik

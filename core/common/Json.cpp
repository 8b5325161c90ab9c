#include "core/common/Json.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace plovik {

static_assert(JsonDecoder::kPadding >= simdjson::SIMDJSON_PADDING);

namespace {

int64_t doubleToCount(double d) {
    // Doubles outside the signed 64-bit range (and NaN) are not counts; 2^63 itself is out of range.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0;
    return static_cast<int64_t>(d);
}

// Containers may nest fewer than this many levels, the root counting as depth 1.
constexpr int kMaxDepth = 1000;

// Decoding a text longer than this leaves memory to give back (see JsonDecoder::trim).
constexpr size_t kKeptTextLength = size_t{4} << 20;

// The longest line that could ever cost more than the bound (36 bytes a byte: a structural and half a node
// for each) is shorter than the lines that are measured.
static_assert(JsonDecoder::kMeasuredLineLength * (4 + sizeof(JsonNode) / 2) <= JsonDecoder::kLineMemoryAllowance);

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The power of ten of a valid, non-zero number token's first significant digit ("123e-5" gives -3, "0.05" gives
// -2), saturated far beyond any double's range. Its sign tells a huge number from a tiny one whatever the
// sign of the written exponent ("1000...0e-10" with 500 zeros is huge).
int64_t decimalExponent(std::string_view token) {
    const size_t e = token.find_first_of("eE");
    const std::string_view mantissa = token.substr(0, e);
    const size_t point = mantissa.find('.');
    const size_t integerEnd = point == std::string_view::npos ? mantissa.size() : point;
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    const int64_t power =
        first < integerEnd ? static_cast<int64_t>(integerEnd - first) - 1 : -static_cast<int64_t>(first - integerEnd);
    if (e == std::string_view::npos) return power;
    int64_t exponent = 0;
    size_t i = e + 1;
    const bool minus = i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    for (; i < token.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (token[i] - '0'), int64_t{1} << 40);
    return power + (minus ? -exponent : exponent);
}

// Checks a JSON number token and fills the node: Int, BigInt (integral beyond 64 bits) or Double.
bool readNumber(std::string_view token, JsonNode& node) {
    while (!token.empty() && isJsonSpace(token.back())) token.remove_suffix(1);
    size_t i = 0;
    const size_t n = token.size();
    if (i < n && token[i] == '-') ++i;
    if (i >= n) return false;
    if (token[i] == '0') {
        ++i;
    } else if (isDigit(token[i])) {
        while (i < n && isDigit(token[i])) ++i;
    } else {
        return false;
    }
    bool integral = true;
    if (i < n && token[i] == '.') {
        integral = false;
        ++i;
        if (i >= n || !isDigit(token[i])) return false;
        while (i < n && isDigit(token[i])) ++i;
    }
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        integral = false;
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
        if (i >= n || !isDigit(token[i])) return false;
        while (i < n && isDigit(token[i])) ++i;
    }
    if (i != n) return false;

    const char* first = token.data();
    const char* last = token.data() + n;
    if (integral) {
        int64_t value = 0;
        auto [ptr, ec] = std::from_chars(first, last, value);
        if (ec == std::errc() && ptr == last) {
            node.kind = JsonKind::Int;
            node.integer = value;
        } else {
            node.kind = JsonKind::BigInt;
            node.text = token;
        }
        return true;
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
        // As Python reads them: a huge magnitude is an infinity, a tiny one zero.
        const bool negative = token.front() == '-';
        const double infinity = std::numeric_limits<double>::infinity();
        value = decimalExponent(token.substr(0, n)) < 0 ? (negative ? -0.0 : 0.0) : (negative ? -infinity : infinity);
    } else if (ec != std::errc() || ptr != last) {
        return false;
    }
    node.kind = JsonKind::Double;
    node.number = value;
    node.text = token;
    return true;
}

}  // namespace

struct JsonDecoder::Impl {
    simdjson::ondemand::parser parser;
    std::vector<JsonNode> nodes;
    std::string copy;

    simdjson::error_code walk(simdjson::ondemand::value value, std::string_view key, int depth);
    simdjson::error_code walkObject(simdjson::ondemand::object object, size_t index, int depth);
    simdjson::error_code walkArray(simdjson::ondemand::array array, size_t index, int depth);
    JsonRef decode(const char* data, size_t length, size_t capacity, size_t expectedNodes = 0);
    void trim();
};

simdjson::error_code JsonDecoder::Impl::walkObject(simdjson::ondemand::object object, size_t index, int depth) {
    uint32_t members = 0;
    for (auto field : object) {
        std::string_view key;
        if (auto error = field.unescaped_key().get(key)) return error;
        simdjson::ondemand::value value;
        if (auto error = field.value().get(value)) return error;
        if (auto error = walk(value, key, depth + 1)) return error;
        ++members;
    }
    nodes[index].children = members;
    nodes[index].size = static_cast<uint32_t>(nodes.size() - index);
    return simdjson::SUCCESS;
}

simdjson::error_code JsonDecoder::Impl::walkArray(simdjson::ondemand::array array, size_t index, int depth) {
    uint32_t elements = 0;
    for (auto element : array) {
        simdjson::ondemand::value value;
        if (auto error = element.get(value)) return error;
        if (auto error = walk(value, {}, depth + 1)) return error;
        ++elements;
    }
    nodes[index].children = elements;
    nodes[index].size = static_cast<uint32_t>(nodes.size() - index);
    return simdjson::SUCCESS;
}

simdjson::error_code JsonDecoder::Impl::walk(simdjson::ondemand::value value, std::string_view key, int depth) {
    const size_t index = nodes.size();
    nodes.emplace_back();
    nodes[index].key = key;
    simdjson::ondemand::json_type type;
    if (auto error = value.type().get(type)) return error;
    // Containers nested deeper than the parser's limit make the text invalid (and keep the walk's stack bounded).
    if (depth >= kMaxDepth && (type == simdjson::ondemand::json_type::object || type == simdjson::ondemand::json_type::array))
        return simdjson::DEPTH_ERROR;
    switch (type) {
        case simdjson::ondemand::json_type::object: {
            nodes[index].kind = JsonKind::Object;
            simdjson::ondemand::object object;
            if (auto error = value.get_object().get(object)) return error;
            return walkObject(object, index, depth);
        }
        case simdjson::ondemand::json_type::array: {
            nodes[index].kind = JsonKind::Array;
            simdjson::ondemand::array array;
            if (auto error = value.get_array().get(array)) return error;
            return walkArray(array, index, depth);
        }
        case simdjson::ondemand::json_type::string: {
            std::string_view text;
            if (auto error = value.get_string().get(text)) return error;
            nodes[index].kind = JsonKind::String;
            nodes[index].text = text;
            return simdjson::SUCCESS;
        }
        case simdjson::ondemand::json_type::number: {
            std::string_view token;
            token = value.raw_json_token();
            return readNumber(token, nodes[index]) ? simdjson::SUCCESS : simdjson::NUMBER_ERROR;
        }
        case simdjson::ondemand::json_type::boolean: {
            bool b = false;
            if (auto error = value.get_bool().get(b)) return error;
            nodes[index].kind = JsonKind::Bool;
            nodes[index].boolean = b;
            return simdjson::SUCCESS;
        }
        case simdjson::ondemand::json_type::null: {
            bool isNull = false;
            if (auto error = value.is_null().get(isNull)) return error;
            return isNull ? simdjson::SUCCESS : simdjson::N_ATOM_ERROR;
        }
    }
    return simdjson::INCORRECT_TYPE;
}

// Leaves `copy` alone: the text being decoded may be in it.
void JsonDecoder::Impl::trim() {
    if (parser.capacity() > kKeptTextLength) parser = simdjson::ondemand::parser{};
    if (nodes.capacity() * sizeof(JsonNode) > kKeptTextLength) std::vector<JsonNode>().swap(nodes);
}

JsonRef JsonDecoder::Impl::decode(const char* data, size_t length, size_t capacity, size_t expectedNodes) {
    // simdjson's buffers and the node array keep the size of the longest text decoded; a short text after a
    // long one gives that memory back rather than keep it for the thread's life.
    if (length <= kKeptTextLength) trim();
    nodes.clear();
    // A measured text gets its nodes at once: growing the array step by step would hold the old and the new
    // array together, twice the memory it was measured for.
    if (expectedNodes > 0) nodes.reserve(expectedNodes);
    // A byte-order mark is not part of JSON text.
    if (length >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) return {};
    simdjson::ondemand::document doc;
    if (parser.iterate(data, length, capacity).get(doc)) return {};
    simdjson::ondemand::json_type type;
    if (doc.type().get(type)) return {};
    nodes.emplace_back();
    simdjson::error_code error = simdjson::SUCCESS;
    if (type == simdjson::ondemand::json_type::object) {
        nodes[0].kind = JsonKind::Object;
        simdjson::ondemand::object object;
        error = doc.get_object().get(object);
        if (!error) error = walkObject(object, 0, 1);
    } else if (type == simdjson::ondemand::json_type::array) {
        nodes[0].kind = JsonKind::Array;
        simdjson::ondemand::array array;
        error = doc.get_array().get(array);
        if (!error) error = walkArray(array, 0, 1);
    } else if (type == simdjson::ondemand::json_type::string) {
        std::string_view text;
        error = doc.get_string().get(text);
        nodes[0].kind = JsonKind::String;
        nodes[0].text = text;
    } else if (type == simdjson::ondemand::json_type::number) {
        // Reading a number's token does not move the iterator past it, so the rest of the text is looked at
        // here: nothing but white space may follow ("1 2" is not one value).
        std::string_view token;
        error = doc.raw_json_token().get(token);
        if (!error && !readNumber(token, nodes[0])) error = simdjson::NUMBER_ERROR;
        if (!error && !std::all_of(token.data() + token.size(), data + length, isJsonSpace))
            error = simdjson::TRAILING_CONTENT;
    } else if (type == simdjson::ondemand::json_type::boolean) {
        bool b = false;
        error = doc.get_bool().get(b);
        nodes[0].kind = JsonKind::Bool;
        nodes[0].boolean = b;
    } else {
        // simdjson's own check of a root null looks at the wrong byte after it: it refuses "null\n" and takes
        // "nullx " for null. The whole text must be "null" between white space.
        std::string_view text(data, length);
        while (!text.empty() && isJsonSpace(text.front())) text.remove_prefix(1);
        while (!text.empty() && isJsonSpace(text.back())) text.remove_suffix(1);
        if (text != "null") error = simdjson::N_ATOM_ERROR;
    }
    // After any other root value the iterator must have consumed every token: anything left is trailing garbage.
    if (!error && type != simdjson::ondemand::json_type::number && type != simdjson::ondemand::json_type::null &&
        doc.current_location().error() != simdjson::OUT_OF_BOUNDS) {
        error = simdjson::TRAILING_CONTENT;
    }
    if (error) {
        nodes.clear();
        return {};
    }
    return JsonRef(nodes.data());
}

JsonDecoder::JsonDecoder() : m_impl(std::make_unique<Impl>()) {}
JsonDecoder::~JsonDecoder() = default;

uint64_t JsonDecoder::Cost::bytes() const {
    // One node more than counted: the walk may make one for an invalid token before it stops.
    return 4 * structurals + stringBytes + sizeof(JsonNode) * (nodes + 1);
}

JsonDecoder::Cost JsonDecoder::measure(std::string_view text, uint64_t limit) {
    Cost cost;
    const char* const data = text.data();
    const size_t n = text.size();
    bool inScalar = false;       // the previous byte belongs to a number, a literal or stray text
    bool stringEnded = false;    // a string just ended: a ':' after it makes it a key, which has no node
    for (size_t i = 0; i < n; ++i) {
        const char c = data[i];
        if (isJsonSpace(c)) {
            inScalar = false;
            continue;
        }
        if (stringEnded) {
            stringEnded = false;
            if (c != ':') ++cost.nodes;
        }
        switch (c) {
            case '{':
            case '[':
                ++cost.nodes;
                [[fallthrough]];
            case '}':
            case ']':
            case ',':
            case ':':
                ++cost.structurals;
                inScalar = false;
                break;
            case '"': {
                ++cost.structurals;
                // The closing quote is the next one not escaped, i.e. not after an odd run of backslashes.
                size_t end = n;
                for (size_t from = i + 1; from < n;) {
                    const void* quote = std::memchr(data + from, '"', n - from);
                    if (!quote) break;
                    const size_t at = static_cast<size_t>(static_cast<const char*>(quote) - data);
                    size_t run = at;
                    while (run > i + 1 && data[run - 1] == '\\') --run;
                    if ((at - run) % 2 == 0) {
                        end = at;
                        break;
                    }
                    from = at + 1;
                }
                cost.stringBytes += std::min(end, n - 1) - i + 1;
                i = end;
                stringEnded = end < n;
                inScalar = false;  // simdjson starts a new scalar right after a closing quote
                break;
            }
            default:
                if (!inScalar) {
                    ++cost.structurals;
                    ++cost.nodes;
                    inScalar = true;
                }
                continue;
        }
        if (cost.bytes() > limit) return cost;
    }
    if (stringEnded) ++cost.nodes;
    return cost;
}

JsonRef JsonDecoder::decodeLine(std::string_view text) {
    size_t expectedNodes = 0;
    if (text.size() >= kMeasuredLineLength) {
        const uint64_t limit = kLineMemoryFactor * text.size() + kLineMemoryAllowance;
        const Cost cost = measure(text, limit);
        if (cost.bytes() > limit) {
            m_impl->nodes.clear();
            return {};
        }
        expectedNodes = static_cast<size_t>(cost.nodes) + 1;
    }
    return m_impl->decode(text.data(), text.size(), text.size() + kPadding, expectedNodes);
}

void JsonDecoder::trim() {
    m_impl->trim();
    if (m_impl->copy.capacity() > kKeptTextLength) std::string().swap(m_impl->copy);
}

JsonRef JsonDecoder::decodePadded(std::string_view text) {
    return m_impl->decode(text.data(), text.size(), text.size() + kPadding);
}

JsonRef JsonDecoder::decode(std::string_view text) {
    if (text.size() <= kKeptTextLength && m_impl->copy.capacity() > kKeptTextLength) std::string().swap(m_impl->copy);
    m_impl->copy.assign(text);
    m_impl->copy.resize(text.size() + kPadding, '\0');
    return m_impl->decode(m_impl->copy.data(), text.size(), m_impl->copy.size());
}

JsonRef JsonRef::get(std::string_view key) const {
    if (!isObject()) return {};
    const JsonNode* found = nullptr;
    const JsonNode* child = m_node + 1;
    for (uint32_t i = 0; i < m_node->children; ++i) {
        if (child->key == key) found = child;
        child += child->size;
    }
    return JsonRef(found);
}

std::optional<std::string_view> JsonRef::asText() const {
    if (!isString()) return std::nullopt;
    return m_node->text;
}

int64_t JsonRef::asCount() const {
    if (!m_node) return 0;
    switch (m_node->kind) {
        case JsonKind::Int: return m_node->integer;
        case JsonKind::Bool: return m_node->boolean ? 1 : 0;
        case JsonKind::Double: return doubleToCount(m_node->number);
        default: return 0;
    }
}

std::optional<int64_t> JsonRef::asCountWithin(int64_t most) const {
    if (!m_node) return 0;
    switch (m_node->kind) {
        case JsonKind::Int:
            if (m_node->integer < 0 || m_node->integer > most) return std::nullopt;
            return m_node->integer;
        case JsonKind::BigInt: return std::nullopt;  // beyond 64 bits either way
        case JsonKind::Double:
            // Compared as written, so -0.5 is out of range although its count would be 0; NaN never decodes.
            if (!(m_node->number >= 0 && m_node->number <= static_cast<double>(most))) return std::nullopt;
            return doubleToCount(m_node->number);
        default: return asCount();
    }
}

std::optional<std::string_view> JsonRef::text(std::string_view key) const { return get(key).asText(); }

JsonRef JsonRef::object(std::string_view key) const {
    JsonRef value = get(key);
    return value.isObject() ? value : JsonRef();
}

int64_t JsonRef::count(std::string_view key) const { return get(key).asCount(); }

std::optional<int64_t> JsonRef::countWithin(std::string_view key, int64_t most) const {
    return get(key).asCountWithin(most);
}

JsonRange JsonRef::children() const {
    if (!isObject() && !isArray()) return {nullptr, 0};
    return {m_node + 1, m_node->children};
}

}  // namespace plovik

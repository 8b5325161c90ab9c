#include "core/common/PythonCompat.h"

#include "core/common/Saturating.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace plovik::PythonCompat {

namespace {

__extension__ typedef __int128 Wide;

constexpr uint64_t kHighBits = 0x8080808080808080ULL;
constexpr uint64_t kOnes = 0x0101010101010101ULL;

uint64_t load8(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    return word;
}

// Nonzero exactly when some byte of `word` is below `n` (n ≤ 128); which bits are set means nothing more.
constexpr uint64_t bytesBelow(uint64_t word, uint8_t n) {
    return (word - kOnes * n) & ~word & kHighBits;
}
constexpr uint64_t bytesEqual(uint64_t word, uint8_t c) {
    return bytesBelow(word ^ (kOnes * c), 1);
}

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// Decodes the scalar starting at text[pos] and advances pos. Bytes that do not form a scalar count as
// one scalar each (U+FFFD), so damaged text never reads out of bounds.
char32_t decodeForward(std::string_view text, size_t& pos) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    size_t length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    char32_t scalar = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if (!isContinuation(b)) {
            ++pos;
            return 0xFFFD;
        }
        scalar = (scalar << 6) | (b & 0x3F);
    }
    pos += length;
    return scalar;
}

// The scalar that ends just before text[end]; moves end to its first byte.
char32_t decodeBackward(std::string_view text, size_t& end) {
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && isContinuation(static_cast<unsigned char>(text[start]))) --start;
    size_t pos = start;
    const char32_t scalar = decodeForward(text, pos);
    if (pos != end) {  // not one whole sequence: the last byte stands alone
        end -= 1;
        return 0xFFFD;
    }
    end = start;
    return scalar;
}

// The length each byte of a string adds to its json.dumps text: the whole escape on a scalar's first
// byte, nothing on continuation bytes.
constexpr std::array<uint8_t, 256> kEscapedWeight = [] {
    std::array<uint8_t, 256> weight{};
    for (int b = 0; b < 256; ++b) {
        if (b < 0x20)
            weight[b] = 6;
        else if (b < 0x80)
            weight[b] = 1;
        else if (b < 0xC0)
            weight[b] = 0;
        else if (b < 0xF0)
            weight[b] = 6;
        else
            weight[b] = 12;
    }
    for (int b : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) weight[b] = 2;
    return weight;
}();

int64_t stringJsonLength(std::string_view text) {
    int64_t length = 2;
    const char* p = text.data();
    const char* end = p + text.size();
    for (; end - p >= 8; p += 8) {
        const uint64_t word = load8(p);
        // Eight printable ASCII bytes with no quote or backslash: one each.
        if (((word & kHighBits) | bytesBelow(word, 0x20) | bytesEqual(word, '"') | bytesEqual(word, '\\')) == 0) {
            length += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i) length += kEscapedWeight[static_cast<unsigned char>(p[i])];
    }
    for (; p < end; ++p) length += kEscapedWeight[static_cast<unsigned char>(*p)];
    return length;
}

int64_t integerLength(int64_t value) {
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    int64_t digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits + (value < 0 ? 1 : 0);
}

// The shortest round-trip digits of a finite double and its decimal exponent (value = d.ddd × 10^exponent),
// from which Python's repr is laid out.
struct ShortestDigits {
    explicit ShortestDigits(double value) {
        const auto printed = std::to_chars(m_buffer, m_buffer + sizeof m_buffer, value, std::chars_format::scientific);
        const char* p = m_buffer;
        negative = *p == '-';
        if (negative) ++p;
        // "d.ddde±xx": move the leading digit next to the others so they read as one run.
        char* e = std::find(m_buffer, printed.ptr, 'e');
        if (e - p > 1) {
            m_buffer[p + 1 - m_buffer] = *p;
            ++p;
        }
        digits = std::string_view(p, static_cast<size_t>(e - p));
        const char* exponentFirst = e + 1;
        if (*exponentFirst == '+') ++exponentFirst;
        std::from_chars(exponentFirst, printed.ptr, exponent);
    }
    ShortestDigits(const ShortestDigits&) = delete;  // digits point into the buffer
    ShortestDigits& operator=(const ShortestDigits&) = delete;

    // Python switches to exponent notation below 1e-4 and from 1e16.
    bool exponentForm() const { return exponent < -4 || exponent >= 16; }

    bool negative = false;
    std::string_view digits;
    int exponent = 0;

private:
    char m_buffer[32];
};

// The length of floatRepr without building it.
int64_t floatReprLength(double value) {
    if (std::isnan(value)) return 3;
    if (std::isinf(value)) return value > 0 ? 8 : 9;
    const ShortestDigits d(value);
    const int64_t count = static_cast<int64_t>(d.digits.size());
    const int64_t sign = d.negative ? 1 : 0;
    if (d.exponentForm()) {
        const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
        return sign + count + (count > 1 ? 1 : 0) + 2 + (magnitude >= 100 ? 3 : 2);
    }
    if (d.exponent < 0) return sign + 2 + (-d.exponent - 1) + count;
    if (d.exponent + 1 >= count) return sign + d.exponent + 1 + 2;
    return sign + count + 1;
}

// Python reads a JSON object into a dict, so a key given twice is written once, with its last value.
// Marks the members to skip: every occurrence of a key but the last. Empty when no key repeats.
std::vector<bool> shadowedMembers(const JsonRange& members) {
    constexpr uint32_t kSmall = 16;
    std::vector<bool> shadowed;
    if (members.size() <= kSmall) {
        // Objects of log lines are small: comparing pairs is cheaper than sorting.
        std::string_view keys[kSmall];
        uint32_t n = 0;
        for (JsonRef member : members) keys[n++] = member.key();
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t j = i + 1; j < n; ++j) {
                if (keys[i] != keys[j]) continue;
                shadowed.resize(n);
                shadowed[i] = true;
                break;
            }
        }
        return shadowed;
    }
    std::vector<std::pair<std::string_view, uint32_t>> keys;
    keys.reserve(members.size());
    for (JsonRef member : members) keys.emplace_back(member.key(), static_cast<uint32_t>(keys.size()));
    std::sort(keys.begin(), keys.end());
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        if (keys[i].first != keys[i + 1].first) continue;
        shadowed.resize(keys.size());
        shadowed[keys[i].second] = true;
    }
    return shadowed;
}

int64_t objectJsonLength(JsonRef object) {
    const JsonRange members = object.children();
    const std::vector<bool> shadowed = shadowedMembers(members);
    int64_t length = 2;
    int64_t written = 0;
    uint32_t index = 0;
    for (JsonRef member : members) {
        const bool skip = !shadowed.empty() && shadowed[index];
        ++index;
        if (skip) continue;
        length = satAdd(length, satAdd(stringJsonLength(member.key()) + 2, jsonLength(member)));
        ++written;
    }
    return written == 0 ? 2 : satAdd(length, 2 * (written - 1));
}

}  // namespace

int64_t len(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    int64_t continuation = 0;
    for (; end - p >= 8; p += 8) {
        const uint64_t word = load8(p);
        // Continuation bytes are 10xxxxxx: high bit set and the bit below it clear. The flags, one per byte,
        // are summed by a multiply rather than a population count, which the baseline x86-64 target lacks
        // (it would become a library call).
        const uint64_t flags = (word & ~(word << 1) & kHighBits) >> 7;
        continuation += static_cast<int64_t>((flags * 0x0101010101010101ULL) >> 56);
    }
    for (; p < end; ++p) continuation += isContinuation(static_cast<unsigned char>(*p));
    return static_cast<int64_t>(text.size()) - continuation;
}

bool isSpace(char32_t s) {
    if (s < 0x80) return (s >= 0x09 && s <= 0x0D) || (s >= 0x1C && s <= 0x20);
    switch (s) {
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return s >= 0x2000 && s <= 0x200A;
    }
}

int64_t strippedLength(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        if (!isSpace(decodeForward(text, next))) break;
        begin = next;
    }
    size_t end = text.size();
    while (end > begin) {
        size_t previous = end;
        if (!isSpace(decodeBackward(text, previous))) break;
        end = previous;
    }
    return len(text.substr(begin, end - begin));
}

int64_t toInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

std::optional<int64_t> median(std::vector<int64_t> values) {
    if (values.empty()) return std::nullopt;
    const size_t n = values.size();
    const auto upper = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), upper, values.end());
    if (n % 2 == 1) return *upper;
    const int64_t lower = *std::max_element(values.begin(), upper);
    // The sum of two 64-bit values fits 128 bits; C++ division truncates towards zero as required.
    return static_cast<int64_t>((Wide(lower) + *upper) / 2);
}

std::string fixedText(double value, int precision) {
    char buffer[400];  // the largest finite double has 309 integer digits
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (printed.ec != std::errc()) return {};
    return std::string(buffer, printed.ptr);
}

std::string wholeText(double whole) {
    return fixedText(whole + 0.0, 0);
}

double round1(double value) {
    if (!std::isfinite(value)) return value;
    // to_chars rounds the exact binary value, ties to even, and never looks at the locale.
    char buffer[400];  // the largest double has 309 integer digits
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (printed.ec != std::errc()) return value;
    double result = 0;
    const auto read = std::from_chars(buffer, printed.ptr, result);
    if (read.ec != std::errc() || read.ptr != printed.ptr) return value;
    return result;
}

std::optional<double> intPercent(int64_t part, int64_t whole) {
    if (whole == 0) return std::nullopt;
    // Python multiplies without overflow; the 128-bit product converts to the same correctly rounded double.
    const double scaled = static_cast<double>(Wide(part) * 100);
    return round1(scaled / static_cast<double>(whole));
}

std::optional<double> doublePercent(double part, int64_t whole) {
    if (whole == 0) return std::nullopt;
    return round1(part * 100.0 / static_cast<double>(whole));
}

std::string floatRepr(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    const ShortestDigits d(value);
    std::string text = d.negative ? "-" : "";
    const int count = static_cast<int>(d.digits.size());
    if (d.exponentForm()) {
        text += d.digits[0];
        if (count > 1) text.append(".").append(d.digits.substr(1));
        text += d.exponent < 0 ? "e-" : "e+";
        const int magnitude = d.exponent < 0 ? -d.exponent : d.exponent;
        if (magnitude < 10) text += '0';
        text += std::to_string(magnitude);
    } else if (d.exponent < 0) {
        text.append("0.").append(static_cast<size_t>(-d.exponent - 1), '0').append(d.digits);
    } else if (d.exponent + 1 >= count) {
        text.append(d.digits).append(static_cast<size_t>(d.exponent + 1 - count), '0').append(".0");
    } else {
        const auto point = static_cast<size_t>(d.exponent + 1);
        text.append(d.digits.substr(0, point)).append(".").append(d.digits.substr(point));
    }
    return text;
}

int64_t jsonLength(JsonRef value) {
    switch (value.kind()) {
        case JsonKind::Null:
            return 4;
        case JsonKind::Bool:
            return value.node()->boolean ? 4 : 5;
        case JsonKind::Int:
            return integerLength(value.node()->integer);
        case JsonKind::BigInt:
            // Python keeps a big integer exact and prints it as it was written.
            return static_cast<int64_t>(value.node()->text.size());
        case JsonKind::Double:
            return floatReprLength(value.node()->number);
        case JsonKind::String:
            return stringJsonLength(value.node()->text);
        case JsonKind::Array: {
            const JsonRange elements = value.children();
            if (elements.size() == 0) return 2;
            int64_t length = 2 + 2 * (static_cast<int64_t>(elements.size()) - 1);
            for (JsonRef element : elements) length = satAdd(length, jsonLength(element));
            return length;
        }
        case JsonKind::Object:
            return objectJsonLength(value);
    }
    return 4;
}

}  // namespace plovik::PythonCompat

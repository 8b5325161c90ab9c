#include "core/logs/ImageHeader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace plovik::ImageHeader {

namespace {

constexpr int8_t kOther = -1;  // outside the alphabet: skipped
constexpr int8_t kPad = -2;    // "="

constexpr std::array<int8_t, 256> makeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = kOther;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < alphabet.size(); ++i) table[static_cast<uint8_t>(alphabet[i])] = static_cast<int8_t>(i);
    table[static_cast<uint8_t>('=')] = kPad;
    return table;
}
constexpr std::array<int8_t, 256> kTable = makeTable();

// What a check of the whole base64 text found. The characters kept (alphabet and "=") must come in
// groups of four, with at most two "=" and no alphabet character after an "="; so every "=" sits at
// the end of the last group and the decoded length follows from the counts alone.
struct Base64Check {
    bool valid = false;
    bool onlyKept = true;  // no character was skipped: byte k of the text is kept character k
    size_t decodedSize = 0;
};

// Length of the leading run of whole 64-byte blocks that hold alphabet characters only. Image data
// is megabytes of just that; the fixed-size inner loop lets the compiler check a block at once.
size_t alphabetBlocks(std::string_view text) {
    constexpr size_t kBlock = 64;
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        uint8_t outside = 0;
        for (size_t k = 0; k < kBlock; ++k) {
            const uint8_t c = p[i + k];
            const bool letter = static_cast<uint8_t>((c | 0x20) - 'a') < 26;
            const bool digit = static_cast<uint8_t>(c - '0') < 10;
            outside |= static_cast<uint8_t>(!(letter | digit | (c == '+') | (c == '/')));
        }
        if (outside) break;
    }
    return i;
}

Base64Check check(std::string_view text) {
    Base64Check result;
    const size_t fast = alphabetBlocks(text);
    size_t kept = fast;
    size_t pads = 0;
    for (const char ch : text.substr(fast)) {
        const int8_t v = kTable[static_cast<uint8_t>(ch)];
        if (v >= 0) {
            if (pads > 0) return result;
            ++kept;
        } else if (v == kPad) {
            if (++pads > 2) return result;
            ++kept;
        } else {
            result.onlyKept = false;
        }
    }
    if (kept % 4 != 0) return result;
    result.valid = true;
    result.decodedSize = kept / 4 * 3 - pads;
    return result;
}

// Random access into the bytes of a checked base64 text that holds nothing but kept characters:
// only the groups the header reader looks at are ever decoded.
class Base64Bytes {
public:
    Base64Bytes(std::string_view text, size_t size) : m_text(text), m_size(size) {}
    size_t size() const { return m_size; }
    uint8_t operator[](size_t position) const {
        const size_t group = position / 3 * 4;
        uint32_t bits = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int8_t v = kTable[static_cast<uint8_t>(m_text[group + k])];
            bits = (bits << 6) | static_cast<uint32_t>(v < 0 ? 0 : v);
        }
        return static_cast<uint8_t>(bits >> (16 - 8 * (position % 3)));
    }

private:
    std::string_view m_text;
    size_t m_size;
};

// Decodes a checked base64 text in full, skipping the characters outside the alphabet.
std::vector<uint8_t> decodeAll(std::string_view text, size_t size) {
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 2);
    uint32_t bits = 0;
    int count = 0;
    for (const char ch : text) {
        const int8_t v = kTable[static_cast<uint8_t>(ch)];
        if (v == kOther) continue;
        bits = (bits << 6) | static_cast<uint32_t>(v < 0 ? 0 : v);
        if (++count == 4) {
            bytes.push_back(static_cast<uint8_t>(bits >> 16));
            bytes.push_back(static_cast<uint8_t>(bits >> 8));
            bytes.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    bytes.resize(size);  // drops the bytes that stand for padding
    return bytes;
}

template <class Bytes>
uint32_t bigEndian32(const Bytes& b, size_t i) {
    return (uint32_t{b[i]} << 24) | (uint32_t{b[i + 1]} << 16) | (uint32_t{b[i + 2]} << 8) | uint32_t{b[i + 3]};
}

template <class Bytes>
uint32_t bigEndian16(const Bytes& b, size_t i) {
    return (uint32_t{b[i]} << 8) | uint32_t{b[i + 1]};
}

template <class Bytes>
std::optional<ImageSize> readSize(const Bytes& b) {
    const size_t n = b.size();
    static constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 24) {
        bool png = true;
        for (size_t k = 0; k < kPngSignature.size() && png; ++k) png = b[k] == kPngSignature[k];
        // The IHDR fields; the chunk's type is not looked at.
        if (png) return ImageSize{bigEndian32(b, 16), bigEndian32(b, 20)};
    }
    if (n < 12 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
    // Walk the JPEG segments to the first start-of-frame marker (baseline, extended or progressive).
    // The position stays below n - 9, so the frame header's bytes up to i + 8 are always there.
    size_t i = 2;
    for (;;) {
        if (b[i] == 0xFF) {
            const uint8_t marker = b[i + 1];
            if (marker >= 0xC0 && marker <= 0xC2) return ImageSize{bigEndian16(b, i + 7), bigEndian16(b, i + 5)};
            i += 2 + bigEndian16(b, i + 2);
        } else {
            i += 1;
        }
        if (i >= n - 9) return std::nullopt;
    }
}

}  // namespace

std::optional<ImageSize> sizeFromBase64(std::string_view data) {
    if (data.size() < 4) return std::nullopt;
    // Whole groups of four bytes only; a cut through a non-ASCII character leaves bytes that are skipped.
    const std::string_view text = data.substr(0, data.size() - data.size() % 4);
    const Base64Check checked = check(text);
    if (!checked.valid) return std::nullopt;
    if (checked.onlyKept) return readSize(Base64Bytes(text, checked.decodedSize));
    const std::vector<uint8_t> bytes = decodeAll(text, checked.decodedSize);
    return sizeFromBytes(bytes);
}

std::optional<ImageSize> sizeFromBytes(std::span<const uint8_t> bytes) {
    return readSize(bytes);
}

std::optional<int64_t> estimatedTokens(std::optional<ImageSize> size) {
    if (!size) return std::nullopt;
    const auto width = static_cast<double>(size->width);
    const auto height = static_cast<double>(size->height);
    const double longSide = std::max(width, height);
    // Never scaled up; the long side is brought down to 1568 pixels (a zero-sized image stays as it is).
    const double s = longSide > 0 ? std::min(1568.0 / longSide, 1.0) : 1.0;
    double w = width * s;
    double h = height * s;
    constexpr double kMaxArea = 1150000.0;
    if (w * h > kMaxArea) {
        const double f = std::sqrt(kMaxArea / (w * h));
        w *= f;
        h *= f;
    }
    // Header sizes give at most 1533; a size built by hand with negative sides must not overflow the cast.
    const double tokens = w * h / 750.0;
    if (!(tokens > -9223372036854775808.0)) return std::numeric_limits<int64_t>::min();
    if (!(tokens < 9223372036854775808.0)) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(tokens);
}

}  // namespace plovik::ImageHeader

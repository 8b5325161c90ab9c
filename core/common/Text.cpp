#include "core/common/Text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <stdexcept>
#include <unordered_map>

namespace plovik::Text {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The scalar at byte offset i (U+FFFD for an invalid sequence).
char32_t scalarAt(std::string_view text, size_t i) {
    int64_t offset = static_cast<int64_t>(i);
    UChar32 c = 0;
    U8_NEXT(text.data(), offset, static_cast<int64_t>(text.size()), c);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

// ICU counts string positions in 32 bits: a longer text is cut to its first 2 GiB (at a scalar boundary).
std::string_view forIcu(std::string_view text) {
    constexpr size_t kMax = static_cast<size_t>(INT32_MAX);
    if (text.size() <= kMax) return text;
    size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut);
}

// A character break iterator for this thread (break iterators are not thread-safe).
icu::BreakIterator& characterBreaks() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !it) throw std::logic_error("ICU character break iterator unavailable");
        return it;
    }();
    return *iterator;
}

// Calls visit(begin, end) for each extended grapheme cluster, in byte offsets, until it returns false.
template <typename Visit>
void forEachGrapheme(std::string_view whole, Visit visit) {
    const std::string_view text = forIcu(whole);
    if (text.empty()) return;
    UErrorCode status = U_ZERO_ERROR;
    UText ut = UTEXT_INITIALIZER;
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &status);
    icu::BreakIterator& breaks = characterBreaks();
    breaks.setText(&ut, status);
    if (U_FAILURE(status)) {
        utext_close(&ut);
        throw std::logic_error("ICU break iterator failed");
    }
    int32_t begin = breaks.first();
    for (int32_t end = breaks.next(); end != icu::BreakIterator::DONE; begin = end, end = breaks.next()) {
        if (!visit(static_cast<size_t>(begin), static_cast<size_t>(end))) break;
    }
    // Leave the iterator on no text so it holds no reference to ours.
    UText empty = UTEXT_INITIALIZER;
    UErrorCode ignored = U_ZERO_ERROR;
    utext_openUTF8(&empty, "", 0, &ignored);
    breaks.setText(&empty, ignored);
    utext_close(&empty);
    utext_close(&ut);
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

icu::UnicodeString fromUtf8(std::string_view text) {
    const std::string_view cut = forIcu(text);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(cut.data(), static_cast<int32_t>(cut.size())));
}

std::atomic<uint64_t> g_nextRegexSerial{1};

// What a matcher is left on after use, so that it holds no reference to a caller's text.
const icu::UnicodeString& emptyInput() {
    static const icu::UnicodeString empty;
    return empty;
}

}  // namespace

bool isWhiteSpace(char32_t scalar) { return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_WHITE_SPACE); }

std::string collapseWhitespace(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pendingSpace = false;
    auto take = [&](std::string_view piece, bool space) {
        if (space) {
            pendingSpace = !out.empty();
            return;
        }
        if (pendingSpace) out.push_back(' ');
        pendingSpace = false;
        out.append(piece);
    };
    if (isAscii(text)) {
        for (char c : text) take(std::string_view(&c, 1), isAsciiWhiteSpace(c));
        return out;
    }
    forEachGrapheme(text, [&](size_t begin, size_t end) {
        take(text.substr(begin, end - begin), isWhiteSpace(scalarAt(text, begin)));
        return true;
    });
    return out;
}

std::string_view prefixGraphemes(std::string_view text, size_t count) {
    if (isAscii(text)) {
        size_t i = 0;
        for (size_t n = 0; n < count && i < text.size(); ++n) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        return text.substr(0, i);
    }
    size_t taken = 0;
    size_t endByte = 0;
    forEachGrapheme(text, [&](size_t, size_t end) {
        if (taken == count) return false;
        ++taken;
        endByte = end;
        return true;
    });
    return text.substr(0, endByte);
}

std::string_view prefixScalars(std::string_view text, size_t count) {
    int64_t offset = 0;
    const int64_t length = static_cast<int64_t>(text.size());
    for (size_t n = 0; n < count && offset < length; ++n) U8_FWD_1(text.data(), offset, length);
    return text.substr(0, static_cast<size_t>(offset));
}

std::string lowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string lowered(text);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return lowered;
    }
    const std::string_view cut = forIcu(text);
    std::string lowered;
    icu::UnicodeString::fromUTF8(icu::StringPiece(cut.data(), static_cast<int32_t>(cut.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(lowered);
    return lowered;
}

int compareCanonical(std::string_view a, std::string_view b) {
    if (isAscii(a) && isAscii(b)) {
        const int c = a.compare(b);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) throw std::logic_error("ICU NFC data unavailable");
    icu::UnicodeString na = nfc->normalize(fromUtf8(a), status);
    icu::UnicodeString nb = nfc->normalize(fromUtf8(b), status);
    if (U_FAILURE(status)) throw std::logic_error("ICU normalization failed");
    return na.compareCodePointOrder(nb);
}

bool isValidUtf8(std::string_view text) {
    int64_t offset = 0;
    const int64_t length = static_cast<int64_t>(text.size());
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(text.data(), offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

std::string withReplacementCharacters(std::string_view text) {
    if (isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    int64_t offset = 0;
    const int64_t length = static_cast<int64_t>(text.size());
    while (offset < length) {
        const int64_t start = offset;
        UChar32 c = 0;
        U8_NEXT(text.data(), offset, length, c);
        if (c < 0) out += "\xEF\xBF\xBD";
        else out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(offset - start)));
    }
    return out;
}

namespace {

// The length of the bidirectional control that begins at text[at], or 0. All of them are three bytes in UTF-8:
// E2 80 AA..AE (embeddings, overrides and their pop) and E2 81 A6..A9 (isolates and their pop).
size_t bidiControlAt(std::string_view text, size_t at) {
    if (at + 3 > text.size() || static_cast<unsigned char>(text[at]) != 0xE2) return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    if (second == 0x80 && third >= 0xAA && third <= 0xAE) return 3;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;
    return 0;
}

}  // namespace

std::string withoutBidiControls(std::string_view text) {
    size_t at = text.find('\xE2');
    if (at == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, at));
    out.reserve(text.size());
    while (at < text.size()) {
        if (const size_t length = bidiControlAt(text, at); length > 0) {
            at += length;
        } else {
            out += text[at++];
        }
    }
    return out;
}

std::string withControlsAsSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
        if (byte < 0x20 || byte == 0x7F) {
            out += ' ';
        } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // C1: U+0080 to U+009F
            out += ' ';
            at += 1;
        } else if (byte == 0xE2 && next == 0x80 && at + 2 < text.size() &&
                   (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')) {  // U+2028, U+2029
            out += ' ';
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

std::vector<std::string_view> graphemes(std::string_view text) {
    std::vector<std::string_view> clusters;
    if (isAscii(text)) {
        for (size_t i = 0; i < text.size();) {
            const size_t n = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            clusters.push_back(text.substr(i, n));
            i += n;
        }
        return clusters;
    }
    forEachGrapheme(text, [&](size_t begin, size_t end) {
        clusters.push_back(text.substr(begin, end - begin));
        return true;
    });
    return clusters;
}

size_t graphemeCount(std::string_view text) {
    size_t count = 0;
    if (isAscii(text)) {
        for (size_t i = 0; i < text.size(); ++count) i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        return count;
    }
    forEachGrapheme(text, [&](size_t, size_t) {
        ++count;
        return true;
    });
    return count;
}

char32_t firstScalar(std::string_view text) { return text.empty() ? 0 : scalarAt(text, 0); }

bool isLetterOrNumber(char32_t scalar) {
    const auto c = static_cast<UChar32>(scalar);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLineSpace(char32_t scalar) {
    return scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

namespace {

// This thread's matchers, by the serial number of their pattern (serial numbers are never reused).
using MatcherMap = std::unordered_map<uint64_t, std::unique_ptr<icu::RegexMatcher>>;
// Null before this thread's first match and after its matchers are gone: a pattern destroyed at exit
// (a function-local static outlives the thread's objects) must not reach them then.
thread_local MatcherMap* t_matchers = nullptr;

struct MatcherMapOwner {
    MatcherMap map;
    MatcherMapOwner() { t_matchers = &map; }
    ~MatcherMapOwner() { t_matchers = nullptr; }
};

MatcherMap& threadMatchers() {
    thread_local MatcherMapOwner owner;
    return owner.map;
}

icu::RegexMatcher& matcherFor(const icu::RegexPattern& pattern, uint64_t serial) {
    auto& slot = threadMatchers()[serial];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        slot.reset(pattern.matcher(status));
        if (U_FAILURE(status) || !slot) throw std::logic_error("ICU regex matcher unavailable");
    }
    return *slot;
}

}  // namespace

Regex::Regex(std::string_view pattern, bool dotMatchesAll) : m_serial(g_nextRegexSerial.fetch_add(1)) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    m_pattern.reset(icu::RegexPattern::compile(fromUtf8(pattern), dotMatchesAll ? UREGEX_DOTALL : 0, parseError, status));
    if (U_FAILURE(status) || !m_pattern) throw std::logic_error("regular expression does not compile");
}

// Matchers other threads made for this pattern stay until those threads end; they never touch it again.
Regex::~Regex() {
    if (t_matchers) t_matchers->erase(m_serial);
}

std::string Regex::removeAll(std::string_view text) const {
    icu::RegexMatcher& matcher = matcherFor(*m_pattern, m_serial);
    icu::UnicodeString input = fromUtf8(text);
    matcher.reset(input);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = matcher.replaceAll(icu::UnicodeString(), status);
    matcher.reset(emptyInput());
    if (U_FAILURE(status)) throw std::logic_error("regular expression replacement failed");
    return toUtf8(result);
}

std::optional<std::vector<std::optional<std::string>>> Regex::firstMatch(std::string_view text) const {
    icu::RegexMatcher& matcher = matcherFor(*m_pattern, m_serial);
    icu::UnicodeString input = fromUtf8(text);
    matcher.reset(input);
    UErrorCode status = U_ZERO_ERROR;
    std::optional<std::vector<std::optional<std::string>>> groups;
    if (matcher.find(status) && U_SUCCESS(status)) {
        groups.emplace();
        for (int32_t g = 0; g <= matcher.groupCount(); ++g) {
            if (matcher.start(g, status) < 0) {
                groups->emplace_back();
            } else {
                groups->emplace_back(toUtf8(matcher.group(g, status)));
            }
        }
    }
    matcher.reset(emptyInput());
    if (U_FAILURE(status)) throw std::logic_error("regular expression match failed");
    return groups;
}

}  // namespace plovik::Text

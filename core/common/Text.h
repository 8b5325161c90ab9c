#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
U_NAMESPACE_END

// Unicode text helpers over ICU for UTF-8 text. Invalid UTF-8 sequences read as U+FFFD.
namespace plovik::Text {

// The Unicode White_Space property (not Python's isspace set).
bool isWhiteSpace(char32_t scalar);

// Splits the text at every run of whitespace characters (extended grapheme clusters whose first scalar
// is White_Space; CR LF is one character), drops empty pieces and joins the pieces with one space.
std::string collapseWhitespace(std::string_view text);

// The first `count` user-perceived characters (extended grapheme clusters), or the whole text.
std::string_view prefixGraphemes(std::string_view text, size_t count);

// The first `count` Unicode scalars, or the whole text.
std::string_view prefixScalars(std::string_view text, size_t count);

// The text in lower case by Unicode's full case mapping (root locale): "All Time" gives "all time".
std::string lowercased(std::string_view text);

// Standard text order: both texts' scalars after canonical composition (NFC), compared one by one.
// Negative, zero or positive as a sorts before, with or after b. ASCII texts compare bytewise.
int compareCanonical(std::string_view a, std::string_view b);

// Whether the bytes are valid UTF-8.
bool isValidUtf8(std::string_view text);

// The text with every ill-formed UTF-8 sequence (each maximal invalid part) replaced by U+FFFD.
std::string withReplacementCharacters(std::string_view text);

// The text without the bidirectional embedding, override and isolate controls (U+202A to U+202E, U+2066 to
// U+2069). Text from the logs passes through this before it is shown or written, so that a title holding a
// right-to-left override cannot reorder itself or what follows it. The marks U+200E and U+200F stay: they
// reorder nothing beyond their neighbours.
std::string withoutBidiControls(std::string_view text);

// The text with every control character as one space: C0 (line feeds, carriage returns and tabs among them), DEL,
// C1, and the line and paragraph separators U+2028 and U+2029. A name from the logs passes through this before it
// goes into a line of Markdown, where a line break would start a block of its own.
std::string withControlsAsSpaces(std::string_view text);

// The user-perceived characters (extended grapheme clusters) of the text, in order; CR LF is one.
std::vector<std::string_view> graphemes(std::string_view text);
size_t graphemeCount(std::string_view text);

// The first Unicode scalar of the text (U+FFFD for an invalid sequence, 0 for an empty text).
char32_t firstScalar(std::string_view text);

// A letter or a number by its Unicode properties: Alphabetic, or any numeric type (digits of every script,
// Roman numerals, fractions).
bool isLetterOrNumber(char32_t scalar);

// A space separator (general category Zs) or a tab: the white space of a line, line breaks excluded.
bool isLineSpace(char32_t scalar);

// A compiled ICU regular expression, shared read-only between threads; each thread matches with its
// own matcher. Positions inside ICU are UTF-16 units; every text in and out here is UTF-8.
class Regex {
public:
    // Throws std::logic_error when the pattern does not compile (a programming error).
    Regex(std::string_view pattern, bool dotMatchesAll);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Every match replaced by the empty text.
    std::string removeAll(std::string_view text) const;
    // The groups of the first match (index 0 is the whole match; a group that did not take part is
    // absent), or nothing when the text does not match.
    std::optional<std::vector<std::optional<std::string>>> firstMatch(std::string_view text) const;

private:
    std::unique_ptr<icu::RegexPattern> m_pattern;
    uint64_t m_serial;
};

}  // namespace plovik::Text

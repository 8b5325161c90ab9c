#include "core/common/Plural.h"
#include "core/common/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace plovik {
namespace {

TEST(Text, CollapsesRunsOfUnicodeWhiteSpace) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {"  a  b\tc\r\nd  ", "a b c d"},
        {"a\xC2\x85" "b\xE3\x80\x80" "c\xE2\x80\xA8" "d", "a b c d"},  // NEL, IDEOGRAPHIC SPACE, LINE SEPARATOR
        {"a\xE2\x80\x8B" "b\x1C" "c", "a\xE2\x80\x8B" "b\x1C" "c"},     // ZERO WIDTH SPACE, U+001C: not White_Space
        // A space with a combining mark is one character whose first scalar is a space: a separator.
        {"a \xCC\x81" "b", "a b"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::collapseWhitespace(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Text, PrefixesCountGraphemesOrScalars) {
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one character
    EXPECT_EQ(Text::prefixGraphemes(family + "xy", 2), family + "x");
    EXPECT_EQ(Text::prefixScalars(family + "xy", 2), "\xF0\x9F\x91\xA8\xE2\x80\x8D");
    EXPECT_EQ(Text::prefixGraphemes("e\xCC\x81z", 1), "e\xCC\x81");
    EXPECT_EQ(Text::prefixGraphemes("a\r\nb", 2), "a\r\n");
    EXPECT_EQ(Text::prefixGraphemes("abc", 10), "abc");
    EXPECT_EQ(Text::prefixGraphemes("", 3), "");
    EXPECT_EQ(Text::prefixGraphemes("abc", 0), "");
    EXPECT_EQ(Text::prefixScalars("ab\xC3\xA9", 3), "ab\xC3\xA9");
}

TEST(Text, LowercasesByUnicodesFullMapping) {
    EXPECT_EQ(Text::lowercased("Last 7 Days"), "last 7 days");
    EXPECT_EQ(Text::lowercased("\u00C9T\u00C9 \u0130"), "\u00E9t\u00E9 i\u0307");  // É, and İ as i + dot above
    EXPECT_EQ(Text::lowercased(""), "");
}

TEST(Text, ComparesCanonicallyEquivalentTextsAsEqual) {
    EXPECT_EQ(Text::compareCanonical("e\xCC\x81", "\xC3\xA9"), 0);
    EXPECT_LT(Text::compareCanonical("Z", "a"), 0);
    EXPECT_GT(Text::compareCanonical("\xC3\xA9", "f"), 0);
    EXPECT_LT(Text::compareCanonical("ab", "abc"), 0);
    EXPECT_EQ(Text::compareCanonical("", ""), 0);
    // Scalar order, not UTF-16 order: U+FF61 before U+10000.
    EXPECT_LT(Text::compareCanonical("\xEF\xBD\xA1", "\xF0\x90\x80\x80"), 0);
}

TEST(Text, ValidatesUtf8) {
    EXPECT_TRUE(Text::isValidUtf8("plain \xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(Text::isValidUtf8("\xFF"));
    EXPECT_FALSE(Text::isValidUtf8("\xC3"));
    EXPECT_FALSE(Text::isValidUtf8("\xED\xA0\x80"));  // a surrogate
}

TEST(Text, RemovesBidiControlsOnly) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"plain title", "plain title"},
        {"abc\u202Egnp.exe", "abcgnp.exe"},                                        // right-to-left override
        {"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069", ""},  // every control
        {"a\u2066b\u2069c", "abc"},                                               // isolates too
        // Neighbours of the ranges stay, as do the marks and other E2 sequences; a cut-off sequence stays as it is.
        {"\u2029\u202F\u2065\u206A\u200E\u200F\u2014", "\u2029\u202F\u2065\u206A\u200E\u200F\u2014"},
        {"end\xE2\x80", "end\xE2\x80"},
        {"\xE2\u202E\xAE", "\xE2\xAE"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::withoutBidiControls(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Text, ControlsBecomeOneSpaceEach) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"plain name", "plain name"},
        {"a\r\nb\tc\x1B[31md\x7F", "a  b c [31md "},
        {std::string("nul\0end", 7), "nul end"},
        {"c1\u0085\u009F|\u0080", "c1  | "},
        {"\u2028line\u2029para", " line para"},
        // Neighbours stay: the no-break space, the first letters past C1, other E2 80 sequences; a cut-off sequence
        // stays as it is.
        {"\u00A0\u00C0\u2027\u202F\u2014", "\u00A0\u00C0\u2027\u202F\u2014"},
        {"end\xC2", "end\xC2"},
        {"end\xE2\x80", "end\xE2\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text::withControlsAsSpaces(c.in), c.out) << testing::PrintToString(c.in);
}

TEST(Text, RegexMatchesAndRemovesAcrossThreads) {
    const Text::Regex tags("<(a|b)>.*?</\\1>", true);
    EXPECT_EQ(tags.removeAll("x<a>1\n2</a>y<b>3</a></b>z\xC3\xA9"), "xyz\xC3\xA9");
    const Text::Regex groups("(\\d+)(?::(\\d+))? (am|pm)", false);
    EXPECT_EQ(groups.firstMatch("at 3 pm"),
              (std::vector<std::optional<std::string>>{"3 pm", "3", std::nullopt, "pm"}));
    EXPECT_EQ(groups.firstMatch("\xC3\xA9 10:30 am"),
              (std::vector<std::optional<std::string>>{"10:30 am", "10", "30", "am"}));
    EXPECT_EQ(groups.firstMatch("none"), std::nullopt);

    std::vector<int> failures(4, 0);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                for (int n = 0; n < 500; ++n) {
                    const std::string text = "k" + std::to_string(n) + "<a>" + std::to_string(i) + "</a>";
                    if (tags.removeAll(text) != "k" + std::to_string(n)) ++failures[i];
                }
            });
        }
    }
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

// The core words the counts of its texts (findings, reports) by the rule the screens use.
TEST(Plural, TheSingularForExactlyOne) {
    struct Row {
        int64_t count;
        const char* text;
    };
    for (const Row& row : {Row{0, "0 replies"}, Row{1, "1 reply"}, Row{2, "2 replies"}, Row{12345, "12345 replies"}})
        EXPECT_EQ(Plural::counted(row.count, "reply", "replies"), row.text);
}

}  // namespace
}  // namespace plovik

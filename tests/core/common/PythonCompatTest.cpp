#include "core/common/PythonCompat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace plovik {
namespace {

namespace PC = PythonCompat;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PythonCompat, LengthCountsUnicodeScalars) {
    const std::pair<const char*, int64_t> cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xC3\xA9", 1},                          // precomposed e acute
        {"e\xCC\x81", 2},                         // e and a combining accent
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 2},  // thumbs up with a skin tone
        {"\xF0\x9D\x84\x9E", 1},                  // outside the Basic Multilingual Plane
        // Long enough for the word-at-a-time loop, with sequences across its 8-byte steps.
        {"abcdefg\xC3\xA9hijklm\xE2\x82\xACnopqrs\xF0\x9F\x98\x80tuvwxyz0123456789\xC3\xA9", 40},
    };
    for (const auto& [text, length] : cases) EXPECT_EQ(PC::len(text), length) << text;
}

TEST(PythonCompat, StrippedLengthSkipsPythonWhitespaceAtBothEnds) {
    const std::pair<const char*, int64_t> cases[] = {
        {"\xC2\xA0 abc \xE3\x80\x80", 3},
        {"\xE2\x80\x8B", 1},  // zero-width space is not whitespace
        {"\xEF\xBB\xBF", 1},  // nor the byte order mark
        {"\xE1\xA0\x8E", 1},  // nor the Mongolian vowel separator
        {"", 0},
        {" \t\n\x0B\x0C\r\x1C\x1D\x1E\x1F", 0},
        {"\xC2\x85\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\x9F", 0},
        {"  a b  ", 3},
        {"\xF0\x9F\x98\x80 \xF0\x9F\x98\x80", 3},
    };
    for (const auto& [text, length] : cases) EXPECT_EQ(PC::strippedLength(text), length) << text;
    EXPECT_FALSE(PC::isSpace(0x200B));
    EXPECT_TRUE(PC::isSpace(0x3000));
}

TEST(PythonCompat, ToIntTruncatesAndSaturates) {
    EXPECT_EQ(PC::toInt(2.9), 2);
    EXPECT_EQ(PC::toInt(-2.9), -2);
    EXPECT_EQ(PC::toInt(-0.5), 0);
    EXPECT_EQ(PC::toInt(kNaN), 0);
    EXPECT_EQ(PC::toInt(kInf), kMax);
    EXPECT_EQ(PC::toInt(-kInf), kMin);
    EXPECT_EQ(PC::toInt(9223372036854775808.0), kMax);
    EXPECT_EQ(PC::toInt(-9223372036854775808.0), kMin);
    EXPECT_EQ(PC::toInt(9223372036854774784.0), 9223372036854774784);
}

TEST(PythonCompat, MedianOfIntegers) {
    const std::pair<std::vector<int64_t>, std::optional<int64_t>> cases[] = {
        {{3, 1, 2}, 2},      {{1, 2, 3, 4}, 2},    {{4, 3, 2, 1}, 2},    {{5}, 5},
        {{}, std::nullopt},  {{-3, -2}, -2},  // truncated towards zero, not floored
        {{7, 7, 1, 100}, 7}, {{kMax, kMax}, kMax}, {{kMin, kMin}, kMin}, {{kMin, kMax}, 0},
    };
    for (const auto& [values, median] : cases) EXPECT_EQ(PC::median(values), median);
}

TEST(PythonCompat, RoundsToOneDecimalFromTheExactBinaryValue) {
    const std::pair<double, double> cases[] = {
        {0.25, 0.2},  {0.75, 0.8},    {0.35, 0.3},     {6.25, 6.2},   {-0.25, -0.2}, {0.05, 0.1},
        {2.675, 2.7}, {1e300, 1e300}, {123.45, 123.5}, {-1e-9, -0.0}, {5e-324, 0.0},
    };
    for (const auto& [value, rounded] : cases) EXPECT_EQ(PC::round1(value), rounded) << value;
    EXPECT_TRUE(std::signbit(PC::round1(-0.04)));
    EXPECT_TRUE(std::isnan(PC::round1(kNaN)));
    EXPECT_EQ(PC::round1(-kInf), -kInf);
}

TEST(PythonCompat, PercentagesToOneDecimal) {
    EXPECT_EQ(PC::intPercent(1, 3), 33.3);
    EXPECT_EQ(PC::intPercent(2, 3), 66.7);
    EXPECT_EQ(PC::intPercent(1, 16), 6.2);  // 6.25 is an exact tie
    EXPECT_EQ(PC::intPercent(3, 16), 18.8);
    EXPECT_EQ(PC::intPercent(1, 8), 12.5);
    EXPECT_EQ(PC::intPercent(0, 5), 0.0);
    EXPECT_EQ(PC::intPercent(1, -3), -33.3);
    EXPECT_EQ(PC::intPercent(1, 0), std::nullopt);
    // part × 100 beyond 64 bits, as Python's unbounded integers give it.
    EXPECT_EQ(PC::intPercent(kMax, 1), 9.223372036854776e20);
    EXPECT_EQ(PC::intPercent(kMin, kMin), 100.0);
    EXPECT_EQ(PC::doublePercent(0.5, 4), 12.5);
    EXPECT_EQ(PC::doublePercent(1.0, 16), 6.2);
    EXPECT_EQ(PC::doublePercent(1.0, 0), std::nullopt);
}

TEST(PythonCompat, FloatReprFollowsPython) {
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.1, "0.1"},
        {100.0, "100.0"},
        {123.456, "123.456"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},
        {1.5e300, "1.5e+300"},
        {1e-4, "0.0001"},
        {0.00012345, "0.00012345"},
        {1e-5, "1e-05"},
        {-1.5e-7, "-1.5e-07"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {kNaN, "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(PC::floatRepr(value), text);
}

TEST(PythonCompat, JsonLengthOfDecodedValues) {
    const std::pair<const char*, int64_t> cases[] = {
        {R"({"a": 1, "b": [true, null]})", 27},
        {R"("\u00e9")", 8},
        {R"("😀")", 14},
        {R"("a\"b")", 6},
        {"1.5", 3},
        {"42", 2},
        {"-9223372036854775808", 20},
        {"[]", 2},
        {"{}", 2},
        {"[[], {}]", 8},
        {"false", 5},
        {R"("\u0001\n\u007f")", 11},  // delete counts as itself
        {R"("0123456789\"abcdefghij\\klm")", 29},
        {"123456789012345678901234567890", 30},
        {"-0", 1},
        {"1E2", 5},
        {"1e400", 8},
        {R"({"a": 1, "a": 22})", 9},  // Python keeps one member per key
        {R"({"a": 1, "b": 2, "a": {}})", 17},
    };
    JsonDecoder decoder;
    for (const auto& [text, length] : cases) {
        const JsonRef value = decoder.decode(text);
        ASSERT_TRUE(value.exists()) << text;
        EXPECT_EQ(PC::jsonLength(value), length) << text;
    }
    EXPECT_EQ(PC::jsonLength(JsonRef()), 4);
}

}  // namespace
}  // namespace plovik

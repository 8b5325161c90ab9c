#include "core/common/Json.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

namespace plovik {
namespace {

TEST(JsonDecoder, ReadsObjectsWithLastDuplicateKeyWinning) {
    JsonDecoder decoder;
    JsonRef root = decoder.decode(R"({"a": 1, "b": {"c": "x\u00e9"}, "a": 2, "d": [true, null, 1.5]})");
    ASSERT_TRUE(root.isObject());
    EXPECT_EQ(root.count("a"), 2);
    EXPECT_EQ(root.object("b").text("c"), std::optional<std::string_view>("x\xC3\xA9"));
    EXPECT_EQ(root.get("d").children().size(), 3u);
    EXPECT_EQ(root.count("d"), 0);
    EXPECT_FALSE(root.object("a").exists());
}

TEST(JsonDecoder, CountsFollowTheLogConventions) {
    JsonDecoder decoder;
    JsonRef root = decoder.decode(
        R"({"t": true, "f": false, "d": -2.9, "big": 123456789012345678901234567890, "s": "7", "huge": 1e300})");
    ASSERT_TRUE(root.isObject());
    EXPECT_EQ(root.count("t"), 1);
    EXPECT_EQ(root.count("f"), 0);
    EXPECT_EQ(root.count("d"), -2);
    EXPECT_EQ(root.count("big"), 0);
    EXPECT_EQ(root.get("big").node()->text, "123456789012345678901234567890");
    EXPECT_EQ(root.count("s"), 0);
    EXPECT_EQ(root.count("huge"), 0);
    EXPECT_EQ(root.count("missing"), 0);
}

TEST(JsonDecoder, RejectsAnythingButOneValidValue) {
    const char* bad[] = {
        "",         "{",         "{} x",          "{}{}",           R"({"a": NaN})", R"({"a": Infinity})",
        "{\"a\":01}", "\xEF\xBB\xBF{}", "{\"a\":\"\xFF\"}", R"({"a": tru})", R"({"a": 1.})",  R"({"a": [1,]})",
        // Trailing bytes after a scalar root, and an escape of half a surrogate pair (no Unicode scalar).
        "1 2", "\"a\" x", "true x", R"({"a": "\ud800"})",
    };
    JsonDecoder decoder;
    for (const char* text : bad) EXPECT_FALSE(decoder.decode(text).exists()) << text;
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    EXPECT_FALSE(decoder.decode(deep).exists());
    EXPECT_TRUE(decoder.decode(" {} ").isObject());
    EXPECT_TRUE(decoder.decode("[1]").isArray());
    EXPECT_TRUE(decoder.decode(" 2 ").isNumber());
}

// Beyond the double range, the magnitude decides between infinity and zero, not the written exponent's sign.
TEST(JsonDecoder, LiteralsBeyondTheDoubleRangeReadAsPythonReadsThem) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<std::string, double> cases[] = {
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e-999", 0.0},
        {"1" + std::string(500, '0') + "e-10", inf},
        {"0." + std::string(500, '0') + "1e100", 0.0},
        {"0.000e999", 0.0},
    };
    JsonDecoder decoder;
    for (const auto& [text, expected] : cases) {
        const JsonRef root = decoder.decode(text);
        ASSERT_TRUE(root.isNumber()) << text;
        EXPECT_EQ(root.node()->number, expected) << text;
    }
}

}  // namespace
}  // namespace plovik

#include "core/common/Json.h"

#include <gtest/gtest.h>

#include <string>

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
    };
    JsonDecoder decoder;
    for (const char* text : bad) EXPECT_FALSE(decoder.decode(text).exists()) << text;
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    EXPECT_FALSE(decoder.decode(deep).exists());
    EXPECT_TRUE(decoder.decode(" {} ").isObject());
    EXPECT_TRUE(decoder.decode("[1]").isArray());
}

}  // namespace
}  // namespace plovik

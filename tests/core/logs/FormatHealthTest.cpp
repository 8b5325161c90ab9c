/*
 * Tests FormatHealth, which splits a reader's health counters into total and bad line counts and
 * two lists of line types, those the reader uses and the rest, each sorted by count and then by
 * name.
 */
#include "core/logs/FormatHealth.h"

#include <gtest/gtest.h>

#include <limits>

using namespace plovik;

using Types = std::vector<FormatHealth::TypeCount>;

TEST(FormatHealth, SplitsKnownAndOtherTypesByCount) {
    // Only keys that start with type: become types, matched case-sensitively, so Assistant and the
    // empty name land in other, while types, typo:x and composition are ignored.
    const FormatHealth health({{"lines", 40},
                               {"bad_lines", 4},
                               {"type:user", 10},
                               {"type:assistant", 10},
                               {"type:summary", 3},
                               {"type:progress", 3},
                               {"type:file-history-snapshot", 3},
                               {"type:Assistant", 5},
                               {"type:cost-state", 1},
                               {"type:", 1},
                               {"types", 7},
                               {"typo:x", 2},
                               {"composition", 9}});
    EXPECT_EQ(health.lines, 40);
    EXPECT_EQ(health.badLines, 4);
    EXPECT_EQ(health.used, (Types{{"assistant", 10}, {"user", 10}, {"cost-state", 1}}));
    EXPECT_EQ(health.other,
              (Types{{"Assistant", 5}, {"file-history-snapshot", 3}, {"progress", 3}, {"summary", 3}, {"", 1}}));
    // usedLines and otherLines sum the counts of each list, 10 + 10 + 1 = 21 and 5 + 3 + 3 + 3 + 1
    // = 15; badShare is 4 / 40.
    EXPECT_EQ(health.usedLines(), 21);
    EXPECT_EQ(health.otherLines(), 15);
    EXPECT_DOUBLE_EQ(health.badShare().value(), 0.1);
}

TEST(FormatHealth, EmptyAndDegenerateCounters) {
    const FormatHealth empty(std::map<std::string, int64_t>{});
    EXPECT_EQ(empty, FormatHealth());
    EXPECT_EQ(empty.usedLines(), 0);
    EXPECT_EQ(empty.otherLines(), 0);
    EXPECT_EQ(empty.badShare(), std::nullopt);

    // badShare is nullopt whenever lines is zero or negative, whatever bad_lines holds.
    EXPECT_EQ(FormatHealth({{"lines", 0}, {"bad_lines", 5}}).badShare(), std::nullopt);
    EXPECT_EQ(FormatHealth({{"lines", -3}, {"bad_lines", 1}}).badShare(), std::nullopt);

    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    // The sum must come out as kMax rather than overflow.
    EXPECT_EQ(FormatHealth({{"type:user", kMax}, {"type:system", kMax}}).usedLines(), kMax);
}

TEST(FormatHealth, OrdersEqualCountsByScalarValues) {
    // "é" (U+00E9) sorts after every ASCII letter, "Z" before "a".
    const FormatHealth health({{"type:\xC3\xA9t\xC3\xA9", 2}, {"type:zed", 2}, {"type:Zed", 2}, {"type:a", 1}});
    EXPECT_EQ(health.other, (Types{{"Zed", 2}, {"zed", 2}, {"\xC3\xA9t\xC3\xA9", 2}, {"a", 1}}));
}

/*
 * Checks TimeWindow::contains. The start is inside and the end is not. A missing bound leaves that
 * side open, so a default window holds even INT64_MIN and INT64_MAX. The window from a to a holds
 * nothing, and a missing instant is never contained.
 */
#include "core/common/TimeWindow.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

TEST(TimeWindow, HoldsItsStartButNotItsEndAndAMissingEndDoesNotLimit) {
    const Instant a{100};
    const Instant b{200};
    const TimeWindow window{a, b};
    EXPECT_FALSE(window.contains(Instant{99}));
    EXPECT_TRUE(window.contains(a));
    EXPECT_TRUE(window.contains(Instant{199}));
    EXPECT_FALSE(window.contains(b));
    EXPECT_TRUE(TimeWindow({b, std::nullopt}).contains(b));

    EXPECT_TRUE(TimeWindow{}.contains(Instant{INT64_MIN}));
    EXPECT_TRUE(TimeWindow{}.contains(Instant{INT64_MAX}));
    EXPECT_TRUE(TimeWindow({std::nullopt, b}).contains(Instant{INT64_MIN}));
    EXPECT_FALSE(TimeWindow({a, a}).contains(a));

    EXPECT_FALSE(TimeWindow{}.contains(std::optional<Instant>{}));
    EXPECT_TRUE(window.contains(std::optional<Instant>{a}));
}

}  // namespace
}  // namespace plovik

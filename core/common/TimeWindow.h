#pragma once

#include "core/common/Instant.h"

#include <optional>

namespace plovik {

// The stretch of time that a figure counts: `from` is inclusive, `to` exclusive, and a missing end does not
// limit, so the default window holds every instant. Windows that follow one another ([a, b), [b, c)) share
// no instant, which is what lets days, weeks and the parts before and after a split add up to the whole.
struct TimeWindow {
    std::optional<Instant> from;
    std::optional<Instant> to;

    bool contains(Instant t) const { return (!from || *from <= t) && (!to || t < *to); }
    // Something without a known time lies in no window.
    bool contains(const std::optional<Instant>& t) const { return t && contains(*t); }
    bool operator==(const TimeWindow&) const = default;
};

}  // namespace plovik

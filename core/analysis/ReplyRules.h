#pragma once

#include "core/logs/ChatLog.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

// Rules about a single prepared reply that the analysis and the reference report share.
namespace plovik {

// The groups of the break before a reply, in the order they are shown: "first" holds the first reply of each
// chat, the others hold breaks in minutes from their lower bound (inclusive) to the next one's (exclusive).
inline constexpr std::array<std::string_view, 6> kGapGroupNames = {"first", "<5m", "5-30m", "30-60m", "1-2h", ">2h"};

// The index into kGapGroupNames of a reply's break; nothing for a break in no group (negative, NaN, or 10^12
// minutes and more, which only a damaged time gives).
inline std::optional<size_t> gapGroupOf(const std::optional<double>& gap) {
    if (!gap) return 0;
    static constexpr std::array<double, 6> kBounds = {0, 5, 30, 60, 120, 1e12};
    for (size_t i = 0; i + 1 < kBounds.size(); ++i)
        if (kBounds[i] <= *gap && *gap < kBounds[i + 1]) return i + 1;
    return std::nullopt;
}

// The two "more than half" rules below compare the same quantities (the cache write against half the context)
// but differ where the context is not positive, which only counts damaged by a negative value give.

// The gap groups' "re-saved over half": any non-zero context counts, as the reference audit counts it, so that
// the analysis's gap groups and the reference report's are the same figures.
inline bool resavedOverHalf(const Reply& reply) {
    return reply.context != 0 && static_cast<double>(reply.cacheWrite) > 0.5 * static_cast<double>(reply.context);
}

// Whether a reply is a re-save at all, to which a cause is given and whose writing is priced as a re-save: it
// needs a positive context, so that a reply with negative counts is never charged as re-saving.
inline bool isResave(const Reply& reply) {
    return reply.context > 0 && static_cast<double>(reply.cacheWrite) > 0.5 * static_cast<double>(reply.context);
}

// A comeback as the reference rules see it: a reply after a break of more than an hour. (The accurate rules
// call a comeback a re-save after the cache expired; see Analysis::isComeback.)
inline bool isReferenceComeback(const Reply& reply) {
    return reply.gap && *reply.gap > 60.0;
}

}  // namespace plovik

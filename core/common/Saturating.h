#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace plovik {

// Sums and differences of counts read from logs saturate at the 64-bit limits instead of overflowing.
inline int64_t satAdd(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t satSub(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return r;
}

inline int64_t satMul(int64_t a, int64_t b) {
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return ((a < 0) != (b < 0)) ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return r;
}

// The sum of several counts, saturated once at the end: adding pairwise would saturate an intermediate sum
// and then move off the limit (MAX + 1 - 10 would give MAX - 10 where the true MAX - 9 fits).
inline int64_t satSum(std::initializer_list<int64_t> values) {
    __extension__ __int128 sum = 0;  // a few 64-bit values cannot overflow 128 bits
    for (const int64_t v : values) sum += v;
    if (sum > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (sum < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(sum);
}

}  // namespace plovik

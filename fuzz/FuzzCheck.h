#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant is a crash for libFuzzer: it keeps the input that shows it.
#define PLOVIK_FUZZ_CHECK(condition)                                                  \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fputs("invariant broken: " #condition " at " __FILE__ "\n", stderr); \
            std::abort();                                                             \
        }                                                                             \
    } while (false)

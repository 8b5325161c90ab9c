#include "core/common/ParallelArray.h"
#include "core/common/Prefault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace plovik {
namespace {

// What a byte at position i of the test blocks holds: no run of zeros, so a page handed back empty shows.
uint8_t patternAt(size_t i) {
    return static_cast<uint8_t>(i * 7 + 1);
}

TEST(Prefault, LeavesTheBlockAndItsNeighboursAsTheyWere) {
    // Blocks of several large pages, the requests starting and ending inside pages: the whole pages inside are
    // mapped, and no byte of the block or around it changes.
    constexpr size_t kBytes = 9 << 20;
    std::vector<uint8_t> memory(kBytes);
    for (size_t i = 0; i < kBytes; ++i) memory[i] = patternAt(i);
    struct Case {
        size_t begin;
        size_t bytes;
    };
    for (const Case& test : {Case{0, kBytes}, Case{123, kBytes - 5'000}, Case{4'097, 3}, Case{77, 0}}) {
        prefault(memory.data() + test.begin, test.bytes);
        size_t changed = 0;
        for (size_t i = 0; i < kBytes; ++i) changed += memory[i] != patternAt(i);
        EXPECT_EQ(changed, 0u) << test.begin << " + " << test.bytes;
    }
}

TEST(Prefault, VectorsAndParallelArraysHoldWhatIsWritten) {
    // Above and below the size from which blocks are prefaulted.
    for (const size_t size : {size_t{10}, kPrefaultBytes / 8 + 3, 3 * kPrefaultBytes}) {
        PrefaultVector<uint64_t> vector(size, 5);
        ParallelArray<uint64_t> array(size);
        // Each half mapped on its own, as two tasks would.
        array.prepare(0, size / 2);
        array.prepare(size / 2, size);
        for (size_t i = 0; i < size; ++i) array.set(i, i);
        ParallelArray<uint64_t> moved = std::move(array);
        EXPECT_EQ(array.size(), 0u);
        ASSERT_EQ(moved.size(), size);
        size_t wrong = 0;
        for (size_t i = 0; i < size; ++i) wrong += (vector[i] != 5) + (moved[i] != i);
        EXPECT_EQ(wrong, 0u) << size;
    }
}

}  // namespace
}  // namespace plovik

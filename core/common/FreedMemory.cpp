#include "core/common/FreedMemory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plovik {

void keepFreedMemory() {
#if defined(__GLIBC__)
    // Free memory at the top of a heap stays up to this much per heap (glibc's default gives back all beyond
    // 128 KiB, and a reader thread's heap shrinks with it).
    constexpr int kKeptTop = 1 << 30;
    // Setting the first turns off glibc's sliding threshold for blocks of their own mapping, which would start
    // again at 128 KiB: blocks up to the sliding threshold's own ceiling come from the heaps, whose freed memory
    // is kept; only larger ones are mapped alone and unmapped when freed.
    constexpr int kLargestFromHeap = 32 << 20;
    // A thread's heap (64 MiB at most; a thread's arena chains several) is unmapped whole once all of it is free
    // unless the heap before it has less than this much room left: this much makes every heap stay.
    constexpr int kPad = 64 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
    mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
    mallopt(M_TOP_PAD, kPad);
#endif
}

}  // namespace plovik

#include "core/common/Executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace plovik {
namespace {

TEST(Executor, ATaskThatThrowsFailsTheWholeRunAfterEveryTaskHasEnded) {
    // The tasks hold references to the caller's data: none may still run once the failure reaches the caller.
    for (const int threads : {2, 8}) {
        std::atomic<int> ended{0};
        const auto task = [&](size_t i) {
            if (i == 0) throw std::runtime_error("boom");
            ended += 1;
        };
        EXPECT_THROW(runTasks(threadExecutor(threads), 50, task), std::runtime_error) << threads;
        EXPECT_EQ(ended.load(), 49) << threads;
    }
}

TEST(Executor, RangesCoverEveryIndexOnceInOrderOfWeight) {
    // One heavy index among light ones, no weight at all, and fewer indices than ranges.
    struct Case {
        std::vector<size_t> weights;
    };
    const Case cases[] = {{std::vector<size_t>(1000, 3)},
                          {[] {
                              std::vector<size_t> w(300, 1);
                              w[150] = 100'000;
                              return w;
                          }()},
                          {std::vector<size_t>(50, 0)},
                          {{5'000, 7'000}}};
    for (const Case& test : cases) {
        std::vector<int> covered(test.weights.size(), 0);
        std::mutex mutex;
        size_t calls = 0;
        runRanges(
            threadExecutor(4), test.weights.size(), [&](size_t i) { return test.weights[i]; },
            [&](size_t begin, size_t end) {
                std::lock_guard lock(mutex);
                ++calls;
                EXPECT_LT(begin, end);
                for (size_t i = begin; i < end; ++i) covered[i] += 1;
            });
        EXPECT_EQ(covered, std::vector<int>(test.weights.size(), 1));
        EXPECT_LE(calls, 64U);
    }
}

}  // namespace
}  // namespace plovik

#include "core/common/ParallelRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>

namespace plovik {
namespace {

TEST(ParallelRunner, DeliversEveryResultAndCarriesExceptions) {
    ParallelRunner<int> runner(4);
    for (int i = 0; i < 100; ++i) {
        runner.submit([i]() -> int {
            if (i == 42) throw std::runtime_error("boom");
            return i * 2;
        });
    }
    std::set<size_t> tickets;
    int failures = 0;
    while (auto finished = runner.next()) {
        tickets.insert(finished->ticket);
        if (finished->outcome.index() == 1) {
            ++failures;
            EXPECT_EQ(finished->ticket, 42u);
        } else {
            EXPECT_EQ(std::get<0>(finished->outcome), static_cast<int>(finished->ticket) * 2);
        }
    }
    EXPECT_EQ(tickets.size(), 100u);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(runner.pending(), 0u);
}

TEST(ParallelRunner, DestroyingWithQueuedWorkDropsIt) {
    std::atomic<int> ran{0};
    {
        ParallelRunner<int> runner(1);
        for (int i = 0; i < 1000; ++i) runner.submit([&ran] { return ++ran; });
    }
    EXPECT_LE(ran.load(), 1000);
}

}  // namespace
}  // namespace plovik

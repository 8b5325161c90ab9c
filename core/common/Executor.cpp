#include "core/common/Executor.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace plovik {

void runTasks(const Executor& executor, size_t count, const std::function<void(size_t)>& task) {
    if (count == 0) return;
    if (!executor) {
        for (size_t i = 0; i < count; ++i) task(i);
        return;
    }
    executor(count, task);
}

void runRanges(const Executor& executor, size_t count, const std::function<size_t(size_t)>& weight,
               const std::function<void(size_t, size_t)>& task) {
    if (count == 0) return;
    if (!executor) {
        task(0, count);
        return;
    }
    // Enough ranges for the pool to even out uneven ones, few enough that handing one out costs nothing next to
    // its work.
    constexpr size_t kMaxRanges = 64;
    constexpr size_t kLeastWeight = 256;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) total += weight(i);
    const size_t ranges = std::clamp<size_t>(total / kLeastWeight, 1, std::min(count, kMaxRanges));
    std::vector<size_t> bounds{0};
    size_t sum = 0;
    for (size_t i = 0; i < count && bounds.size() < ranges; ++i) {
        sum += weight(i);
        // Range k ends at the first index where the running weight reaches k / ranges of the total.
        if (sum * ranges >= total * bounds.size()) bounds.push_back(i + 1);
    }
    if (bounds.back() != count) bounds.push_back(count);
    executor(bounds.size() - 1, [&](size_t k) { task(bounds[k], bounds[k + 1]); });
}

Executor threadExecutor(int threads) {
    if (threads <= 1) return {};
    return [threads](size_t count, const std::function<void(size_t)>& task) {
        std::atomic<size_t> next{0};
        std::mutex failureMutex;
        std::exception_ptr failure;
        const auto work = [&] {
            for (size_t i = next++; i < count; i = next++) {
                try {
                    task(i);
                } catch (...) {
                    std::lock_guard lock(failureMutex);
                    if (!failure) failure = std::current_exception();
                }
            }
        };
        {
            std::vector<std::jthread> helpers;
            const size_t extra = std::min(count, static_cast<size_t>(threads)) - 1;
            helpers.reserve(extra);
            for (size_t i = 0; i < extra; ++i) helpers.emplace_back(work);
            work();
        }
        if (failure) std::rethrow_exception(failure);
    };
}

}  // namespace plovik

#include "app/platform/PoolWork.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

namespace plovik {

QThreadPool& workPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        return made;
    }();
    return *pool;
}

Executor poolExecutor() {
    return [](size_t count, const std::function<void(size_t)>& task) {
        std::mutex failureMutex;
        std::exception_ptr failure;
        const auto guarded = [&](size_t i) {
            try {
                task(i);
            } catch (...) {
                std::lock_guard lock(failureMutex);
                if (!failure) failure = std::current_exception();
            }
        };
        std::vector<QFuture<void>> pieces;
        try {
            pieces.reserve(count);
            for (size_t i = 1; i < count; ++i) pieces.push_back(QtConcurrent::run(&workPool(), guarded, i));
            guarded(0);
        } catch (...) {
            // A piece could not be handed out: the computation fails once the pieces already out have ended.
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
        // A piece no pool thread has started yet runs here, on the waiting thread.
        for (QFuture<void>& piece : pieces) piece.waitForFinished();
        if (failure) std::rethrow_exception(failure);
    };
}

}  // namespace plovik

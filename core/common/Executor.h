#pragma once

#include <cstddef>
#include <functional>

namespace plovik {

// Where a computation may run pieces that do not depend on one another: runs task(0) … task(count − 1), in any
// order and on any threads, and returns once every one has ended; an exception thrown by a task is rethrown (the
// first to be caught) after all of them have ended, so no task outlives the data it was handed. The core starts no
// threads of its own: its caller passes the app's pool, or threadExecutor for a program of its own. An empty
// Executor runs the tasks in order on the calling thread.
using Executor = std::function<void(size_t count, const std::function<void(size_t)>& task)>;

// Runs the tasks with `executor`, or one after another on this thread when it is empty.
void runTasks(const Executor& executor, size_t count, const std::function<void(size_t)>& task);

// Splits [0, count) into consecutive ranges of about equal total weight (weight(i) of each index) and runs
// task(begin, end) once per range with `executor`; without one, a single range on this thread. How the indices are
// split depends on the weights alone, never on the threads that run them.
void runRanges(const Executor& executor, size_t count, const std::function<size_t(size_t)>& weight,
               const std::function<void(size_t, size_t)>& task);

// An Executor that runs each call's tasks on `threads` threads started for that call (the calling thread is one of
// them); one thread or fewer runs them on the calling thread alone. For programs and tests without a pool.
Executor threadExecutor(int threads);

}  // namespace plovik

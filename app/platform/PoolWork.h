#pragma once

#include "core/common/Executor.h"

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <tuple>
#include <type_traits>
#include <utility>

namespace plovik {

// The pool of the app's background work: reads of the store, rebuilds, questions and exports. Not Qt's global pool,
// which Qt's own painting uses for its parallel fills: a long task there would make the window wait to paint.
QThreadPool& workPool();

// Runs a computation's independent pieces on the work pool. The calling thread, often a pool thread itself, runs
// the first piece and then any piece no pool thread has taken yet, so waiting on the pieces never starves the pool.
Executor poolExecutor();

// Runs `work` on the work pool and hands its result to `then` on the receiver's thread. The watcher is a
// child of the receiver: once the receiver is destroyed, `then` is never called and the result is dropped (the work
// itself runs to its end on the values it was given).
template <typename Work, typename Then>
void runInPool(QObject* receiver, Work work, Then then) {
    using Result = std::invoke_result_t<Work&>;
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver, [watcher, then = std::move(then)]() mutable {
        watcher->deleteLater();
        then(watcher->future().takeResult());
    });
    watcher->setFuture(QtConcurrent::run(&workPool(), std::move(work)));
}

// Lets go of values on the work pool: the last reference to an analysis of a million replies takes a good part of a
// second to free, a replay's thousands of changed chats some milliseconds, which the GUI thread must not spend.
template <typename... Values>
void releaseInPool(Values... values) {
    workPool().start([held = std::make_tuple(std::move(values)...)]() mutable { held = {}; });
}

}  // namespace plovik

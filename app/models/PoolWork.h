#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace plovik {

// Runs `work` on the global thread pool and hands its result to `then` on the receiver's thread. The watcher is a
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
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}  // namespace plovik

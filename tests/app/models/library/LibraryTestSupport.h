#pragma once

#include "app/models/LibraryModel.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "tests/app/support/FixtureHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <filesystem>

namespace plovik::test {

inline QString qs(const std::filesystem::path& path) {
    return QFile::decodeName(path.string().c_str());
}

// Returns once the model is idle: the scans it queued have started and ended, and the newest refresh it issued
// has been applied.
inline bool settle(LibraryModel& model) {
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(&model, QEvent::MetaCall);  // the queued scans start
            return !model.refreshing() && !model.scanning();
        },
        60000);
}

// Returns once `done` holds, delivering nothing but the pool's results on the way: the scans the model queues stay
// queued.
template <class Done>
bool poolResultsUntil(Done done) {
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
        QThread::msleep(1);
    }
    return true;
}

// Returns once the model's attempt to open the store has come back; the scan the opening queues stays queued.
inline bool opened(LibraryModel& model) {
    return poolResultsUntil([&] { return !model.opening(); });
}

// Returns once the folders asked to be written are written and their rows read again; the scan an addition queues
// stays queued.
inline bool written(LibraryModel& model) {
    return poolResultsUntil([&] { return !model.refreshing(); });
}

// For tests whose subject is not the scan at start.
inline void noScanOnOpen(const FixtureHome& home) {
    home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
}

}  // namespace plovik::test

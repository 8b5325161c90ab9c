#pragma once

#include "app/models/LibraryModel.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "tests/app/support/FixtureHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>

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

// For tests whose subject is not the scan at start.
inline void noScanOnOpen(const FixtureHome& home) {
    home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
}

}  // namespace plovik::test

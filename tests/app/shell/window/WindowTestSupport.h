#pragma once

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "tests/app/support/FixtureHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <filesystem>

namespace plovik::test {

inline QString qs(const std::filesystem::path& path) {
    return QFile::decodeName(path.string().c_str());
}

// For tests whose subject is not the scan at start.
inline void noScanOnOpen(const FixtureHome& home) {
    home.context().preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
}

// Runs the window's background work out: the pool's tasks end and what they sent back is applied, until no
// rebuild is under way, nothing more is queued and the Start screen has shown the first numbers it was putting in.
inline bool settle(MainWindow& window) {
    return QTest::qWaitFor(
        [&] {
            workPool().waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const auto* start = qobject_cast<const StartingWeightView*>(window.root().screen());
            return !window.insights().building() && !window.library().refreshing() && !window.library().scanning() &&
                   workPool().activeThreadCount() == 0 && !(start && start->filling());
        },
        60000);
}

}  // namespace plovik::test

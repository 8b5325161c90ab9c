// library_refresh: how long the GUI thread is held by one refresh of the library model's rows, and how long the
// reads take on the worker, over a copy of a store.
//
//   library_refresh <store.sqlite> [refreshes]
//
// The store is copied into a temporary data folder first; the original is never opened. Every event the GUI thread
// handles while a refresh is under way is timed (QApplication::notify), as is the call that issues it; the reads
// the refresh makes (the folders, each folder's numbers, the newest run) are then timed again on their own.

#include "app/models/LibraryModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "tests/app/support/TestPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Times every event delivered on the GUI thread while `timing` is set, keeping the longest.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!timing) return QApplication::notify(receiver, event);
        const Clock::time_point start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        longest = std::max(longest, msSince(start));
        return handled;
    }
    bool timing = false;
    double longest = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fmt::print(stderr, "usage: library_refresh <store.sqlite> [refreshes]\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication application(argc, argv);
    const int refreshes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir root;
    const plovik::AppFolders folders{root.filePath(QStringLiteral("home")), root.filePath(QStringLiteral("config")),
                                     root.filePath(QStringLiteral("data")), root.filePath(QStringLiteral("resources"))};
    QDir().mkpath(folders.data);
    const std::filesystem::path copy =
        std::filesystem::path(QFile::encodeName(folders.data).toStdString()) / "plovik.sqlite";
    std::filesystem::copy_file(argv[1], copy);

    plovik::test::TestPlatform platform;
    plovik::AppContext context(folders, std::make_unique<plovik::SystemClock>(), platform.make());
    context.preferences().set(plovik::PreferenceKeys::scanOnOpen, plovik::PreferenceValue::boolean(false));

    plovik::LibraryModel model(context);
    const auto settle = [&] {
        while (model.refreshing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // The store opens on the work pool (migrations included), then the refresh at start, not counted: the first
    // read warms the page cache.
    const Clock::time_point opening = Clock::now();
    settle();
    const double openMs = msSince(opening);
    if (!model.hasStore()) {
        fmt::print(stderr, "{}\n", model.errorText().toStdString());
        return 1;
    }

    std::vector<double> issue;
    std::vector<double> longestEvent;
    std::vector<double> wholeRefresh;
    for (int i = 0; i < refreshes; ++i) {
        application.longest = 0;
        application.timing = true;
        const Clock::time_point start = Clock::now();
        model.refreshRows();
        issue.push_back(msSince(start));
        settle();
        wholeRefresh.push_back(msSince(start));
        application.timing = false;
        longestEvent.push_back(application.longest);
    }

    // The refresh's reads on their own, as the worker makes them.
    std::vector<double> reads;
    int64_t replies = 0;
    for (int i = 0; i < refreshes; ++i) {
        const Clock::time_point start = Clock::now();
        const std::shared_ptr<plovik::Store>& store = model.store();
        replies = 0;
        for (const plovik::Store::Source& source : store->sources()) replies += store->sourceStats(source.id).replies;
        (void)store->lastRun();
        reads.push_back(msSince(start));
    }
    context.waitForBackgroundWork();

    const auto worst = [](const std::vector<double>& values) {
        return *std::max_element(values.begin(), values.end());
    };
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    fmt::print("store: {} folders, {} replies; {} refreshes\n", model.rows().size(), replies, refreshes);
    fmt::print("opening the store and the first refresh:        {:8.3f} ms\n", openMs);
    fmt::print("GUI thread, issuing a refresh:          median {:8.3f} ms, worst {:8.3f} ms\n", median(issue),
               worst(issue));
    fmt::print("GUI thread, longest event in a refresh: median {:8.3f} ms, worst {:8.3f} ms\n", median(longestEvent),
               worst(longestEvent));
    fmt::print("refresh issued to applied:              median {:8.3f} ms, worst {:8.3f} ms\n", median(wholeRefresh),
               worst(wholeRefresh));
    fmt::print("worker reads (folders, numbers, run):   median {:8.3f} ms, worst {:8.3f} ms\n", median(reads),
               worst(reads));
    return 0;
}

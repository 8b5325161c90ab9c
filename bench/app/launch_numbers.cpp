// launch_numbers [REPEATS]: the time from launch to the first numbers on the Dashboard, over a home whose
// ~/.claude/projects holds the real Claude Code logs beside the repository, as after a quit and a start: the store
// already holds them, and the scan at opening runs as it does in the program.
//
// The first run counts from the start of main (application object, fonts, palette, the window and its first
// rebuild); the later ones from making a new window over the same store. Each prints when its numbers came and
// when its scan at opening ended, so a launch that waits for the scan shows it.
//
//   cmake --build --preset release --target launch_numbers
//   QT_QPA_PLATFORM=offscreen build/release/bench/launch_numbers 10

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PlovikApp.h"
#include "core/analysis/Plan.h"
#include "core/common/FileSizeSignal.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace plovik;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

QString qs(const fs::path& path) {
    return QFile::decodeName(path.string().c_str());
}

double millisecondsSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

struct Launch {
    double numbers = 0;  // ms to the first numbers
    double scanEnd = 0;  // ms to the end of the scan at opening
};

// Makes a main window and runs the event loop until it shows numbers and its scan at opening has ended.
Launch launch(AppContext& context, Steady::time_point start) {
    Launch result;
    auto window = std::make_unique<MainWindow>(context);
    window->resize(MainWindow::kDefaultSize);
    window->show();
    QTimer ticking;  // so that the loop wakes while the pools work
    ticking.start(1);
    bool scanned = false;
    while (result.numbers == 0 || !scanned) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (result.numbers == 0 && window->insights().hasNumbers()) result.numbers = millisecondsSince(start);
        if (!scanned && !window->library().scanning() && window->library().lastRun()) {
            scanned = true;
            result.scanEnd = millisecondsSince(start);
        }
    }
    window.reset();
    context.waitForBackgroundWork();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    const auto start = Steady::now();
    ignoreFileSizeSignal();
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QApplication application(argc, argv);
    PlovikApp::prepare();

    // The home, made and scanned as a previous session left it (not timed: it stands for the disk).
    const auto before = Steady::now();
    QTemporaryDir root;
    const fs::path base = root.path().toStdString();
    const fs::path projects = base / "home" / ".claude" / "projects";
    fs::create_directories(projects);
    fs::copy(PLOVIK_REALDATA, projects, fs::copy_options::recursive);
    for (const char* folder : {"config", "data"}) fs::create_directories(base / folder);
    AppContext context(AppFolders{qs(base / "home"), qs(base / "config"), qs(base / "data"), qs(base / "none")},
                       std::make_unique<SystemClock>());
    {
        auto store = Store::init(LibraryModel::databasePath(context.folders()).toStdString());
        const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(qs(projects));
        store->addSource(projects.string(), Blob(bookmark->begin(), bookmark->end()), true);
        Scanner(store, ParseOptions::scanner(), 4)
            .scan([](const Store::Source& s) { return fs::path(s.path); }, nullptr);
    }
    Preferences& preferences = context.preferences();
    preferences.set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
    preferences.set(PreferenceKeys::moneyPlan, PreferenceValue::text(QString::fromUtf8(toRaw(Plan::api).data())));
    const double setUp = millisecondsSince(before);

    std::vector<double> warm;
    for (int i = 0; i < repeats; ++i) {
        // The first launch counts from the start of the program, less the home's making.
        const Launch run = i == 0 ? launch(context, start + std::chrono::duration_cast<Steady::duration>(
                                                                std::chrono::duration<double, std::milli>(setUp)))
                                  : launch(context, Steady::now());
        std::printf("launch %2d: numbers after %7.1f ms, scan at opening ended after %7.1f ms\n", i + 1, run.numbers,
                    run.scanEnd);
        if (i > 0) warm.push_back(run.numbers);
    }
    if (!warm.empty()) {
        std::sort(warm.begin(), warm.end());
        std::printf("median of launches 2 to %d: %.1f ms\n", repeats, warm[warm.size() / 2]);
    }
    return 0;
}

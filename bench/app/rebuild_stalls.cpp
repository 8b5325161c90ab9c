// rebuild_stalls DATABASE [RUNS [CHANGED]]
// Runs the insights model's rebuild over a copy of DATABASE (the original is never opened for writing) with the
// application's event loop, RUNS times (3 unless given), and prints each run's wall time from the request to its
// completion and the GUI thread's longest stall meanwhile. The first run loads every chat, as the app's first rebuild
// does; before each later one the CHANGED chats with the newest replies (none unless given; "all" for every chat) are
// stamped as saved again, as a scan that parsed them again would, so that the rebuild reads those again and copies
// the others from the analysis it holds (none changed: a price edit, or a scan that found nothing new). The stall is
// found by a 1 ms precise timer notes the gaps between its ticks,
// so a gap of N ms means the event loop was busy for about N ms. The first run's "now" is the system time; the
// later runs stand just after the newest reply, so the periods hold the store's last days. The summary file is
// written into a temporary .claude folder, as it would be for a user who chose one.

#include "app/models/InsightsModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "bench/app/BenchWindow.h"
#include "bench/app/StallMeter.h"
#include "core/common/FreedMemory.h"
#include "core/store/Store.h"

#include <SQLiteCpp/Database.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

using namespace plovik;
namespace fs = std::filesystem;

using bench::BenchClock;
using bench::StallMeter;

struct Run {
    double seconds = 0;
    double appliedSeconds = 0;  // until the numbers were on screen, before the summary file is written
    double longestStallMs = 0;
    double longestStallCpuMs = 0;  // what the GUI thread itself spent in that gap; the rest it waited for a core
    int stallsOver16Ms = 0;
};

Run measure(InsightsModel& model, const std::shared_ptr<Store>& store, int64_t version) {
    Run run;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    double cpuAtTick = StallMeter::threadCpuMs();
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double gap = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
        const double cpu = StallMeter::threadCpuMs();
        sinceTick.restart();
        if (gap > run.longestStallMs) {
            run.longestStallMs = gap;
            run.longestStallCpuMs = cpu - cpuAtTick;
        }
        cpuAtTick = cpu;
        if (gap > 16) ++run.stallsOver16Ms;
    });
    QEventLoop loop;
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    ticker.start();
    sinceTick.start();
    cpuAtTick = StallMeter::threadCpuMs();
    const QMetaObject::Connection applied = QObject::connect(&model, &InsightsModel::numbersVersionChanged, [&] {
        if (run.appliedSeconds == 0)
            run.appliedSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    model.rebuild(store, version, [&] {
        done = true;
        loop.quit();
    });
    if (!done) loop.exec();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QObject::disconnect(applied);
    // The gap from the last tick to the end counts too.
    run.longestStallMs = std::max(run.longestStallMs, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemory();  // as the app does
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2 || args.size() > 4) {
        fmt::print(stderr, "usage: rebuild_stalls DATABASE [RUNS [CHANGED]]\n");
        return 2;
    }
    const int runs = args.size() >= 3 ? args[2].toInt() : 3;
    const bool allChanged = args.size() == 4 && args[3] == QStringLiteral("all");
    const int changed = args.size() == 4 && !allChanged ? args[3].toInt() : 0;
    const fs::path original = args[1].toStdString();
    if (!fs::exists(original) || runs < 1) {
        fmt::print(stderr, "rebuild_stalls: no database at {} or no runs\n", original.string());
        return 2;
    }

    QTemporaryDir root;
    const QString rootPath = root.path();
    for (const char* folder : {"home/.claude", "config", "data"}) QDir(rootPath).mkpath(QString::fromUtf8(folder));
    const fs::path database = fs::path(rootPath.toStdString()) / "data" / "plovik.sqlite";
    fs::copy_file(original, database);

    auto clock = std::make_unique<BenchClock>();
    BenchClock& benchClock = *clock;
    const auto under = [&](const char* name) -> QString {
        return rootPath + QLatin1Char('/') + QString::fromUtf8(name);
    };
    AppContext context(AppFolders{under("home"), under("config"), under("data"), under("none")}, std::move(clock));
    FolderAccess::saveBookmark(context.preferences(), under("home/.claude"), PreferenceKeys::claudeFolderBookmark);
    InsightsModel model(context);
    const std::shared_ptr<Store> store = Store::init(database);

    // Stamps files as saved again by setting their parse time anew, which changes nothing a chat holds.
    const auto stampAgain = [&] {
        if (!allChanged && changed == 0) return;
        SQLite::Database db(database.string(), SQLite::OPEN_READWRITE, 5000);
        const std::string which =
            allChanged ? std::string("SELECT id FROM file")
                       : fmt::format("SELECT fileId FROM fileSpan ORDER BY lastT DESC LIMIT {}", changed);
        db.exec("UPDATE file SET lastParsed = lastParsed WHERE id IN (" + which + ")");
    };

    fmt::print("threads in the pool: {}; chats saved again before each run after the first: {}\n",
               workPool().maxThreadCount(), allChanged ? std::string("all") : std::to_string(changed));
    for (int i = 0; i < runs; ++i) {
        if (i > 0) stampAgain();
        // Each run starts on an idle pool, as a rebuild after a scan does: the previous run's numbers, let go on the
        // pool once replaced, would otherwise still be freed while this run loads.
        workPool().waitForDone();
        const Run run = measure(model, store, i + 1);
        if (model.error()) {
            fmt::print(stderr, "rebuild_stalls: {}\n", model.error()->toStdString());
            return 1;
        }
        fmt::print(
            "run {}: rebuild {:.3f} s (numbers shown after {:.3f} s), longest GUI stall {:.1f} ms ({:.1f} ms of it "
            "on the GUI thread's CPU), stalls over 16 ms: {}  (chats {}, summary {})\n",
            i + 1, run.seconds, run.appliedSeconds, run.longestStallMs, run.longestStallCpuMs, run.stallsOver16Ms,
            model.analysis()->chats().size(),
            model.summaryProblem() ? model.summaryProblem()->toStdString() : std::string("written"));
        if (const auto span = model.analysis()->span()) benchClock.hold(Instant{span->second.micros + 1});
    }
    return 0;
}

// The Nudges screen entered with the nudges installed and a projects folder of 200 projects, at 1400 x 1000:
// - enterNudges: building the screen, as a switch to it does, up to its first painted frame. The screen's model
//   reads the .claude folder's status, nudge.json and the projects' settings files on the GUI thread, so all of it
//   is in the time (target < 50 ms);
// - refreshModel: the model's re-read alone ("Check again"), the same files.
// Every fifth project sets its own status line (40 overrides); the others have settings without one, and a few
// no .claude folder at all.
//
//   taskset -c 3 build/release/bench/nudges_screen_bench

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/models/NudgesModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/setup/NudgesView.h"
#include "bench/app/BenchMain.h"
#include "bench/app/PaintWatch.h"
#include "core/nudges/NudgeInstaller.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace plovik;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kProjects = 200;

void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// A home with the nudges installed in its .claude folder and a projects folder, both chosen, and a window's models.
class NudgesHome {
public:
    NudgesHome() {
        const QString root = m_root.path();
        for (const char* folder : {"home", "config", "data"}) QDir(root).mkpath(QString::fromUtf8(folder));
        const QString home = root + QStringLiteral("/home");
        AppFolders folders{home, root + QStringLiteral("/config"), root + QStringLiteral("/data"),
                           resourceFolder(QCoreApplication::applicationDirPath())};
        m_context = std::make_unique<AppContext>(folders, std::make_unique<SystemClock>());
        m_context->preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));

        const fs::path claude = fs::path(home.toStdString()) / ".claude";
        writeFile(claude / "settings.json", R"j({"model": "opus", "permissions": {"allow": ["Bash(ls:*)"]}})j");
        NudgeInstaller(claude, NudgeFiles::load(fs::path(folders.resources.toStdString()) / "nudges")).install(true);
        const fs::path projects = fs::path(home.toStdString()) / "Projects";
        for (int i = 0; i < kProjects; ++i) {
            const fs::path project = projects / ("project-" + std::to_string(1000 + i));
            fs::create_directories(project / "src");
            if (i % 10 == 9) continue;  // no .claude folder
            const std::string statusLine =
                i % 5 == 0 ? R"j(, "statusLine": {"type": "command", "command": "~/bin/line.sh"})j" : "";
            writeFile(project / ".claude" / "settings.json",
                      R"j({"permissions": {"allow": ["Bash(npm test:*)", "Read(src/**)"]})j" + statusLine + "}");
            if (i % 3 == 0) writeFile(project / ".claude" / "settings.local.json", R"j({"model": "sonnet"})j");
        }
        FolderAccess::saveBookmark(m_context->preferences(), QString::fromStdString(claude.string()),
                                   PreferenceKeys::claudeFolderBookmark);
        FolderAccess::saveBookmark(m_context->preferences(), QString::fromStdString(projects.string()),
                                   PreferenceKeys::projectsFolderBookmark);

        m_navigator = std::make_unique<Navigator>(m_context->preferences());
        m_library = std::make_unique<LibraryModel>(*m_context);
        m_insights = std::make_unique<InsightsModel>(*m_context);
        m_environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{*m_context, *m_navigator, *m_library, *m_insights});
        while (m_library->refreshing()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        m_context->waitForBackgroundWork();
    }
    ~NudgesHome() {
        m_environment.reset();
        m_insights.reset();
        m_library.reset();
        m_context->waitForBackgroundWork();
    }

    AppContext& context() { return *m_context; }
    ScreenEnvironment& environment() { return *m_environment; }

private:
    QTemporaryDir m_root;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    std::unique_ptr<ScreenEnvironment> m_environment;
};

std::unique_ptr<NudgesHome> g_home;

NudgesHome& home() {
    if (!g_home) g_home = std::make_unique<NudgesHome>();
    return *g_home;
}

void enterNudges(benchmark::State& state) {
    NudgesHome& h = home();
    size_t overrides = 0;
    bool installed = false;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto view = std::make_unique<NudgesView>(h.environment());
        view->resize(1400, 1000);
        bench::PaintWatch watch(view->overrideList());
        view->show();
        watch.waitForPaint();
        state.SetIterationTime(bench::secondsSince(start));
        overrides = view->model().overrides().size();
        installed = view->model().status().installed();
        view.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["overrides"] = static_cast<double>(overrides);
    state.counters["installed"] = installed ? 1 : 0;
}
BENCHMARK(enterNudges)->UseManualTime()->Unit(benchmark::kMillisecond);

void refreshModel(benchmark::State& state) {
    NudgesModel model(home().context());
    for (auto _ : state) model.refresh();
    state.counters["overrides"] = static_cast<double>(model.overrides().size());
}
BENCHMARK(refreshModel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return plovik::bench::runBenchmarks(argc, argv, [] { g_home.reset(); });
}

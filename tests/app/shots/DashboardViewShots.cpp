/*
 * Builds the whole Dashboard screen for screenshots, either over the caller's context or over a
 * new fixture home set up in a given state. DashboardHost owns the home, an optional gate that
 * holds parses, and the navigator, library and insights models a main window would make, joined in
 * a ScreenEnvironment. Callers wait for the library, rebuild if needed, and only then call
 * showView, so the first paint already has the numbers. Teardown runs in reverse: the view,
 * insights, library, then the gate is opened and the home's background work is waited for.
 */
#include "tests/app/shots/DashboardViewShots.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/widgets/Backdrop.h"
#include "bench/corpus/CorpusWriter.h"
#include "core/common/Errors.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"
#include "tests/app/shots/ShotHomes.h"
#include "tests/app/support/FileSizeLimit.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/ParseGate.h"

#include <QVBoxLayout>

#include <filesystem>
#include <fstream>

namespace plovik::shots {
namespace {

namespace fs = std::filesystem;
using test::FixtureHome;

// The screen on a backdrop with the models a main window would give it. The models and the view go before the
// home they were made over; a held scan is let go first, so that the home's context can wait for it.
class DashboardHost final : public Backdrop {
public:
    // Member order matters: m_environment is initialised last, over the navigator and both models
    // built before it. Home and gate are null when the shot uses the caller's context.
    DashboardHost(std::unique_ptr<FixtureHome> home, AppContext& context, std::unique_ptr<test::Gate> gate = nullptr)
        : m_home(std::move(home)),
          m_gate(std::move(gate)),
          m_navigator(context.preferences()),
          m_library(std::make_unique<LibraryModel>(context)),
          m_insights(std::make_unique<InsightsModel>(context)),
          m_environment{context, m_navigator, *m_library, *m_insights} {}

    // The view goes before the models it reads, and insights before library. Only after that is
    // the gate opened, so that held parses can end before the home's context waits for them.
    ~DashboardHost() override {
        delete m_view;
        m_insights.reset();
        m_library.reset();
        if (m_gate) m_gate->open();
        if (m_home) m_home->context().waitForBackgroundWork();
    }

    // Builds the view only once the wanted numbers are in, and sets the period before the view is
    // laid out.
    void showView(Period period) {
        m_view = new DashboardView(m_environment, this);
        m_view->setPeriod(period);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
    }

    void waitForLibrary() {
        waitUntil([this] { return !m_library->refreshing() && !m_library->scanning(); }, "the library");
    }
    // Rebuilds over the library's store at its current data version and waits for the rebuild's
    // callback; done lives in this frame, so the wait must last until the callback has run.
    void rebuild() {
        bool done = false;
        m_insights->rebuild(m_library->store(), m_library->dataVersion(), [&done] { done = true; });
        waitUntil([&done] { return done; }, "the rebuild");
    }

    LibraryModel& library() { return *m_library; }
    InsightsModel& insights() { return *m_insights; }

private:
    std::unique_ptr<FixtureHome> m_home;
    std::unique_ptr<test::Gate> m_gate;
    Navigator m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    ScreenEnvironment m_environment;
    DashboardView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> dashboardScreen(AppContext& context, Period period, bool failedRebuild) {
    auto host = std::make_unique<DashboardHost>(nullptr, context);
    host->waitForLibrary();  // the scan at opening finds nothing new
    host->rebuild();
    if (failedRebuild) {
        // The second rebuild's loader throws a StoreError, so the view shows the second rebuild's
        // failure, with the first rebuild done before it.
        host->insights().setChatLoader(
            [](Store&) -> std::vector<ChatLog> { throw StoreError(11, "database disk image is malformed"); });
        host->rebuild();
    }
    host->showView(period);
    return host;
}

std::unique_ptr<QWidget> dashboardSetup(DashboardSetup setup) {
    // The home starts empty, so each setup adds only what its state needs.
    auto home = std::make_unique<FixtureHome>(FixtureHome::Contents::empty);
    AppContext& context = home->context();
    std::unique_ptr<test::Gate> gate;
    switch (setup) {
        case DashboardSetup::noFolder:
            break;
        // keepMainFolder is given the projects folder before the folder is removed, so the library
        // is left with a folder that is gone.
        case DashboardSetup::lockedOut: {
            const fs::path gone = home->projectsFolder();
            keepMainFolder(*home, gone);
            fs::remove_all(gone);
            break;
        }
        case DashboardSetup::storeUnreadable:
            fs::create_directories(home->databaseFile().parent_path());
            // 20000 'Z' bytes are written where the database file goes, so the store finds a file
            // that is not a database.
            std::ofstream(home->databaseFile(), std::ios::binary) << std::string(20000, 'Z');
            break;
        case DashboardSetup::firstScan:
            corpus::writeCorpus(
                {home->projectsFolder(), FixtureHome::kProjectBytes, FixtureHome::kProjectFiles, FixtureHome::kSeed});
            keepMainFolder(*home, home->projectsFolder());
            // The gate is sized to half the project files, matching the wait below, which wants
            // half the files read while the rest are held.
            gate = std::make_unique<test::Gate>(static_cast<int>(FixtureHome::kProjectFiles / 2));
            test::holdParses(context, *gate);
            break;
        case DashboardSetup::realData:
            fs::create_directories(home->projectsFolder());
            // The logs under PLOVIK_REALDATA are copied whole into the projects folder.
            fs::copy(PLOVIK_REALDATA, home->projectsFolder(), fs::copy_options::recursive);
            keepMainFolder(*home, home->projectsFolder());
            break;
    }
    // Only firstScan leaves its scan running for the picture; every other setup waits for the
    // library to settle.
    const bool scans = setup == DashboardSetup::firstScan;
    auto host = std::make_unique<DashboardHost>(std::move(home), context, std::move(gate));
    if (scans) {
        // Half the files parsed and saved; the other half held.
        LibraryModel& library = host->library();
        waitUntil(
            [&library] {
                // progress() is checked before it is read, because the scan may not have reported
                // yet.
                return library.scanning() && library.progress() &&
                       library.progress()->filesRead >= FixtureHome::kProjectFiles / 2;
            },
            "half the first scan");
    } else {
        host->waitForLibrary();
    }
    if (setup == DashboardSetup::realData) {
        // Each poll of waitUntil starts and waits out a full rebuild, until the insights hold
        // numbers.
        host->insights().setPlan(Plan::api);
        waitUntil(
            [&host] {
                host->rebuild();
                return host->insights().hasNumbers();
            },
            "the real logs' numbers");
        host->showView(Period::all);
        return host;
    }
    host->showView(Period::week);
    return host;
}

std::unique_ptr<QWidget> dashboardTrouble(DashboardTrouble trouble) {
    auto home = std::make_unique<FixtureHome>();
    const FixtureHome& fixture = *home;
    AppContext& context = home->context();
    // Turning off the scan on opening means the only scans are the ones this function starts.
    context.preferences().set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
    // The clock and fixture references are taken before the home moves into the host; they stay
    // valid because the host owns the home.
    test::TestClock& clock = home->clock();
    auto host = std::make_unique<DashboardHost>(std::move(home), context);
    host->waitForLibrary();
    if (trouble == DashboardTrouble::noRate) {
        // kNoRateLater moves the clock forward before the Pro rebuild, and the view shows all
        // time.
        clock.advance(kNoRateLater);
        host->insights().setPlan(Plan::pro);
        host->rebuild();
        host->showView(Period::all);
        return host;
    }
    host->rebuild();
    LibraryModel& library = host->library();
    if (trouble == DashboardTrouble::folderGone) {
        // The folder is removed after the first rebuild, so the scan below finds it gone while the
        // numbers stay.
        fs::remove_all(fixture.projectsFolder());
        library.scan();
        host->waitForLibrary();
    } else {
        fixture.touchLogs();
        // The limit of 512 × 1024 = 524288 is in force for the scan of the touched logs and its
        // wait, and is released when the block ends.
        const test::FileSizeLimit limit(512 * 1024);
        library.scan();
        host->waitForLibrary();
    }
    host->showView(Period::week);
    return host;
}

}  // namespace plovik::shots

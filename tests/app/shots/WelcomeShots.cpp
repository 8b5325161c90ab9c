#include "tests/app/shots/WelcomeShots.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/LocalPath.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/help/WelcomeView.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/ScanProgressPanel.h"
#include "app/widgets/TextLabels.h"
#include "bench/corpus/CorpusWriter.h"
#include "core/nudges/NudgeInstaller.h"
#include "tests/app/shots/FixtureNumbers.h"
#include "tests/app/shots/ShotHomes.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/ParseGate.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>

namespace plovik::shots {
namespace {

using test::FixtureHome;

// The sheet with the models a main window would give it. The view and the models go before the home they were
// made over; a held scan is let go first, so that the home's context can wait for it.
class WelcomeHost final : public QWidget {
public:
    WelcomeHost(std::unique_ptr<FixtureHome> home, std::unique_ptr<test::Gate> gate)
        : m_home(std::move(home)),
          m_gate(std::move(gate)),
          m_navigator(m_home->context().preferences()),
          m_library(std::make_unique<LibraryModel>(m_home->context())),
          m_insights(std::make_unique<InsightsModel>(m_home->context())),
          m_environment{m_home->context(), m_navigator, *m_library, *m_insights} {}

    ~WelcomeHost() override {
        delete m_view;
        m_insights.reset();
        m_library.reset();
        if (m_gate) m_gate->open();
        m_home->context().waitForBackgroundWork();
    }

    // `shown` picks the part of the sheet scrolled into view once it is laid out; none: the top.
    void showView(std::function<QWidget*(const WelcomeView&)> shown = {}) {
        m_view = new WelcomeView(m_environment, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        m_shown = std::move(shown);
    }

    AppContext& context() { return m_home->context(); }
    LibraryModel& library() { return *m_library; }
    InsightsModel& insights() { return *m_insights; }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        if (!m_shown) return;
        QTimer::singleShot(0, this, [this] {
            if (auto* scroll = m_view->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(m_shown(*m_view), 0, 60);
        });
    }

private:
    std::unique_ptr<FixtureHome> m_home;
    std::unique_ptr<test::Gate> m_gate;
    Navigator m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    ScreenEnvironment m_environment;
    WelcomeView* m_view = nullptr;
    std::function<QWidget*(const WelcomeView&)> m_shown;
};

std::unique_ptr<WelcomeHost> firstScanHost() {
    auto home = std::make_unique<FixtureHome>(FixtureHome::Contents::empty);
    corpus::writeCorpus(
        {home->projectsFolder(), FixtureHome::kProjectBytes, FixtureHome::kProjectFiles, FixtureHome::kSeed});
    keepMainFolder(*home, home->projectsFolder());
    auto gate = std::make_unique<test::Gate>(static_cast<int>(FixtureHome::kProjectFiles / 2));
    test::holdParses(home->context(), *gate);
    auto host = std::make_unique<WelcomeHost>(std::move(home), std::move(gate));
    LibraryModel& library = host->library();
    waitUntil(
        [&library] {
            return library.scanning() && library.progress() &&
                   library.progress()->filesRead >= FixtureHome::kProjectFiles / 2;
        },
        "half the first scan");
    return host;
}

// The fixture home, read and worked out, without a scan at opening.
std::unique_ptr<WelcomeHost> readHost(WelcomeShot shot) {
    auto home = std::make_unique<FixtureHome>();
    Preferences& preferences = home->context().preferences();
    preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
    if (shot != WelcomeShot::ready) {
        FixtureHome::keepClaudeFolderBookmark(home->context());
        preferences.set(PreferenceKeys::welcomeSawAdvice, PreferenceValue::boolean(true));
    }
    if (shot == WelcomeShot::afterUninstall) {
        const std::filesystem::path resources = localPath(home->context().folders().resources) / "nudges";
        NudgeInstaller(home->claudeFolder(), NudgeFiles::load(resources)).uninstall();
    }
    auto host = std::make_unique<WelcomeHost>(std::move(home), nullptr);
    LibraryModel& library = host->library();
    InsightsModel& insights = host->insights();
    waitUntil([&library] { return !library.refreshing(); }, "the library");
    if (shot == WelcomeShot::allDone)
        waitUntil([&insights] { return insights.nudgesInstalled().has_value(); }, "the nudges' state");
    if (shot == WelcomeShot::afterUninstall) {
        bool reloaded = false;
        insights.reloadNudgeState([&reloaded] { reloaded = true; });
        waitUntil([&reloaded] { return reloaded; }, "the nudges' state");
    }
    applyFixtureNumbers(host->context(), insights);
    return host;
}

}  // namespace

std::unique_ptr<QWidget> welcome(WelcomeShot shot) {
    std::unique_ptr<WelcomeHost> host;
    switch (shot) {
        case WelcomeShot::firstLaunch: {
            host = std::make_unique<WelcomeHost>(std::make_unique<FixtureHome>(FixtureHome::Contents::empty), nullptr);
            LibraryModel& library = host->library();
            waitUntil([&library] { return !library.refreshing(); }, "the library");
            break;
        }
        case WelcomeShot::reading:
            host = firstScanHost();
            break;
        case WelcomeShot::ready:
        case WelcomeShot::allDone:
        case WelcomeShot::afterUninstall:
            host = readHost(shot);
            break;
    }
    switch (shot) {
        case WelcomeShot::firstLaunch:
            host->showView([](const WelcomeView& view) -> QWidget* { return view.placeholderText(); });
            break;
        case WelcomeShot::reading:
            host->showView([](const WelcomeView& view) { return view.readingPanel(); });
            break;
        case WelcomeShot::allDone:
        case WelcomeShot::afterUninstall:
            host->showView([](const WelcomeView& view) { return view.nudgesButton(); });
            break;
        default:
            host->showView();
    }
    return host;
}

}  // namespace plovik::shots

#include "tests/app/shots/WhatIfViewShots.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/dashboard/DashboardState.h"
#include "app/screens/whatif/WhatIfRunner.h"
#include "app/screens/whatif/WhatIfView.h"
#include "app/widgets/Backdrop.h"
#include "tests/app/shots/FixtureNumbers.h"
#include "tests/app/support/TestClock.h"

#include <QApplication>
#include <QVBoxLayout>

#include <memory>

namespace plovik::shots {
namespace {

// The main window's part in the shot: the models a screen is built from, and the screen, on a backdrop. The
// screen goes first; the models outlive it.
class WhatIfHost final : public Backdrop {
public:
    WhatIfHost(AppContext& context, const WhatIfShot& shot) {
        Preferences& preferences = context.preferences();
        // The fixture's store is scanned already: no scan, so no "Updating…" badge.
        const bool scanOnOpen = preferences.switchOn(PreferenceKeys::scanOnOpen);
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        m_navigator = std::make_unique<Navigator>(preferences);
        m_library = std::make_unique<LibraryModel>(context);
        m_insights = std::make_unique<InsightsModel>(context);
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(scanOnOpen));
        DashboardState::storePeriod(preferences, shot.period);
        preferences.set(PreferenceKeys::whatIfHabit, PreferenceValue::text(WhatIf::title(shot.kind)));
        if (shot.handOffK) preferences.set(PreferenceKeys::whatIfHandOffK, PreferenceValue::integer(*shot.handOffK));
        if (shot.compactK) preferences.set(PreferenceKeys::whatIfCompactK, PreferenceValue::integer(*shot.compactK));
        if (shot.breakMinutes)
            preferences.set(PreferenceKeys::whatIfBreakMinutes, PreferenceValue::integer(*shot.breakMinutes));
        if (shot.breakK) preferences.set(PreferenceKeys::whatIfBreakK, PreferenceValue::integer(*shot.breakK));
        if (shot.numbers) applyFixtureNumbers(context, *m_insights);

        m_environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{context, *m_navigator, *m_library, *m_insights});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new WhatIfView(*m_environment, this);
        layout->addWidget(m_view);
        if (!shot.numbers) return;
        // The fixture's clock stands still: move it past the wait, then let the replay end.
        if (auto* clock = dynamic_cast<test::TestClock*>(&context.clock())) clock->advance(WhatIfRunner::kWait);
        while (m_view->runner().working()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ~WhatIfHost() override { delete m_view; }

private:
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    std::unique_ptr<ScreenEnvironment> m_environment;
    WhatIfView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> whatIfView(AppContext& context, const WhatIfShot& shot) {
    return std::make_unique<WhatIfHost>(context, shot);
}

}  // namespace plovik::shots

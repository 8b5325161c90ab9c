#include "tests/app/shots/WhatIfViewShots.h"

#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/dashboard/DashboardState.h"
#include "app/screens/whatif/WhatIfRunner.h"
#include "app/screens/whatif/WhatIfView.h"
#include "app/widgets/Backdrop.h"
#include "tests/app/shots/FixtureNumbers.h"
#include "tests/app/shots/ShotModels.h"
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
        m_models = std::make_unique<ShotModels>(context);
        DashboardState::storePeriod(preferences, shot.period);
        preferences.set(PreferenceKeys::whatIfHabit, PreferenceValue::text(WhatIf::title(shot.kind)));
        if (shot.handOffK) preferences.set(PreferenceKeys::whatIfHandOffK, PreferenceValue::integer(*shot.handOffK));
        if (shot.compactK) preferences.set(PreferenceKeys::whatIfCompactK, PreferenceValue::integer(*shot.compactK));
        if (shot.breakMinutes)
            preferences.set(PreferenceKeys::whatIfBreakMinutes, PreferenceValue::integer(*shot.breakMinutes));
        if (shot.breakK) preferences.set(PreferenceKeys::whatIfBreakK, PreferenceValue::integer(*shot.breakK));
        if (shot.numbers) applyFixtureNumbers(context, m_models->insights());

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new WhatIfView(m_models->environment(), this);
        layout->addWidget(m_view);
        if (!shot.numbers) return;
        // The fixture's clock stands still: move it past the wait, then let the replay end.
        if (auto* clock = dynamic_cast<test::TestClock*>(&context.clock())) clock->advance(WhatIfRunner::kWait);
        while (m_view->runner().working()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    ~WhatIfHost() override { delete m_view; }

private:
    std::unique_ptr<ShotModels> m_models;
    WhatIfView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> whatIfView(AppContext& context, const WhatIfShot& shot) {
    return std::make_unique<WhatIfHost>(context, shot);
}

}  // namespace plovik::shots

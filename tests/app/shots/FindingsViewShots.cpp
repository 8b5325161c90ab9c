#include "tests/app/shots/FindingsViewShots.h"

#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/findings/FindingsView.h"
#include "app/widgets/Backdrop.h"
#include "tests/app/shots/FixtureNumbers.h"
#include "tests/app/shots/ShotModels.h"

#include <QVBoxLayout>

#include <memory>

namespace plovik::shots {
namespace {

// The main window's part in the shot: the models a screen is built from, and the screen, on a backdrop. The
// screen goes first; the models outlive it.
class FindingsHost final : public Backdrop {
public:
    FindingsHost(AppContext& context, Period period, bool nothing) {
        Preferences& preferences = context.preferences();
        // The fixture's store is scanned already: no scan, so no "Updating…" badge.
        m_models = std::make_unique<ShotModels>(context);
        preferences.set(PreferenceKeys::dashboardPeriod, PreferenceValue::text(QString::fromLatin1(toRaw(period))));
        fillNumbers(context, period, nothing);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new FindingsView(m_models->environment(), this);
        layout->addWidget(m_view);
    }
    ~FindingsHost() override { delete m_view; }

private:
    void fillNumbers(AppContext& context, Period period, bool nothing) {
        applyFixtureNumbers(context, m_models->insights(), [period, nothing](DerivedNumbers& derived) {
            if (!nothing) return;
            FindingsByPeriod findings = *derived.findings;
            findings[period].clear();
            derived.findings = std::make_shared<const FindingsByPeriod>(std::move(findings));
        });
    }

    std::unique_ptr<ShotModels> m_models;
    FindingsView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> findingsView(AppContext& context, Period period, bool nothing) {
    return std::make_unique<FindingsHost>(context, period, nothing);
}

}  // namespace plovik::shots

#include "tests/app/shots/ComparePlansShots.h"

#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/plans/ComparePlansView.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPromise>
#include <QVBoxLayout>

#include <memory>

namespace plovik::shots {
namespace {

constexpr int64_t kDay = 86'400'000'000;

// The main window's part in the shot: the models the sheet is built from, the sheet, and the sheet's background.
class ComparePlansHost final : public QWidget {
public:
    ComparePlansHost(AppContext& context, ComparePlansShot shot) {
        Preferences& preferences = context.preferences();
        const bool scanOnOpen = preferences.switchOn(PreferenceKeys::scanOnOpen);
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        m_navigator = std::make_unique<Navigator>(preferences);
        m_library = std::make_unique<LibraryModel>(context);
        m_insights = std::make_unique<InsightsModel>(context);
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(scanOnOpen));
        rebuild();
        // Pro until three weeks ago, then the stored plan.
        m_insights->setPlanHistory(
            PlanHistory{m_insights->plan(), Plan::pro, context.clock().now().micros - 21 * kDay});

        m_environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{context, *m_navigator, *m_library, *m_insights});
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new ComparePlansView(*m_environment, compare(shot), this);
        layout->addWidget(m_view);
    }
    ~ComparePlansHost() override { delete m_view; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).fillRect(rect(), Palette::surfaceDeep); }

private:
    // The numbers as the window's first rebuild makes them, waited for here so the shot starts from them.
    void rebuild() {
        bool done = false;
        m_insights->rebuild(m_library->store(), m_library->dataVersion(), [&done] { done = true; });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }

    ComparePlansView::Compare compare(ComparePlansShot shot) {
        switch (shot) {
            case ComparePlansShot::shown:
                // Finished before it is handed over, so the shot need not wait for the pool.
                return [this](Plan plan) {
                    QFuture<std::optional<PlanComparison>> future = m_insights->comparePlans(plan);
                    future.waitForFinished();
                    return future;
                };
            case ComparePlansShot::loading:
                return [this](Plan) {
                    m_pending.start();
                    return m_pending.future();
                };
            case ComparePlansShot::empty:
                break;
        }
        return [](Plan) { return QtFuture::makeReadyFuture(std::optional<PlanComparison>()); };
    }

    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    std::unique_ptr<ScreenEnvironment> m_environment;
    QPromise<std::optional<PlanComparison>> m_pending;
    ComparePlansView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> comparePlans(AppContext& context, ComparePlansShot shot) {
    return std::make_unique<ComparePlansHost>(context, shot);
}

}  // namespace plovik::shots

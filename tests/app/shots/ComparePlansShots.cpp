#include "tests/app/shots/ComparePlansShots.h"

#include "app/look/Palette.h"
#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/plans/ComparePlansView.h"
#include "tests/app/shots/ShotModels.h"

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
        m_models = std::make_unique<ShotModels>(context);
        m_models->rebuild();
        // Pro until three weeks ago, then the stored plan.
        m_models->insights().setPlanHistory(
            PlanHistory{m_models->insights().plan(), Plan::pro, context.clock().now().micros - 21 * kDay});

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new ComparePlansView(m_models->environment(), compare(shot), this);
        layout->addWidget(m_view);
    }
    ~ComparePlansHost() override { delete m_view; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override { QPainter(this).fillRect(rect(), Palette::surfaceDeep); }

private:
    ComparePlansView::Compare compare(ComparePlansShot shot) {
        switch (shot) {
            case ComparePlansShot::shown:
                // Finished before it is handed over, so the shot need not wait for the pool.
                return [this](Plan plan) {
                    QFuture<std::optional<PlanComparison>> future = m_models->insights().comparePlans(plan);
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

    std::unique_ptr<ShotModels> m_models;
    QPromise<std::optional<PlanComparison>> m_pending;
    ComparePlansView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> comparePlans(AppContext& context, ComparePlansShot shot) {
    return std::make_unique<ComparePlansHost>(context, shot);
}

}  // namespace plovik::shots

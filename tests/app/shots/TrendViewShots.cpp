#include "tests/app/shots/TrendViewShots.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/trend/AddMarkerSheet.h"
#include "app/screens/trend/TrendView.h"
#include "app/shell/SheetHost.h"
#include "app/widgets/Backdrop.h"
#include "core/analysis/Analysis.h"
#include "core/logs/PlanLimits.h"
#include "core/store/Store.h"
#include "tests/app/shots/ShotModels.h"
#include "tests/app/support/FixtureHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFuture>
#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace plovik::shots {
namespace {

void waitUntil(const std::function<bool()>& ready, const char* what) {
    QDeadlineTimer deadline(60'000);
    while (!ready()) {
        if (deadline.hasExpired()) throw std::runtime_error(std::string("trend shot: timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// The models a screen is built from and the screen, with the window's sheet host over it. The screen goes first;
// the models outlive it. The .claude folder's bookmark is let go again, so that later shots see the home as it was.
class TrendHost final : public Backdrop {
public:
    TrendHost(AppContext& context, Analysis::Grouping grouping, Trend::Measure measure, TrendShot shot)
        : m_context(context) {
        Preferences& preferences = context.preferences();
        m_storedMarkers = preferences.value(Preferences::name(PreferenceKeys::trendMarkers));
        test::FixtureHome::keepClaudeFolderBookmark(context);
        m_models = std::make_unique<ShotModels>(context);
        bool reloaded = false;
        m_models->insights().reloadNudgeState([&reloaded] { reloaded = true; });
        waitUntil([&reloaded] { return reloaded; }, "the nudge state");
        if (!m_models->insights().nudgesInstalled())
            throw std::runtime_error("trend shot: the nudges' install date is unread");
        Trend::storeGrouping(preferences, grouping);
        Trend::storeMeasure(preferences, measure);
        fillNumbers(context);
        if (shot == TrendShot::manyMarkers) addManyMarkers();

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new TrendView(m_models->environment(), this);
        layout->addWidget(m_view);
        m_sheets = new SheetHost(this);
        m_models->environment().presentSheet = [this](std::unique_ptr<QWidget> content, std::function<void()> cancel) {
            return m_sheets->present({std::move(content), std::move(cancel)});
        };
        m_models->environment().dismissSheet = [this] { m_sheets->dismiss(); };
        waitUntil([this, grouping] { return m_view->shownBuckets() && m_view->shownGrouping() == grouping; },
                  "the buckets");
    }
    ~TrendHost() override {
        delete m_sheets;
        delete m_view;
        m_models.reset();  // before the markers are given back, which its saving would overwrite
        Preferences& preferences = m_context.preferences();
        preferences.remove(PreferenceKeys::claudeFolderBookmark);
        if (m_storedMarkers) preferences.set(PreferenceKeys::trendMarkers, *m_storedMarkers);
    }

    void openAddMarker() {
        m_view->addMarker();
        auto* sheet = qobject_cast<AddMarkerSheet*>(m_sheets->content());
        if (!sheet) throw std::runtime_error("trend shot: no add-marker sheet");
        sheet->labelField()->setText(QStringLiteral("Fresh chat after each feature"));
    }

private:
    // 3,000 markers after the fixture's own, one every few hours over the logs' weeks.
    void addManyMarkers() {
        InsightsModel& insights = m_models->insights();
        const auto span = insights.analysis()->span();
        if (!span) throw std::runtime_error("trend shot: the fixture has no replies");
        std::vector<Marker> markers = insights.markers();
        constexpr int kCount = 3000;
        const int64_t step = (span->second.micros - span->first.micros) / kCount;
        for (int i = 0; i < kCount; ++i)
            markers.push_back(Marker::make(dateOf(Instant{span->first.micros + i * step}),
                                           QStringLiteral("Tried habit %1").arg(i + 1)));
        insights.setMarkers(std::move(markers));
    }

    // What a rebuild of the fixture's store gives, worked out here at once rather than on the pool.
    void fillNumbers(AppContext& context) {
        Analysis::Settings settings = m_models->insights().analysisSettings();
        settings.tz = FixedOffset{7200};
        const std::filesystem::path database =
            QFile::encodeName(LibraryModel::databasePath(context.folders())).toStdString();
        auto analysis = std::make_shared<const Analysis>(Store::init(database)->loadChats(), settings);
        auto chats = std::make_shared<const std::vector<ChatSummary>>(analysis->chatSummaries());
        const std::vector<LimitSample> readings = PlanLimits::readSamples(
            QFile::encodeName(context.folders().home).toStdString() + "/.claude/plovik/state/limits.jsonl");
        RebuiltNumbers numbers;
        numbers.derived = InsightsModel::deriveNumbers(*analysis, QtFuture::makeReadyFuture(ChatsSnapshot(chats)),
                                                       m_models->insights().plan(), readings,
                                                       m_models->insights().findingSettings(), context.clock().now());
        numbers.weeks =
            std::make_shared<const std::vector<Analysis::Bucket>>(analysis->buckets(Analysis::Grouping::week));
        numbers.analysis = std::move(analysis);
        numbers.chats = std::move(chats);
        m_models->insights().applyRebuilt(std::move(numbers), 1);
    }

    AppContext& m_context;
    std::optional<PreferenceValue> m_storedMarkers;  // given back when the shot is done
    std::unique_ptr<ShotModels> m_models;
    TrendView* m_view = nullptr;
    SheetHost* m_sheets = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> trendView(AppContext& context, Analysis::Grouping grouping, Trend::Measure measure,
                                   TrendShot shot) {
    auto host = std::make_unique<TrendHost>(context, grouping, measure, shot);
    if (shot == TrendShot::addMarker) host->openAddMarker();
    return host;
}

}  // namespace plovik::shots

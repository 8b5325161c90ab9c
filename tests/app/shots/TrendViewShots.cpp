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
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFuture>
#include <QLineEdit>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cstdio>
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
    TrendHost(AppContext& context, Analysis::Grouping grouping, Trend::Measure measure, TrendShot shot,
              std::optional<std::vector<ChatLog>> chats = std::nullopt)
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
        fillNumbers(context, std::move(chats));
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

    // What a rebuild of the fixture's store (or of `chats`) gives, worked out here at once rather than on the pool.
    void fillNumbers(AppContext& context, std::optional<std::vector<ChatLog>> logs) {
        Analysis::Settings settings = m_models->insights().analysisSettings();
        settings.tz = FixedOffset{7200};
        const std::filesystem::path database =
            QFile::encodeName(LibraryModel::databasePath(context.folders())).toStdString();
        auto analysis =
            std::make_shared<const Analysis>(logs ? std::move(*logs) : Store::init(database)->loadChats(), settings);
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

// A chat a day over the weeks of a year that saw use: a few replies and typed messages each, their cost varying.
std::vector<ChatLog> bunchedYear() {
    std::vector<ChatLog> chats;
    int n = 0;
    for (const char* first : {"2025-08-25", "2025-12-08", "2026-05-29", "2026-06-15", "2026-07-20"}) {
        const QDate start = QDate::fromString(QString::fromLatin1(first), Qt::ISODate);
        for (int day = 0; day < 7; ++day, ++n) {
            const Instant morning{QDateTime(start.addDays(day), QTime(9, 0), QTimeZone::utc()).toMSecsSinceEpoch() *
                                  1000};
            std::vector<Reply> replies;
            for (int i = 0; i < 6 + n % 5; ++i)
                replies.push_back(testing::R(testing::plusMinutes(morning, 4 * i), testing::kSonnet)
                                      .input(800)
                                      .read(20'000 + 9'000 * i + 3'000 * (n % 4))
                                      .write(i == 0 ? 20'000 : 2'000)
                                      .output(400 + 150 * (n % 3)));
            char file[64];
            std::snprintf(file, sizeof file, "-home-me-shop/%08x.jsonl", 0xc0de0000u + static_cast<unsigned>(n));
            chats.push_back(testing::chatAt(file, std::move(replies)));
            for (int m = 0; m < 2 + n % 3; ++m)
                chats.back().typed.push_back({testing::plusMinutes(morning, 8 * m), 40});
        }
    }
    return chats;
}

}  // namespace

std::unique_ptr<QWidget> trendView(AppContext& context, Analysis::Grouping grouping, Trend::Measure measure,
                                   TrendShot shot) {
    auto host = std::make_unique<TrendHost>(
        context, grouping, measure, shot,
        shot == TrendShot::clustered ? std::optional<std::vector<ChatLog>>(bunchedYear()) : std::nullopt);
    if (shot == TrendShot::addMarker) host->openAddMarker();
    return host;
}

}  // namespace plovik::shots

#include "tests/app/shots/DashboardShots.h"

#include "app/dashboard/DashboardTiles.h"
#include "app/dashboard/WhereItWentPanel.h"
#include "app/models/InsightsModel.h"
#include "app/shell/AppContext.h"
#include "app/widgets/Backdrop.h"
#include "core/analysis/Analysis.h"
#include "core/logs/PlanLimits.h"
#include "core/store/Store.h"

#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace plovik::shots {
namespace {

const FixedOffset kOffset{7200};

struct Fixture {
    std::shared_ptr<const Analysis> analysis;
    std::vector<LimitSample> readings;
    Instant now;
};

Fixture load(AppContext& context) {
    const std::filesystem::path database = QFile::encodeName(context.folders().data).toStdString() + "/plovik.sqlite";
    Analysis::Settings settings;
    settings.tz = kOffset;
    Fixture fixture;
    fixture.analysis = std::make_shared<const Analysis>(Store::init(database)->loadChats(), settings);
    fixture.readings = PlanLimits::readSamples(QFile::encodeName(context.folders().home).toStdString() +
                                               "/.claude/plovik/state/limits.jsonl");
    fixture.now = context.clock().now();
    return fixture;
}

}  // namespace

std::unique_ptr<QWidget> dashboardTiles(AppContext& context, Period period, Plan plan, bool withReadings) {
    const Fixture fixture = load(context);
    const Comparison comparison = InsightsQuestions::comparison(*fixture.analysis, period, fixture.now);
    const std::vector<Analysis::Bucket> weeks = fixture.analysis->buckets(Analysis::Grouping::week);
    std::vector<LimitHit> stops = PlanLimits::distinctHits(fixture.analysis->chats());
    if (!withReadings) {
        // The fixture's logs hold no stop: three in the last fortnight show the tile counting them.
        constexpr int64_t kDay = 86'400'000'000;
        for (const auto& [daysAgo, kind] :
             {std::pair{12, LimitHit::Kind::weekly}, std::pair{6, LimitHit::Kind::fiveHour},
              std::pair{2, LimitHit::Kind::weekly}})
            stops.push_back({Instant{fixture.now.micros - daysAgo * kDay}, kind, std::nullopt});
        std::stable_sort(stops.begin(), stops.end(), [](const LimitHit& a, const LimitHit& b) { return a.t < b.t; });
    }
    const std::vector<LimitSample> none;

    DashboardTileInputs in;
    in.current = comparison.current;
    in.previous = comparison.previous;
    in.range = comparison.currentRange;
    in.weeks = weeks;
    in.plan = plan;
    in.planMoney = PlanMoney::make(*fixture.analysis, plan, fixture.readings, fixture.now);
    in.readings = withReadings ? fixture.readings : none;
    in.stops = stops;
    in.offset = kOffset;
    in.money = Money{plan, in.planMoney ? std::optional(in.planMoney->rate()) : std::nullopt};

    auto host = std::make_unique<Backdrop>();
    // One row whose tiles share its height, as the Dashboard sets them.
    auto* column = new QVBoxLayout(host.get());
    column->setContentsMargins(24, 24, 24, 24);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    for (MetricTileSpec& spec : DashboardTiles::allTiles(in, [] {}))
        row->addWidget(new MetricTile(std::move(spec), host.get()), 1);
    column->addLayout(row);
    column->addStretch(1);
    return host;
}

std::unique_ptr<QWidget> whereItWent(AppContext& context, bool empty) {
    const Fixture fixture = load(context);
    const Comparison comparison = InsightsQuestions::comparison(*fixture.analysis, Period::quarter, fixture.now);
    const std::optional<PlanMoney> planMoney =
        PlanMoney::make(*fixture.analysis, Plan::max5, fixture.readings, fixture.now);
    const Money money{Plan::max5, planMoney ? std::optional(planMoney->rate()) : std::nullopt};

    auto host = std::make_unique<Backdrop>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(24, 24, 24, 24);
    auto* panel = new WhereItWentPanel(context, empty ? PeriodSummary{} : comparison.current, money, host.get());
    panel->setFixedWidth(360);
    layout->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    return host;
}

}  // namespace plovik::shots

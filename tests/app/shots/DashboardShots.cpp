/*
 * Builds single Dashboard panels for screenshots straight from the fixture home's files, without
 * the app's models. Each shot calls load to read the store's chats into an Analysis at a fixed
 * offset, along with the plan-limit readings and the clock's now. It then prices the chats with a
 * Money for one plan and hands the inputs to the panel. The panel sits on a Backdrop with 24-pixel
 * margins and a stretch below it, so it keeps its own height at the top. The hover shot sends a
 * made-up mouse move once the event loop runs.
 */
#include "tests/app/shots/DashboardShots.h"

#include "app/charts/ChartWidget.h"
#include "app/models/InsightsModel.h"
#include "app/models/Marker.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/dashboard/ChatMapPanel.h"
#include "app/screens/dashboard/DashboardTiles.h"
#include "app/screens/dashboard/DollarTrendPanel.h"
#include "app/screens/dashboard/WhereItWentPanel.h"
#include "app/widgets/Backdrop.h"
#include "core/analysis/Analysis.h"
#include "core/logs/PlanLimits.h"
#include "core/store/Store.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace plovik::shots {
namespace {

// The fixed offset every shot's analysis uses as its time zone, so days and weeks are bucketed the
// same way whatever the machine's local zone.
const FixedOffset kOffset{7200};

// What each shot reads from the fixture home: the analysis, shared so that panels can hold it, the
// plan-limit readings, and the now that periods and plan money are measured from.
struct Fixture {
    std::shared_ptr<const Analysis> analysis;
    std::vector<LimitSample> readings;
    Instant now;
};

// Reads afresh on each call: the store in the data folder's plovik.sqlite, analysed with the fixed
// offset, and the readings from limits.jsonl under the home's .claude/plovik/state.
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

// When PlanMoney cannot be made from the analysis and readings at now, the Money carries only the
// plan and no rate.
Money fixtureMoney(const Fixture& fixture, Plan plan) {
    const std::optional<PlanMoney> planMoney = PlanMoney::make(*fixture.analysis, plan, fixture.readings, fixture.now);
    return Money{plan, planMoney ? std::optional(planMoney->rate()) : std::nullopt};
}

// A backdrop holding one panel `width` pixels wide (or the full width) at the top left.
std::unique_ptr<Backdrop> host(QWidget* panel, std::optional<int> width) {
    auto host = std::make_unique<Backdrop>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(24, 24, 24, 24);
    panel->setParent(host.get());
    // Only a given width fixes the panel's width and pins it to the left; without one it spans the
    // backdrop less its margins.
    if (width) panel->setFixedWidth(*width);
    layout->addWidget(panel, 0, width ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignTop);
    // The stretch takes the spare height, so the panel stays at its own height at the top.
    layout->addStretch(1);
    return host;
}

}  // namespace

std::unique_ptr<QWidget> chatMap(AppContext& context, ChatMapShot shot) {
    const Fixture fixture = load(context);
    // The empty shot leaves chats empty, rather than picking a range that holds none.
    const PeriodWindows windows = periodWindows(Period::quarter, fixture.now);
    std::vector<ChatSummary> chats;
    if (shot != ChatMapShot::empty)
        chats = InsightsQuestions::chatsInRange(*fixture.analysis, {}, windows.current.from, windows.current.to);
    const Money money = fixtureMoney(fixture, Plan::max5);
    // Every chat is priced with the same Max 5 money and the chart is 300 high; the callback for
    // opening a chat does nothing.
    auto* panel = new ChatMapPanel(
        context, chats, fixture.analysis->settings().redLine, 300, [money](const std::string&) { return money; },
        [](const QString&) {});
    std::unique_ptr<Backdrop> shown = host(panel, std::nullopt);
    // The hover is skipped when there are no chats, because max_element would then give end.
    if (shot == ChatMapShot::hover && !chats.empty()) {
        // The most expensive chat under the pointer, once the chart has its size.
        const auto top = std::max_element(chats.begin(), chats.end(), [](const ChatSummary& a, const ChatSummary& b) {
            // A chat without a dollar figure counts as 0, so it is never picked over one that has
            // a figure.
            return a.usdWithHelpers().value_or(0) < b.usdWithHelpers().value_or(0);
        });
        // Replies are clamped to at least 1: a chat with 0 replies and a max context of 150000 is
        // aimed at (1, 150000).
        const QPointF value(static_cast<double>(std::max<int64_t>(top->replies, 1)),
                            static_cast<double>(top->maxContext));
        // The zero-delay timer runs the move after the panel is laid out. The move is sent to the
        // chart's first child widget, at the chart's pixel for the value mapped into that widget.
        QTimer::singleShot(0, panel, [panel, value] {
            QWidget* plot = panel->chart()->findChild<QWidget*>();
            const QPointF at = plot->mapFrom(panel->chart(), panel->chart()->pixelForValue(value));
            QMouseEvent move(QEvent::MouseMove, at, plot->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &move);
        });
    }
    return shown;
}

std::unique_ptr<QWidget> dollarTrend(AppContext& context, int chartHeight, bool empty) {
    const Fixture fixture = load(context);
    std::vector<Analysis::Bucket> weeks;
    if (!empty) weeks = fixture.analysis->buckets(Analysis::Grouping::week);
    // A missing trendMarkers preference and a failed decode both start from no stored markers.
    std::vector<Marker> markers =
        decodeMarkers(context.preferences().data(PreferenceKeys::trendMarkers).value_or(QByteArray()).toStdString())
            .value_or(std::vector<Marker>{});
    // The fixture's nudges are installed at its now.
    markers = InsightsQuestions::allMarkers(markers, dateOf(fixture.now));
    const Money money = fixtureMoney(fixture, Plan::max5);
    auto* panel =
        new DollarTrendPanel(context, weeks, markers, chartHeight, [money](const Analysis::Bucket&) { return money; });
    // At height 300 the panel spans the full width; any other height fixes it at 560 wide.
    return host(panel, chartHeight == 300 ? std::nullopt : std::optional(560));
}

std::unique_ptr<QWidget> dashboardTiles(AppContext& context, Period period, Plan plan, bool withReadings) {
    const Fixture fixture = load(context);
    const Comparison comparison = InsightsQuestions::comparison(*fixture.analysis, period, fixture.now);
    const std::vector<Analysis::Bucket> weeks = fixture.analysis->buckets(Analysis::Grouping::week);
    // The stops start as the chats' distinct limit hits.
    std::vector<LimitHit> stops = PlanLimits::distinctHits(fixture.analysis->chats());
    if (!withReadings) {
        // The fixture's logs hold no stop: three in the last fortnight show the tile counting them.
        constexpr int64_t kDay = 86'400'000'000;
        // With now at N, the added stops fall at N−12 days (weekly), N−6 days (five-hour) and N−2
        // days (weekly).
        for (const auto& [daysAgo, kind] :
             {std::pair{12, LimitHit::Kind::weekly}, std::pair{6, LimitHit::Kind::fiveHour},
              std::pair{2, LimitHit::Kind::weekly}})
            stops.push_back({Instant{fixture.now.micros - daysAgo * kDay}, kind, std::nullopt});
        // The sort puts the added stops in time order among the fixture's, and stable_sort keeps
        // stops with equal times in their order.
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
    // Without readings the tiles get an empty list instead of the fixture's readings.
    in.readings = withReadings ? fixture.readings : none;
    in.stops = stops;
    in.offset = kOffset;
    // The same Money as fixtureMoney would give, built from the planMoney already made here.
    in.money = Money{plan, in.planMoney ? std::optional(in.planMoney->rate()) : std::nullopt};

    auto host = std::make_unique<Backdrop>();
    // One row whose tiles share its height, as the Dashboard sets them.
    auto* column = new QVBoxLayout(host.get());
    column->setContentsMargins(24, 24, 24, 24);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    // A stretch of 1 on each tile shares the row's width evenly; the callback given to allTiles
    // does nothing.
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
    // The empty shot passes a default PeriodSummary in place of the quarter's current summary.
    auto* panel = new WhereItWentPanel(context, empty ? PeriodSummary{} : comparison.current, money, host.get());
    panel->setFixedWidth(360);
    layout->addWidget(panel, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    return host;
}

}  // namespace plovik::shots

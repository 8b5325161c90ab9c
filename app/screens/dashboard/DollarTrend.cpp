/*
 * Turns weekly analysis buckets into the values of the dollars-per-typed-message trend chart.
 * points() divides each week's dollar total by its typed messages and, for a plan other than api,
 * multiplies by the rate the caller's money function returns for that week. spec() lays those
 * points out on a time axis as an area, a line and dots, adds marker rules and gives each week a
 * date tick. drawnMarkers() keeps markers in the same window spec() passes to markerRules, from
 * the first point's start to kMarkerReachSeconds past the last. emptyText() reads the same buckets
 * to say why no chart is shown.
 */
#include "app/screens/dashboard/DollarTrend.h"

#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/models/Period.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>

namespace plovik::DollarTrend {

namespace {

constexpr double kAreaOpacity = 0.25;
constexpr double kLineWidth = 2.5;
constexpr double kPointArea = 30;
constexpr double kRuleOpacity = 0.7;
const QVector<qreal> kRuleDash = {3, 3};
// Three days in seconds: the x axis ends this far past the last point or rule.
constexpr double kEndPaddingSeconds = 3 * 86'400;

}  // namespace

std::vector<TrendPoint> points(const std::vector<Analysis::Bucket>& weeks,
                               const std::function<Money(const Analysis::Bucket&)>& money) {
    std::vector<TrendPoint> out;
    for (const Analysis::Bucket& week : weeks) {
        const int64_t typed = week.summary.typedMessages;
        // A week without typed messages would divide by zero, so it gives no point rather than a
        // zero.
        if (typed < 1) continue;
        // For example, $12 over 40 typed messages gives 0.3, and a plan week with a rate of 2 then
        // shows 0.6.
        double value = week.summary.usd.total() / static_cast<double>(typed);
        const Money weekMoney = money(week);
        if (weekMoney.plan != Plan::api) {
            // A plan week with no rate is skipped outright; emptyText() later reports the reason
            // when that leaves too few points.
            if (!weekMoney.rate) continue;
            value *= *weekMoney.rate;
        }
        out.push_back({week.start, week.label, value});
    }
    return out;
}

std::vector<Marker> drawnMarkers(const std::vector<Marker>& markers, const std::vector<TrendPoint>& points) {
    std::vector<Marker> drawn;
    if (points.empty()) return drawn;
    // From the first week's start to a year past the last week's.
    const double first = points.front().start.seconds();
    const double reach = points.back().start.seconds() + kMarkerReachSeconds;
    std::copy_if(markers.begin(), markers.end(), std::back_inserter(drawn), [&](const Marker& marker) {
        const double x = instantOf(marker.date).seconds();
        // Both ends are inclusive, so a marker dated on the first week's start is kept.
        return x >= first && x <= reach;
    });
    return drawn;
}

QString weekLabel(const TrendPoint& point) {
    const QDate day = QDate::fromString(QString::fromStdString(point.label), Qt::ISODate);
    // A label that does not parse as an ISO date falls back to the week's own instant.
    if (!day.isValid()) return formatDay(point.start.micros);
    // Noon of that day in the local zone lies on that day in every zone's calendar, daylight saving or not.
    return formatDay(QDateTime(day, QTime(12, 0)).toMSecsSinceEpoch() * 1000);
}

charts::ChartSpec spec(const std::vector<TrendPoint>& points, const std::vector<Marker>& markers,
                       const std::optional<Marker>& automatic) {
    using namespace charts;
    ChartSpec chart;
    std::vector<double> xs;
    std::vector<double> ys;
    PointMark dots;
    for (size_t i = 0; i < points.size(); ++i) {
        xs.push_back(points[i].start.seconds());
        ys.push_back(points[i].value);
        Point dot;
        dot.x = xs.back();
        dot.y = ys.back();
        dot.area = kPointArea;
        dot.colour = Palette::accentGreen;
        // Each dot's id is its index in points, xs and ys.
        dot.id = static_cast<int>(i);
        dots.points.push_back(dot);
    }
    // The area, the line and the dots share the same xs and ys, and the marks are appended in the
    // order area, line, dots, then rules.
    chart.marks.emplace_back(AreaMark{
        xs, ys,
        VerticalGradient{Palette::faded(Palette::accentGreen, kAreaOpacity), Palette::faded(Palette::accentGreen, 0)},
        Interpolation::Monotone, QString()});
    chart.marks.emplace_back(LineMark{xs, ys, Palette::accentGreen, kLineWidth, {}, Interpolation::Monotone, {}});
    chart.marks.emplace_back(std::move(dots));
    // last starts at the final week's x and moves out to any rule lying further right, so the axis
    // end covers both.
    double last = points.empty() ? 0 : xs.back();
    // With no points, no rules are asked for, because xs.front() would not exist.
    const std::vector<MarkerRule> rules = points.empty()
                                              ? std::vector<MarkerRule>{}
                                              : markerRules(markers, automatic, xs.front(), last + kMarkerReachSeconds);
    for (const MarkerRule& rule : rules) {
        chart.marks.emplace_back(RuleMark{RuleOrientation::Vertical, rule.x, 1, kRuleDash,
                                          Palette::faded(Palette::accentYellow, kRuleOpacity), rule.label});
        last = std::max(last, rule.x);
    }

    // A date mark on every week's own start, so each names the Monday the week began on; the chart shows those it
    // has room for.
    std::vector<Tick> ticks;
    ticks.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) ticks.push_back({xs[i], weekLabel(points[i])});
    chart.x.scale = AxisScale::Time;
    chart.x.ticks = std::move(ticks);
    chart.x.grid = Palette::surfaceLine;
    // Room past the last week or marker, so a rule there is not drawn on the plot's edge.
    if (!points.empty()) chart.x.max = last + kEndPaddingSeconds;
    chart.y.grid = Palette::surfaceLine;
    chart.y.label = [](double value) { return Money::dollarText(value); };
    chart.interaction = NoInteraction{};
    return chart;
}

QString emptyText(const std::vector<Analysis::Bucket>& weeks,
                  const std::function<Money(const Analysis::Bucket&)>& money) {
    for (const Analysis::Bucket& week : weeks) {
        // Only weeks that points() could count are checked, and the first of them that gives a
        // no-rate reason supplies the text.
        if (week.summary.typedMessages < 1) continue;
        if (const std::optional<QString> why = money(week).noRateText()) return *why;
    }
    // This text is also reached when exactly one week has a point, since the panel needs two.
    return QStringLiteral("The trend appears once there are two weeks with typed messages.");
}

}  // namespace plovik::DollarTrend

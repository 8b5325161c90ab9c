/*
 * Exercises the dashboard's dollar trend. DollarTrend::points turns weekly buckets and a per-week
 * Money function into points. DollarTrend::drawnMarkers and DollarTrend::spec turn those points
 * and markers into a chart spec, and DollarTrendPanel shows either that chart or an explanatory
 * label. The helpers build buckets whose week starts at midnight at UTC+2, markers from ISO
 * timestamps, and Money functions that give every week one plan and rate. Each slot builds its own
 * data; the only shared state is the empty fixture home whose context the panel uses.
 */
#include "app/charts/ChartWidget.h"
#include "app/screens/dashboard/DollarTrend.h"
#include "app/screens/dashboard/DollarTrendPanel.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QDateTime>
#include <QLabel>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace plovik {

namespace {

// Length of a bucket in microseconds; week() adds it to the start to get the end.
constexpr int64_t kWeekMicros = 7 * kDayMicros;

// A week starting at midnight of `label`'s day at UTC+2, which in Berlin's winter is 23:00 the day before.
Analysis::Bucket week(const char* label, int64_t typed, double output, double background = 0) {
    // All five usd fields but the fourth are 1, so a week's fields sum to output + 4, and the
    // expected dollars in the tests follow from that sum.
    Analysis::Bucket bucket;
    bucket.label = label;
    const QDateTime midnight(QDate::fromString(QString::fromLatin1(label), Qt::ISODate), QTime(0, 0),
                             QTimeZone(2 * 3600));
    // Qt gives milliseconds since the epoch; multiplying by 1000 yields the microseconds that
    // Instant holds.
    bucket.start = Instant{midnight.toMSecsSinceEpoch() * 1000};
    bucket.end = Instant{bucket.start.micros + kWeekMicros};
    bucket.summary.typedMessages = typed;
    bucket.summary.usd = {1, 1, 1, output, 1};
    bucket.summary.background.usd = background;
    return bucket;
}

// Only the date that dateOf gives for the instant reaches the marker, so the time of day matters
// only through which date it falls on.
Marker marker(const char* when, const char* label) {
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate);
    return Marker::make(dateOf(Instant{at.toMSecsSinceEpoch() * 1000}), QString::fromLatin1(label));
}

// The bucket is ignored, so every week gets the same plan and rate; callers passing {} for the
// rate get std::nullopt.
std::function<Money(const Analysis::Bucket&)> plan(Plan plan, std::optional<double> rate) {
    return [plan, rate](const Analysis::Bucket&) { return Money{plan, rate}; };
}

}  // namespace

class DollarTrendTest : public QObject {
    Q_OBJECT

private slots:
    // Weeks without typed messages and weeks whose Money has no rate outside the api plan yield no
    // point, so the values list can be shorter than the weeks.
    void onePointPerWeekWithTypedMessagesInThePlansDollars() {
        const std::vector<Analysis::Bucket> weeks = {week("2026-03-02", 4, 6, 50), week("2026-03-09", 0, 6),
                                                     week("2026-03-16", 2, 3)};
        struct Row {
            const char* name;
            std::function<Money(const Analysis::Bucket&)> money;
            std::vector<double> values;
        };
        // Worked numbers: week one is (1+1+1+6+1)/4 = 2.5 and week three is (1+1+1+3+1)/2 = 3.5,
        // so background's 50 is not counted; a rate of 0.5 halves them to 1.25 and 1.75.
        const std::vector<Row> rows = {
            // Background use stays out; the week without a typed message leaves a gap that the line joins.
            {"api", plan(Plan::api, std::nullopt), {2.5, 3.5}},
            {"a plan with a rate", plan(Plan::pro, 0.5), {1.25, 1.75}},
            {"a plan without a rate", plan(Plan::max5, std::nullopt), {}},
            {"only some weeks rated",
             [](const Analysis::Bucket& bucket) {
                 // Week one is unrated and week two has no typed messages, so only week three
                 // remains: 3.5 × 2 = 7.
                 return Money{Plan::pro, bucket.label == "2026-03-02" ? std::optional<double>() : 2.0};
             },
             {7}},
        };
        for (const Row& row : rows) {
            const std::vector<DollarTrend::TrendPoint> points = DollarTrend::points(weeks, row.money);
            std::vector<double> values;
            for (const DollarTrend::TrendPoint& point : points) values.push_back(point.value);
            QVERIFY2(values == row.values, row.name);
        }
        // The api plan needs no rate; the first and last points keep their buckets' starts.
        const std::vector<DollarTrend::TrendPoint> points = DollarTrend::points(weeks, plan(Plan::api, {}));
        QCOMPARE(points.front().start, weeks.front().start);
        QCOMPARE(points.back().start, weeks.back().start);
    }

    void markersFromTheFirstPointOn() {
        const std::vector<DollarTrend::TrendPoint> points =
            DollarTrend::points({week("2026-03-02", 1, 1), week("2026-03-09", 1, 1)}, plan(Plan::api, {}));
        // The first week starts at 2026-03-01T22:00Z (midnight at UTC+2), so the first two
        // markers, a second apart, fall either side of it; a marker after the last week is still
        // drawn.
        const std::vector<Marker> markers = {marker("2026-03-01T21:59:59Z", "just before"),
                                             marker("2026-03-01T22:00:00Z", "on the first week"),
                                             marker("2026-05-01T12:00:00Z", "after the last week")};
        QStringList drawn;
        for (const Marker& shown : DollarTrend::drawnMarkers(markers, points)) drawn << shown.label;
        QCOMPARE(drawn, QStringList({QStringLiteral("on the first week"), QStringLiteral("after the last week")}));
        // With no points there is nothing to place markers against, so none are drawn.
        QVERIFY(DollarTrend::drawnMarkers(markers, {}).empty());

        const charts::ChartSpec spec = DollarTrend::spec(points, markers);
        QStringList rules;
        for (const charts::Mark& mark : spec.marks)
            if (const auto* rule = std::get_if<charts::RuleMark>(&mark)) {
                QCOMPARE(rule->orientation, charts::RuleOrientation::Vertical);
                QCOMPARE(rule->dash, QVector<qreal>({3, 3}));
                rules << rule->annotation;
            }
        QCOMPARE(rules, drawn);
        // The axis reaches a little past the last marker, so its rule stands inside the plot.
        QVERIFY(spec.x.max);
        // The expected maximum, 2026-05-04T12:00Z, lies three days after the last marker's
        // timestamp.
        QCOMPARE(*spec.x.max,
                 QDateTime::fromString(QStringLiteral("2026-05-04T12:00:00Z"), Qt::ISODate).toSecsSinceEpoch() * 1.0);
    }

    // The automatic marker, given apart from the user's list, has a rule of its own in its place by date: among a
    // few markers in any order, and beside the dozen groups of many.
    void theAutomaticMarkerHasARuleOfItsOwn() {
        const std::vector<DollarTrend::TrendPoint> points = DollarTrend::points(
            {week("2026-03-02", 1, 1), week("2026-03-09", 1, 1), week("2026-03-16", 1, 1)}, plan(Plan::api, {}));
        Marker installed = marker("2026-03-10T12:00:00Z", "Nudges installed");
        // The automatic marker is passed to spec as its own argument, never in the list of user
        // markers.
        installed.automatic = true;
        const auto rules = [&points, &installed](const std::vector<Marker>& markers) {
            std::vector<std::pair<double, QString>> found;
            for (const charts::Mark& mark : DollarTrend::spec(points, markers, installed).marks)
                if (const auto* rule = std::get_if<charts::RuleMark>(&mark))
                    found.emplace_back(rule->value, rule->annotation);
            return found;
        };
        // Expected x of the automatic rule: its date's instant in seconds.
        const double at = instantOf(installed.date).seconds();

        const std::vector<std::pair<double, QString>> few =
            rules({marker("2026-03-12T12:00:00Z", "later"), marker("2026-03-03T12:00:00Z", "earlier")});
        QStringList labels;
        for (const auto& [x, label] : few) labels << label;
        // The user's markers are given later-first, yet the rules come back in date order with the
        // automatic one between them.
        QCOMPARE(labels,
                 QStringList({QStringLiteral("earlier"), QStringLiteral("Nudges installed"), QStringLiteral("later")}));
        QCOMPARE(few[1].first, at);

        std::vector<Marker> many;
        // 1000 markers spaced a fiftieth of a day apart span 20 days from the first point; the
        // rules must be capped at kMaxMarkerRules, plus one for the automatic marker.
        for (int i = 0; i < 1000; ++i)
            many.push_back(Marker::make(dateOf(Instant{points.front().start.micros + i * kDayMicros / 50}),
                                        QStringLiteral("Habit change")));
        const std::vector<std::pair<double, QString>> grouped = rules(many);
        QCOMPARE(grouped.size(), kMaxMarkerRules + 1);
        QVERIFY(std::is_sorted(grouped.begin(), grouped.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
        // Exactly one rule sits at the automatic marker's x with its label, so it is neither
        // folded into a group nor repeated.
        QCOMPARE(std::count(grouped.begin(), grouped.end(), std::pair<double, QString>(at, installed.label)), 1);
    }

    void areaAndLineShareTheCurve() {
        const std::vector<DollarTrend::TrendPoint> points =
            DollarTrend::points({week("2026-03-02", 1, 1), week("2026-03-09", 1, 3)}, plan(Plan::api, {}));
        const charts::ChartSpec spec = DollarTrend::spec(points, {});
        // The area mark is expected at index 0 and the line at index 1, both using monotone
        // interpolation so they trace the same curve.
        const auto* area = std::get_if<charts::AreaMark>(&spec.marks.at(0));
        const auto* line = std::get_if<charts::LineMark>(&spec.marks.at(1));
        QVERIFY(area && line);
        QCOMPARE(area->interpolation, charts::Interpolation::Monotone);
        QCOMPARE(line->interpolation, charts::Interpolation::Monotone);
        // Each week has one typed message, so ys are the usd sums: 1+1+1+1+1 = 5 and 1+1+1+3+1 =
        // 7.
        QCOMPARE(line->ys, std::vector<double>({5, 7}));
        QCOMPARE(line->xs, std::vector<double>({points[0].start.seconds(), points[1].start.seconds()}));
        QVERIFY(std::holds_alternative<charts::NoInteraction>(spec.interaction));
        // Small amounts keep three decimals after the dollar sign.
        QCOMPARE(spec.y.label(0.046), QStringLiteral("$0.046"));
    }

    void dateMarksNameTheMondayTheWeekBeganOn() {
        // Weeks counted at UTC+2 begin at 23:00 on Sunday in Berlin's winter, at midnight in its summer (from
        // March 29); every mark still names the Monday.
        const std::vector<DollarTrend::TrendPoint> points = DollarTrend::points(
            {week("2026-03-16", 1, 1), week("2026-03-23", 1, 1), week("2026-03-30", 1, 1), week("2026-04-06", 1, 1)},
            plan(Plan::api, {}));
        // From 2026-03-30 the week's start lands on midnight in Berlin rather than 23:00 on
        // Sunday, but the tick labels still follow the bucket's Monday.
        const charts::ChartSpec spec = DollarTrend::spec(points, {});
        QVERIFY(spec.x.ticks);
        QStringList labels;
        for (const charts::Tick& tick : *spec.x.ticks) labels << tick.label;
        QCOMPARE(labels, QStringList({QStringLiteral("Mar 16"), QStringLiteral("Mar 23"), QStringLiteral("Mar 30"),
                                      QStringLiteral("Apr 6")}));

        // A long history offers every week to the axis, which labels those it has room for.
        std::vector<Analysis::Bucket> weeks;
        for (int i = 0; i < 20; ++i) {
            // Twenty Mondays from 2026-01-05; the last is 19 × 7 = 133 days later, May 18.
            const QByteArray label = QDate(2026, 1, 5).addDays(7 * i).toString(Qt::ISODate).toLatin1();
            weeks.push_back(week(label.constData(), 1, 1));
        }
        const charts::ChartSpec year = DollarTrend::spec(DollarTrend::points(weeks, plan(Plan::api, {})), {});
        // Every week is offered as a tick, so the count equals the number of weeks.
        QCOMPARE(year.x.ticks->size(), weeks.size());
        QCOMPARE(year.x.ticks->back().label, QStringLiteral("May 18"));
    }

    void thePanelDrawsFromTwoWeeksWithTypedMessages() {
        // The second week has no typed messages, leaving one point, too few for a trend.
        const std::vector<Analysis::Bucket> weeks = {week("2026-03-02", 1, 1), week("2026-03-09", 0, 1)};
        // The 180 passed here is checked as the chart's height once the chart is shown.
        DollarTrendPanel panel(m_home.context(), weeks, {}, 180, plan(Plan::api, {}));
        panel.resize(500, 320);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(panel.emptyLabel()->isVisible());
        QCOMPARE(panel.emptyLabel()->text(),
                 QStringLiteral("The trend appears once there are two weeks with typed messages."));
        // The label keeps a height of at least 120 in the 320-high panel while it stands in for
        // the chart.
        QVERIFY(panel.emptyLabel()->height() >= 120);
        QVERIFY(!panel.chart()->isVisible());

        // On a plan without a rate the weeks are left out: the panel says why, and where to see the dollars.
        panel.set({week("2026-03-02", 1, 1), week("2026-03-09", 2, 1)}, {}, plan(Plan::pro, {}));
        QVERIFY(panel.emptyLabel()->isVisible());
        QCOMPARE(panel.emptyLabel()->text(), QStringLiteral("No use in the last 90 days to measure your Pro month by, so its $ can't be shown. To see them, "
                           "show money as API equivalent in Settings \u203a Money and prices."));

        // The same weeks on the api plan give two points, so the chart replaces the label.
        panel.set({week("2026-03-02", 1, 1), week("2026-03-09", 2, 1)}, {}, plan(Plan::api, {}));
        QVERIFY(!panel.emptyLabel()->isVisible());
        QVERIFY(panel.chart()->isVisible());
        QCOMPARE(panel.chart()->height(), 180);
    }

private:
    // Empty fixture home whose context the panel is built with.
    test::FixtureHome m_home{test::FixtureHome::Contents::empty};
};

PLOVIK_APP_TEST(DollarTrendTest);

}  // namespace plovik

#include "DollarTrendTest.moc"

/*
 * Tests the trend screen. Trend::value turns a period's PeriodSummary into one measure, converted
 * by the Money setting, and points, tableRows and spec build the bars, the newest-first table and
 * the chart spec from Analysis buckets. Markers go through visibleMarkers and spec, which groups
 * many of them into kMaxMarkerRules rules plus one for the automatic marker, while chipsThatFit
 * and moreText lay out the marker row. Further cases cover period labels under a local zone that
 * differs from the analysis zone, choices stored in Preferences, the layout threshold, and the
 * Breaks rows built from gap groups.
 */
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/trend/Breaks.h"
#include "app/screens/trend/Trend.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/core/analysis/AnalysisFixtures.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

namespace plovik {

namespace {

using Grouping = Analysis::Grouping;
using Trend::Measure;

// The dollars are spread over five equal usd parts that add back up to the whole. The red-line
// share a case expects is redLine over mainReplies, so 2 of 8 gives 25%.
PeriodSummary summary(int64_t typed, double dollars, int64_t mainReplies = 0, int64_t redLine = 0) {
    PeriodSummary s;
    s.replies = mainReplies;
    s.mainReplies = mainReplies;
    s.typedMessages = typed;
    s.usd = {dollars / 5, dollars / 5, dollars / 5, dollars / 5, dollars / 5};
    s.habits.redLineReplies = redLine;
    return s;
}

// A bucket starting at midnight of `label`'s day at UTC+2, which in Berlin's winter is 23:00 the day before.
Analysis::Bucket bucket(const char* label, PeriodSummary s, int days = 7) {
    Analysis::Bucket b;
    b.label = label;
    // The fixed offset of 2 hours places the start at 22:00 UTC on the day before the label.
    const QDateTime midnight(QDate::fromString(QString::fromLatin1(label), Qt::ISODate), QTime(0, 0),
                             QTimeZone(2 * 3600));
    b.start = Instant{midnight.toMSecsSinceEpoch() * 1000};
    // The end lies a whole number of days later, so a 28-day month ends 28 × kDayMicros after its
    // start.
    b.end = Instant{b.start.micros + days * kDayMicros};
    b.summary = std::move(s);
    return b;
}

Marker markerAt(const char* iso, const char* label) {
    return Marker::make(dateOf(testing::at(iso)), QString::fromLatin1(label));
}

std::vector<double> valuesOf(const std::vector<Trend::TrendPoint>& points) {
    std::vector<double> values;
    for (const Trend::TrendPoint& point : points) values.push_back(point.value);
    return values;
}

QStringList texts(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* text : list) out << QString::fromUtf8(text);
    return out;
}

// Returns pointers into chart.marks, which stay valid only while the chart is alive and its marks
// unchanged.
template <typename M>
std::vector<const M*> marksOf(const charts::ChartSpec& chart) {
    std::vector<const M*> found;
    for (const charts::Mark& mark : chart.marks)
        if (const auto* m = std::get_if<M>(&mark)) found.push_back(m);
    return found;
}

}  // namespace

class TrendTest : public QObject {
    Q_OBJECT

private slots:
    // Each measure of a period, converted into the plan's dollars where it is money, absent where it has no value.
    void measuresAndTheirConversions() {
        // With 4 typed, $10, 8 main replies and 2 over the line, per message is 10 / 4 = 2.5 and
        // red line is 2 / 8 = 25%. A rate of 0.5 halves each money value.
        PeriodSummary s = summary(4, 10, 8, 2);
        // Comebacks measure the third field, 1.5, which is scaled like money: 1.5 on API and 0.75
        // at the 0.5 rate.
        s.habits.bigComebacks = {2, 300'000, 1.5};
        const PeriodSummary quiet = summary(0, 3, 0, 0);
        // The API plan needs no rate, pro with 0.5 scales the dollars, and max5 without a rate
        // yields no money values at all.
        const Money api{Plan::api, std::nullopt};
        const Money rated{Plan::pro, 0.5};
        const Money unrated{Plan::max5, std::nullopt};
        struct Case {
            const char* name;
            const PeriodSummary& summary;
            Measure measure;
            const Money& money;
            std::optional<double> value;
        };
        const std::vector<Case> cases = {
            {"per message, api", s, Measure::perMessage, api, 2.5},
            {"per message, rate", s, Measure::perMessage, rated, 1.25},
            {"per message, no rate", s, Measure::perMessage, unrated, std::nullopt},
            {"per message, nothing typed", quiet, Measure::perMessage, api, std::nullopt},
            {"dollars, api", s, Measure::usd, api, 10},
            {"dollars, rate", s, Measure::usd, rated, 5},
            {"dollars, no rate", s, Measure::usd, unrated, std::nullopt},
            {"dollars, nothing typed", quiet, Measure::usd, api, 3},
            {"red line is never converted", s, Measure::redLine, unrated, 25},
            {"red line without main replies", quiet, Measure::redLine, api, std::nullopt},
            {"comebacks, api", s, Measure::comebacks, api, 1.5},
            {"comebacks, rate", s, Measure::comebacks, rated, 0.75},
            {"comebacks, no rate", s, Measure::comebacks, unrated, std::nullopt},
            {"no comebacks", quiet, Measure::comebacks, api, 0},
        };
        // Presence is compared first so that an absent value is never dereferenced; present values
        // must then match within 1e-9.
        for (const Case& c : cases) {
            const std::optional<double> got = Trend::value(c.summary, c.measure, c.money);
            QVERIFY2(got.has_value() == c.value.has_value(), c.name);
            if (got) QVERIFY2(std::abs(*got - *c.value) < 1e-9, c.name);
        }

        // A period without a value has no bar; the others keep their order.
        const std::vector<Analysis::Bucket> buckets = {bucket("2026-01-05", s), bucket("2026-01-12", quiet),
                                                       bucket("2026-01-19", summary(1, 1))};
        // The quiet week has nothing typed and drops out, and summary(1, 1) gives $1 per message.
        QCOMPARE(valuesOf(Trend::points(buckets, Measure::perMessage, api)), (std::vector<double>{2.5, 1}));
        QVERIFY(Trend::points(buckets, Measure::usd, unrated).empty());
        // No bar for want of a rate: the chart's place says why; the red line needs none.
        QCOMPARE(Trend::nothingText(Measure::usd, unrated),
                 QStringLiteral("No use in the last 90 days to measure your Max 5\u00d7 month by, so its $ can't be "
                                "shown. To see them, show money as API equivalent in Settings \u203a Money and prices."));
        QCOMPARE(Trend::nothingText(Measure::redLine, unrated), QStringLiteral("Nothing to show yet."));
        QCOMPARE(Trend::nothingText(Measure::usd, api), QStringLiteral("Nothing to show yet."));
        // Only the first period has main replies, so a single red-line bar is left.
        QCOMPARE(valuesOf(Trend::points(buckets, Measure::redLine, unrated)), (std::vector<double>{25}));

        // A per-message value keeps its third decimal and dollars keep two. Red-line percentages
        // round to whole numbers: 12.5 becomes 13 and 0.4 becomes 0.
        QCOMPARE(Trend::yLabel(Measure::perMessage, 0.046), QStringLiteral("$0.046"));
        QCOMPARE(Trend::yLabel(Measure::usd, 12.5), QStringLiteral("$12.50"));
        QCOMPARE(Trend::yLabel(Measure::redLine, 12.5), QStringLiteral("13%"));
        QCOMPARE(Trend::yLabel(Measure::redLine, 0.4), QStringLiteral("0%"));
        QCOMPARE(Trend::barColour(Measure::usd), Palette::accentGreen);
        QCOMPARE(Trend::barColour(Measure::comebacks), Palette::accentRed);
    }

    // The cells of the period table, newest first, with the red-line and comeback colours.
    void tableRowsNewestFirst() {
        // In half, 1 of 2 main replies is over the line, exactly 50%. Over has 51 of 100 and
        // nothing typed, and the third week has no main replies and no comebacks.
        PeriodSummary half = summary(4, 10, 2, 1);
        half.medianContextMain = 45'300;
        half.maxContextMain = 1'250'000;
        PeriodSummary over = summary(0, 2, 100, 51);
        over.habits.bigComebacks = {2, 400'000, 1.5};
        const std::vector<Analysis::Bucket> buckets = {bucket("2026-01-05", half), bucket("2026-01-12", over),
                                                       bucket("2026-01-19", summary(1, 1, 0, 0))};

        // rows[0] is the newest week, Jan 19, so the order of the buckets is reversed.
        const std::vector<Trend::TableRow> rows = Trend::tableRows(buckets, Grouping::week, {Plan::api, {}});
        QCOMPARE(rows.size(), size_t{3});
        const Trend::TableRow& noMain = rows[0];
        QCOMPARE(noMain.cells[0], QStringLiteral("Week of Jan 19"));
        // Cell 5, the red-line share, is a dash without main replies. Cell 6, comebacks, shows an
        // en dash when there are none.
        QCOMPARE(noMain.cells[5], QStringLiteral("\u2014"));
        QCOMPARE(noMain.cells[6], QStringLiteral("\u2013"));
        QCOMPARE(noMain.comebacksColour, Palette::textTertiary);
        QCOMPARE(noMain.cells[7], QStringLiteral("\u2014"));

        const Trend::TableRow& red = rows[1];
        QCOMPARE(red.cells[4], QStringLiteral("\u2014"));  // nothing typed
        QCOMPARE(red.cells[5], QStringLiteral("51%"));
        QCOMPARE(red.redLineColour, Palette::accentRed);
        // Comebacks show their count and their dollars: 2 and $1.50.
        QCOMPARE(red.cells[6], QStringLiteral("2 · $1.50"));
        QCOMPARE(red.comebacksColour, Palette::accentAmber);

        const Trend::TableRow& first = rows[2];
        // The columns are period, replies, typed, dollars, per message (10 / 4), red line (1 of
        // 2), comebacks, and median and largest main context. For example, 45,300 shows as 45K and
        // 1,250,000 as 1.3M.
        QCOMPARE(QStringList(first.cells.begin(), first.cells.end()),
                 texts({"Week of Jan 5", "2", "4", "$10.00", "$2.50", "50%", "\u2013", "45K", "1.3M"}));
        QCOMPARE(first.redLineColour, Palette::textPrimary);  // 0.5 is not above the line

        // A plan without a rate shows no money; a plan with one shows its dollars.
        const std::vector<Trend::TableRow> unrated = Trend::tableRows(buckets, Grouping::week, {Plan::pro, {}});
        // With pro and an empty rate, money cells and the comebacks' dollars become dashes while
        // the comeback count stays.
        QCOMPARE(unrated[1].cells[3], QStringLiteral("\u2014"));
        QCOMPARE(unrated[1].cells[6], QStringLiteral("2 · \u2014"));
        QCOMPARE(unrated[2].cells[4], QStringLiteral("\u2014"));
        // At a rate of 0.5 the first week's $10 shows as $5.00.
        QCOMPARE(Trend::tableRows(buckets, Grouping::week, {Plan::pro, 0.5})[2].cells[3], QStringLiteral("$5.00"));

        QCOMPARE(Trend::columns().size(), size_t{9});
        QCOMPARE(Trend::columns()[6].title, QStringLiteral("Comebacks"));
        QCOMPARE(Trend::tableTitle(Grouping::day), QStringLiteral("By day"));
        QCOMPARE(Trend::groupingTitle(Grouping::month), QStringLiteral("Month"));
    }

    // Numbers built at UTC+2 shown while the local zone is at UTC+1: each period is named by its own first day,
    // not by its first instant, which locally lies on the day before.
    void periodLabelsFollowTheAnalysisDaysNotTheLocalZone() {
        // Checks that the test runs one hour ahead of UTC in January, which the expected labels
        // below depend on.
        QCOMPARE(QDateTime(QDate(2026, 1, 5), QTime(12, 0)).offsetFromUtc(), 3600);  // Berlin in winter
        std::vector<Reply> replies = {testing::R(testing::at("2026-01-05T10:00:00Z")).id("a").input(100).output(10),
                                      testing::R(testing::at("2026-02-01T10:00:00Z")).id("b").input(100).output(10)};
        std::vector<ChatLog> chats;
        chats.push_back(testing::chatAt("-p-shop/aaaa.jsonl", std::move(replies)));
        // 7200 seconds is the UTC+2 offset at which the analysis cuts its days.
        const Analysis analysis(std::move(chats), testing::settingsWith(Analysis::Rules::accurate, FixedOffset{7200}));

        struct Case {
            Grouping grouping;
            QString period;
            QString x;
            QString lastPeriod;
        };
        // Feb 1 2026 is a Sunday, so its week is the week of Jan 26. For months, the axis label
        // pairs the month with a two-digit year.
        const std::vector<Case> cases = {
            {Grouping::day, QStringLiteral("Mon, Jan 5"), QStringLiteral("Jan 5"), QStringLiteral("Sun, Feb 1")},
            {Grouping::week, QStringLiteral("Week of Jan 5"), QStringLiteral("Jan 5"),
             QStringLiteral("Week of Jan 26")},
            {Grouping::month, QStringLiteral("January 2026"), QStringLiteral("Jan 26"),
             QStringLiteral("February 2026")},
        };
        for (const Case& c : cases) {
            const std::vector<Analysis::Bucket> buckets = analysis.buckets(c.grouping);
            QCOMPARE(buckets.size(), size_t{2});
            QCOMPARE(Trend::periodLabel(buckets.front().label, c.grouping), c.period);
            QCOMPARE(Trend::xLabel(buckets.front().label, c.grouping), c.x);
            QCOMPARE(Trend::periodLabel(buckets.back().label, c.grouping), c.lastPeriod);
            const std::vector<Trend::TableRow> rows = Trend::tableRows(buckets, c.grouping, {Plan::api, {}});
            // Because the table runs newest first, its first row is named like the last bucket.
            QCOMPARE(rows.front().cells[0], c.lastPeriod);
        }
    }

    // Markers before the first bar have no rule; one after the last bar is drawn and widens the time axis.
    void markersOnTheChart() {
        // Two weekly bars cover Mar 2 to Mar 16, cut at UTC+2.
        const std::vector<Analysis::Bucket> buckets = {bucket("2026-03-02", summary(2, 4)),
                                                       bucket("2026-03-09", summary(1, 1))};
        const std::vector<Trend::TrendPoint> points = Trend::points(buckets, Measure::perMessage, {Plan::api, {}});
        const Marker before = markerAt("2026-02-20T10:00:00Z", "Before");
        const Marker during = markerAt("2026-03-05T10:00:00Z", "During");
        const Marker after = markerAt("2026-04-01T10:00:00Z", "After <b>bold</b>");
        const std::vector<Marker> markers = {before, during, after};
        // Before falls ahead of the first bar and is dropped, while After lies past the last bar
        // but is kept. Without points, no marker is visible.
        QCOMPARE(Trend::visibleMarkers(markers, points), (std::vector<Marker>{during, after}));
        QVERIFY(Trend::visibleMarkers(markers, {}).empty());

        const charts::ChartSpec chart = Trend::spec(points, markers, Measure::perMessage, Grouping::week);
        // Rules come in date order, so rules[1] belongs to After, and its annotation keeps its
        // tags as written.
        const std::vector<const charts::RuleMark*> rules = marksOf<charts::RuleMark>(chart);
        QCOMPARE(rules.size(), size_t{2});
        QCOMPARE(rules[1]->annotation, QStringLiteral("After <b>bold</b>"));
        QCOMPARE(rules[1]->dash, (QVector<qreal>{3, 3}));
        QCOMPARE(rules[1]->colour, Palette::faded(Palette::accentYellow, 0.8));
        QCOMPARE(rules[1]->orientation, charts::RuleOrientation::Vertical);
        QCOMPARE(rules[1]->value, testing::at("2026-04-01T10:00:00Z").seconds());
        // The axis ends beyond the After rule rather than at the last bar's end, and it starts at
        // the first bar's start.
        QVERIFY(*chart.x.max > rules[1]->value);
        QCOMPARE(*chart.x.min, buckets.front().start.seconds());

        const charts::ChartSpec plain = Trend::spec(points, {before}, Measure::perMessage, Grouping::week);
        QVERIFY(marksOf<charts::RuleMark>(plain).empty());
        // Without a drawn marker, the axis ends exactly at the last bar's end.
        QCOMPARE(*plain.x.max, buckets.back().end.seconds());
    }

    // Many markers are drawn as a dozen groups over their own dates, each rule at its group's earliest marker and
    // named by its count (a group of one by its label); markers more than a year past the last bar are not drawn and
    // do not widen the axis.
    void manyMarkersOnTheChart() {
        const std::vector<Analysis::Bucket> buckets = {bucket("2026-03-02", summary(2, 4)),
                                                       bucket("2026-03-09", summary(1, 1))};
        const std::vector<Trend::TrendPoint> points = Trend::points(buckets, Measure::perMessage, {Plan::api, {}});
        // Case offsets are seconds from first. end is where the axis stops when no rule is drawn.
        const double first = buckets.front().start.seconds();
        const double end = buckets.back().end.seconds();
        // In the span case, 0–9 form one group of 10 ruled at 0, m11 at 600 stands alone and keeps
        // its label, and 1199, 1199 and 1200 form a group of 3 ruled at 1199. In the last case, −1
        // lies before the first bar and the other marker lies over a year past the last, so
        // neither is drawn.
        const struct {
            const char* name;
            std::vector<double> offsets;  // seconds after the first bar's start
            QStringList labels;
            std::vector<double> xs;  // offsets of the rules
        } cases[] = {
            {"a dozen: one each", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
            {"thirteen in one moment: one group", std::vector<double>(13, 5000), texts({"13 markers"}), {5000}},
            {"groups over the markers' own span",
             {1200, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 600, 1199, 1199},
             texts({"10 markers", "m11", "3 markers"}),
             {0, 600, 1199}},
            {"beyond a year past the last bar", {-1, 2 * 366 * 86400.0}, {}, {}},
        };
        for (const auto& c : cases) {
            std::vector<Marker> markers;
            // Each marker is labelled m followed by its index, which a group of one shows as its
            // annotation.
            for (size_t i = 0; i < c.offsets.size(); ++i)
                markers.push_back(Marker::make(dateOf(Instant{static_cast<int64_t>((first + c.offsets[i]) * 1e6)}),
                                               QStringLiteral("m%1").arg(i)));
            const charts::ChartSpec chart = Trend::spec(points, markers, Measure::perMessage, Grouping::week);
            QStringList labels;
            std::vector<double> xs;
            for (const charts::RuleMark* rule : marksOf<charts::RuleMark>(chart)) {
                labels << rule->annotation;
                xs.push_back(rule->value - first);
            }
            QVERIFY2(xs == c.xs, c.name);
            // Only cases that list labels check them; the dozen case checks the rule places alone.
            if (!c.labels.isEmpty()) QVERIFY2(labels == c.labels, c.name);
            if (xs.empty()) QVERIFY2(*chart.x.max == end, c.name);
        }

        // Ten thousand markers over the bars: a dozen rules whose counts add up to all of them.
        std::vector<Marker> many;
        // Markers 120 s apart for 10,000 steps span about 14 days, which covers both bars.
        for (int i = 0; i < 10'000; ++i)
            many.push_back(
                Marker::make(dateOf(Instant{static_cast<int64_t>((first + i * 120.0) * 1e6)}), QStringLiteral("m")));
        const charts::ChartSpec manyChart = Trend::spec(points, many, Measure::perMessage, Grouping::day);
        const std::vector<const charts::RuleMark*> rules = marksOf<charts::RuleMark>(manyChart);
        QCOMPARE(rules.size(), kMaxMarkerRules);
        int64_t counted = 0;
        // The first word of each annotation is its group's count, with any commas removed before
        // it is added up.
        for (const charts::RuleMark* rule : rules)
            counted += rule->annotation.section(u' ', 0, 0).remove(u',').toLongLong();
        QCOMPARE(counted, int64_t{10'000});

        // The automatic marker keeps a rule of its own among them, in its place by date.
        const std::optional<Marker> installed = Marker::make(dateOf(Instant{static_cast<int64_t>((first + 60) * 1e6)}),
                                                             QStringLiteral("Nudges installed"), true);
        // The marker made with true is the automatic one. It sits 60 s after the start, between
        // the markers at 0 and 120 s.
        const charts::ChartSpec withInstall = Trend::spec(points, many, Measure::perMessage, Grouping::day, installed);
        const std::vector<const charts::RuleMark*> all = marksOf<charts::RuleMark>(withInstall);
        // It adds one rule beyond the grouped ones and comes second, after the group that begins
        // at the start.
        QCOMPARE(all.size(), kMaxMarkerRules + 1);
        QCOMPARE(all[1]->annotation, QStringLiteral("Nudges installed"));
        QCOMPARE(all[1]->value, first + 60);
    }

    // The row shows the chips that fit, and when some are left, the count of the rest after them.
    void chipsThatFitTheRow() {
        // Width of the "and N more" text: 40 while fewer than ten are left, 50 otherwise. Chips
        // are separated by a gap of 8.
        const auto more = [](size_t left) { return left < 10 ? 40 : 50; };
        const struct {
            std::vector<int> widths;
            size_t total;
            int width;
            size_t shown;
        } cases[] = {
            {{50, 50, 50}, 3, 166, 3},  // all three: 50 + 8 + 50 + 8 + 50
            {{50, 50, 50}, 3, 156, 2},  // two and "and 1 more": 50 + 8 + 50 + 8 + 40
            {{50, 50, 50}, 3, 155, 1},  // one and the count: 50 + 8 + 40
            {{50, 50}, 1000, 300, 2},   // the markers without a chip: the count follows the last chip
            {{50, 50}, 1000, 107, 0},   // no chip fits beside the count
            {{50, 50}, 1000, 108, 1},   // one does
            {{}, 0, 100, 0},            // no markers
            {{200}, 1, 100, 0},         // a chip wider than the row: only the count
        };
        // In the 107 and 108 cases, 999 markers are left after one chip, so the count is 50 wide
        // and one chip needs 50 + 8 + 50 = 108.
        for (const auto& c : cases) QCOMPARE(Trend::chipsThatFit(c.widths, c.total, c.width, 8, more), c.shown);
        // moreText formats its count with formatInteger, so the separators are whatever that
        // function produces.
        QCOMPARE(Trend::moreText(12'345), QStringLiteral("and ") + formatInteger(12'345) + QStringLiteral(" more"));
    }

    // One bar per point, a period wide and centred in it; months of different lengths give bars of their widths.
    void barsArePeriodsWide() {
        // February, March and April 2026 have 28, 31 and 30 days. Dollars 1, 2 and 3 tell the bars
        // apart, and April's nothing typed does not drop it from the dollars measure.
        const std::vector<Analysis::Bucket> months = {bucket("2026-02-01", summary(1, 1), 28),
                                                      bucket("2026-03-01", summary(1, 2), 31),
                                                      bucket("2026-04-01", summary(0, 3), 30)};
        const std::vector<Trend::TrendPoint> points = Trend::points(months, Measure::usd, {Plan::api, {}});
        const charts::ChartSpec chart = Trend::spec(points, {}, Measure::usd, Grouping::month);
        const std::vector<const charts::BarMark*> bars = marksOf<charts::BarMark>(chart);
        QCOMPARE(bars.size(), size_t{3});
        double covered = 0;
        for (const charts::BarMark* bar : bars) {
            QCOMPARE(bar->xs.size(), size_t{1});
            QCOMPARE(bar->cornerRadius, 3.0);
            QCOMPARE(bar->fill.top, Palette::accentGreen);
            // The test assumes no bar order, so each bar is matched to its month by its height.
            const size_t i = bar->ys.front() == 1 ? 0 : bar->ys.front() == 2 ? 1 : 2;
            const double start = months[i].start.seconds();
            const double end = months[i].end.seconds();
            QCOMPARE(bar->xs.front(), (start + end) / 2);
            // Each bar is centred in its month, wider than half of it and no wider than the whole
            // month.
            QVERIFY(bar->width > 0.5 * (end - start) && bar->width <= end - start);
            covered += bar->ys.front();
        }
        // The heights add up to 1 + 2 + 3, so each month drew exactly one bar.
        QCOMPARE(covered, 6.0);
        // The first tick is February 2026, labelled with its two-digit year.
        QCOMPARE(chart.x.ticks->front().label, QStringLiteral("Feb 26"));
        QCOMPARE(chart.y.label(0.5), QStringLiteral("$0.50"));
    }

    // Every bar offers its date to the axis, which labels as many as it has room for, spread along it: days used in
    // a few weeks of a year must not lose a week's label to a count of bars.
    void everyBarOffersItsDateToTheAxis() {
        std::vector<Analysis::Bucket> days;
        // Three separate weeks in February, June and November give 21 daily buckets, and a day's
        // dollars rise with its place in its week.
        for (const char* week : {"2026-02-02", "2026-06-01", "2026-11-02"}) {
            const QDate start = QDate::fromString(QString::fromLatin1(week), Qt::ISODate);
            for (int day = 0; day < 7; ++day) {
                const QByteArray label = start.addDays(day).toString(Qt::ISODate).toLatin1();
                days.push_back(bucket(label.constData(), summary(1, 1 + day), 1));
            }
        }
        const std::vector<Trend::TrendPoint> points = Trend::points(days, Measure::usd, {Plan::api, {}});
        const charts::ChartSpec chart = Trend::spec(points, {}, Measure::usd, Grouping::day);
        QVERIFY(chart.x.ticks);
        // There is one tick per point, at the middle of its bucket; tick 7 is the first day of the
        // June week.
        QCOMPARE(chart.x.ticks->size(), points.size());
        for (size_t i = 0; i < points.size(); ++i)
            QCOMPARE((*chart.x.ticks)[i].value, (points[i].start.seconds() + points[i].end.seconds()) / 2);
        QCOMPARE((*chart.x.ticks)[7].label, QStringLiteral("Jun 1"));
    }

    void choicesAreStoredAndUnknownOnesReadAsDefaults() {
        // An empty fixture home has no stored choices, so the defaults, week and per message, are
        // read.
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        Preferences& preferences = home.context().preferences();
        QCOMPARE(Trend::storedGrouping(preferences), Grouping::week);
        QCOMPARE(Trend::storedMeasure(preferences), Measure::perMessage);
        Trend::storeGrouping(preferences, Grouping::month);
        Trend::storeMeasure(preferences, Measure::redLine);
        // Groupings are stored by name, and measures by a text such as Red-line %.
        QCOMPARE(preferences.text(PreferenceKeys::trendGrouping), QStringLiteral("month"));
        QCOMPARE(preferences.text(PreferenceKeys::trendMeasure), QStringLiteral("Red-line %"));
        QCOMPARE(Trend::storedGrouping(preferences), Grouping::month);
        QCOMPARE(Trend::storedMeasure(preferences), Measure::redLine);
        // Texts that name no known grouping or measure read back as the defaults.
        preferences.set(PreferenceKeys::trendGrouping, PreferenceValue::text(QStringLiteral("year")));
        preferences.set(PreferenceKeys::trendMeasure, PreferenceValue::text(QStringLiteral("tokens")));
        QCOMPARE(Trend::storedGrouping(preferences), Grouping::week);
        QCOMPARE(Trend::storedMeasure(preferences), Measure::perMessage);

        // Side by side only where half of the lower row holds the wider card.
        QCOMPARE(Trend::layoutFor(1480, 900, 900), (Trend::Layout{true, 320}));
        // A second argument one short of the third turns side-by-side off. A first argument one
        // short of 1480 turns it off too and drops the second field from 320 to 220.
        QCOMPARE(Trend::layoutFor(1480, 899, 900), (Trend::Layout{false, 320}));
        QCOMPARE(Trend::layoutFor(1479, 900, 900), (Trend::Layout{false, 220}));
    }

    void breakRows() {
        Analysis::GapGroups groups;
        // Every group is first named from kGapGroupNames, then three are given values; the rest
        // keep zeros.
        for (size_t i = 0; i < kGapGroupNames.size(); ++i) groups.groups[i].name = std::string(kGapGroupNames[i]);
        groups.groups[0] = {"first", 3, 1, 500};
        groups.groups[2] = {"5-30m", 2, 0, 0};
        groups.groups[5] = {">2h", 1, 1, 400};
        groups.totalCacheWrite = 1000;  // 100 from a reply whose break fits no group
        const std::vector<Breaks::Row> rows = Breaks::rows(groups);
        QCOMPARE(rows.size(), size_t{6});
        QStringList titles;
        for (const Breaks::Row& row : rows) titles << row.title;
        QCOMPARE(titles, texts({"First reply", "Under 5 min", "5\u201330 min", "30\u201360 min", "1\u20132 hours",
                                "Over 2 hours"}));
        // The first group's 1 of 3 gives 33% resaved. Its 500 of 1000 gives a 50% share, drawn 110
        // wide, which is half of 220.
        QCOMPARE(rows[0].resaved, QStringLiteral("33%"));
        QCOMPARE(rows[0].share, QStringLiteral("50%"));
        QCOMPARE(rows[0].barWidth, 110.0);
        // A group with nothing in it shows a dash for resaved and the minimum bar width of 2.
        QCOMPARE(rows[1].resaved, QStringLiteral("\u2014"));
        QCOMPARE(rows[1].barWidth, 2.0);
        QCOMPARE(rows[2].resaved, QStringLiteral("0%"));
        QCOMPARE(rows[2].share, QStringLiteral("0%"));
        QCOMPARE(rows[5].share, QStringLiteral("40%"));
        // The over-2-hours group holds 400 of 1000, 40%, drawn 88 wide.
        QCOMPARE(rows[5].barWidth, 88.0);
        // The last two rows, 1–2 hours and over 2 hours, are red, and the rest are faded amber.
        for (size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(rows[i].barColour, i >= 4 ? Palette::accentRed : Palette::faded(Palette::accentAmber, 0.6));

        // All of the writes in one group fill the bar; a total below 1 gives no share at all.
        groups.totalCacheWrite = 400;
        groups.groups[0].cacheWrite = 0;
        // With a total of 400 and the first group's writes cleared, the over-2-hours group holds
        // all of them and fills the full 220.
        QCOMPARE(Breaks::rows(groups)[5].barWidth, 220.0);
        QCOMPARE(Breaks::rows(groups)[5].share, QStringLiteral("100%"));
        groups.totalCacheWrite = 0;
        // A zero total gives every row 0% and the 2-wide minimum bar.
        for (const Breaks::Row& row : Breaks::rows(groups)) {
            QCOMPARE(row.share, QStringLiteral("0%"));
            QCOMPARE(row.barWidth, 2.0);
        }
        // A name outside the known groups is used as its own title.
        QCOMPARE(Breaks::title("later"), QStringLiteral("later"));
    }
};

PLOVIK_APP_TEST(TrendTest);

}  // namespace plovik

#include "TrendTest.moc"

/*
 * Tests the chat timeline: `Timeline::chart` reduces reply points to what a number of pixel
 * columns can show, and `Timeline::spec` turns that into chart marks, a red line and pointer
 * interaction. They also test the red-line label, the hover bounds and the read-out line for one
 * reply. The `reply` helper makes points one minute apart with a fixed cache write, and `marksOf`
 * picks out marks of one kind from a spec in their order.
 */
#include "app/charts/ChartMath.h"
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/screens/chats/Timeline.h"
#include "tests/app/support/AppTest.h"

#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <vector>

namespace plovik {

namespace {

using namespace charts;

// The column count passed to `Timeline::chart` in the small cases, each of which has far fewer
// replies than this.
constexpr int kColumns = 1000;

ReplyPoint reply(int64_t index, int64_t context, std::optional<ResaveCause> resave = std::nullopt) {
    ReplyPoint point;
    point.index = index;
    // `t` is in microseconds and grows by 60,000,000 per index, so index 3 is three minutes after
    // index 0.
    point.t = Instant{1'785'400'000'000'000 + index * 60'000'000};
    point.context = context;
    point.cacheWrite = 2'000;
    point.resave = resave;
    return point;
}

// The template parameter hides `charts::Mark` inside the function, which is why the loop names the
// variant type in full.
template <typename Mark>
std::vector<Mark> marksOf(const ChartSpec& spec) {
    std::vector<Mark> out;
    for (const charts::Mark& mark : spec.marks)
        if (const auto* found = std::get_if<Mark>(&mark)) out.push_back(*found);
    return out;
}

}  // namespace

class TimelineTest : public QObject {
    Q_OBJECT

private slots:
    void marksShowTheSizesTheRedLineAndWhySavedAgain() {
        std::vector<ReplyPoint> points = {
            reply(0, 20'000, ResaveCause::first),       reply(1, 40'000),
            reply(2, 30'000, ResaveCause::compaction),  reply(3, 35'000),
            reply(4, 36'000, ResaveCause::modelSwitch), reply(5, 60'000, ResaveCause::expiry),
            reply(6, 61'000, ResaveCause::other)};
        // Compaction and model switch are flags of their own, set next to the matching re-save
        // cause.
        points[2].compaction = true;
        points[4].modelSwitch = true;
        const ChartSpec spec = Timeline::spec(Timeline::chart(points, kColumns), 150'000, std::nullopt);

        const std::vector<LineMark> lines = marksOf<LineMark>(spec);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].colour, Palette::accentMint);
        // A single line whose y values are the points' context sizes in reply order.
        QCOMPARE(lines[0].ys, (std::vector<double>{20'000, 40'000, 30'000, 35'000, 36'000, 60'000, 61'000}));
        QCOMPARE(marksOf<AreaMark>(spec).size(), size_t(1));

        const std::vector<RuleMark> rules = marksOf<RuleMark>(spec);
        // Three rules are expected: the dashed horizontal red line at 150,000 with its label, then
        // a vertical rule for the compaction at reply 2 and one for the model switch at reply 4.
        QCOMPARE(rules.size(), size_t(3));
        QCOMPARE(rules[0].orientation, RuleOrientation::Horizontal);
        QCOMPARE(rules[0].value, 150'000.0);
        QCOMPARE(rules[0].annotation, QStringLiteral("red line 150K"));
        QCOMPARE(rules[0].dash, (QVector<qreal>{5, 4}));
        // Compactions first, then model switches, each a dashed vertical rule in its colour.
        QCOMPARE(rules[1].orientation, RuleOrientation::Vertical);
        QCOMPARE(rules[1].value, 2.0);
        QCOMPARE(rules[1].colour.rgb(), Palette::accentTeal.rgb());
        QCOMPARE(rules[2].value, 4.0);
        QCOMPARE(rules[2].colour.rgb(), Palette::accentPurple.rgb());

        // The chat's start gets no point; the expired comeback is the one larger diamond.
        const std::vector<PointMark> pointMarks = marksOf<PointMark>(spec);
        // The chat's start at index 0 gets no dot, so four of the five re-saves appear. The expiry
        // at 5 is the only diamond and the largest, with area 70 against 40.
        QCOMPARE(pointMarks.size(), size_t(1));
        const std::vector<Point>& dots = pointMarks[0].points;
        QCOMPARE(dots.size(), size_t(4));
        const std::vector<std::tuple<double, PointShape, double, QColor>> expected = {
            {2, PointShape::Circle, 40, Palette::accentTeal},
            {4, PointShape::Circle, 40, Palette::accentPurple},
            {5, PointShape::Diamond, 70, Palette::accentRed},
            {6, PointShape::Circle, 40, Palette::accentAmber},
        };
        for (size_t i = 0; i < dots.size(); ++i) {
            QCOMPARE(dots[i].x, std::get<0>(expected[i]));
            QCOMPARE(dots[i].shape, std::get<1>(expected[i]));
            QCOMPARE(dots[i].area, std::get<2>(expected[i]));
            QCOMPARE(dots[i].colour, std::get<3>(expected[i]));
        }
        QVERIFY(std::holds_alternative<PointerIndex>(spec.interaction));
        // The pointer interaction keeps one x per reply, so hovering can name any reply.
        QCOMPARE(std::get<PointerIndex>(spec.interaction).xs->size(), points.size());

        // Hovering adds one plain rule at the reply.
        const std::vector<RuleMark> hovered =
            marksOf<RuleMark>(Timeline::spec(Timeline::chart(points, kColumns), 150'000, size_t(3)));
        // Hovering reply 3 adds a fourth rule at x = 3 with no dash.
        QCOMPARE(hovered.size(), size_t(4));
        QCOMPARE(hovered.back().value, 3.0);
        QVERIFY(hovered.back().dash.isEmpty());
    }

    // A chat of 200,000 replies is drawn from what its pixel columns can show: each column's first, lowest, highest
    // and last size, so a lone peak and the dips after compactions stay; every compaction, switch and re-save keeps
    // its mark, and the pointer still finds every reply.
    void aLongChatIsDrawnFromItsPixelColumns() {
        constexpr int kReplies = 200'000;
        constexpr int kChartColumns = 1'300;
        std::vector<ReplyPoint> points;
        points.reserve(kReplies);
        int64_t context = 20'000;
        for (int i = 0; i < kReplies; ++i) {
            // Context grows by 7 per reply and drops to 25,000 at each multiple of 20,000 after 0,
            // which makes 9 compactions from 20,000 to 180,000.
            const bool compaction = i > 0 && i % 20'000 == 0;
            context = compaction ? 25'000 : context + 7;
            // Re-saves of cause other fall on the multiples of 997 from 997 to 199,400, which is
            // 200 of them, the same as `kReplies / 997`.
            const std::optional<ResaveCause> resave = i == 0         ? std::optional(ResaveCause::first)
                                                      : i % 997 == 0 ? std::optional(ResaveCause::other)
                                                                     : std::nullopt;
            // The peak is set only on this point; `context` goes on unchanged, so the peak is
            // lone.
            ReplyPoint point = reply(i, i == 123'457 ? 900'000 : context, resave);
            point.compaction = compaction;
            point.modelSwitch = i == 150'000;
            points.push_back(point);
        }
        const Timeline::Chart chart = Timeline::chart(points, kChartColumns);
        // Each column keeps at most its first, lowest, highest and last size, so 1,300 columns
        // give at most 5,200 points.
        QVERIFY(chart.sizes.xs.size() <= 4 * size_t(kChartColumns));
        QCOMPARE(chart.sizes.xs.front(), 0.0);
        QCOMPARE(chart.sizes.xs.back(), double(kReplies - 1));
        const auto peak = std::max_element(chart.sizes.ys.begin(), chart.sizes.ys.end());
        QCOMPARE(*peak, 900'000.0);
        QCOMPARE(chart.sizes.xs[size_t(peak - chart.sizes.ys.begin())], 123'457.0);
        // Reply 0 already adds 7 to the start of 20,000, so the lowest size is 20,007.
        QCOMPARE(*std::min_element(chart.sizes.ys.begin(), chart.sizes.ys.end()), 20'007.0);
        QVERIFY(std::count(chart.sizes.ys.begin(), chart.sizes.ys.end(), 25'000.0) >= 9);  // after each compaction
        QCOMPARE(chart.compactions.size(), size_t(9));
        QCOMPARE(chart.modelSwitches, std::vector<double>{150'000});
        QCOMPARE(chart.resaves.size(), size_t(kReplies / 997));  // none for the chat's start
        QCOMPARE(chart.replies->size(), size_t(kReplies));

        // Hovering the peak's index puts the last rule at 123,457, and the x range still ends at
        // the last reply.
        const ChartSpec spec = Timeline::spec(chart, 150'000, size_t(123'457));
        QCOMPARE(marksOf<LineMark>(spec).front().xs.size(), chart.sizes.xs.size());
        QCOMPARE(marksOf<RuleMark>(spec).back().value, 123'457.0);
        QCOMPARE(chartRanges(spec).x.hi, double(kReplies - 1));
    }

    void redLineAnnotationIsInWholeThousands() {
        // The label cuts down to whole thousands instead of rounding: 1,999 gives 1K and 999 gives
        // 0K.
        QCOMPARE(Timeline::redLineText(150'000), QStringLiteral("red line 150K"));
        QCOMPARE(Timeline::redLineText(1'999), QStringLiteral("red line 1K"));
        QCOMPARE(Timeline::redLineText(999), QStringLiteral("red line 0K"));
    }

    void axesHoldTheRedLineAndStayDrawableForOneReply() {
        struct Row {
            const char* name;
            std::vector<ReplyPoint> points;
            int64_t redLine;
        };
        const std::vector<Row> rows = {
            {"small chat under a high red line", {reply(0, 10'000), reply(1, 12'000)}, 150'000},
            {"one reply", {reply(0, 10'000)}, 150'000},
            {"one reply of size 0, red line 0", {reply(0, 0)}, 0},
            {"no replies", {}, 150'000},
        };
        for (const Row& row : rows) {
            // With one reply, no replies, or an all-zero red line and size, both ranges must stay
            // finite and non-empty and still hold the red line and every reply index.
            const ChartRanges ranges =
                chartRanges(Timeline::spec(Timeline::chart(row.points, kColumns), row.redLine, std::nullopt));
            for (const Range& range : {ranges.x, ranges.y}) {
                QVERIFY2(std::isfinite(range.lo) && std::isfinite(range.hi), row.name);
                QVERIFY2(range.hi > range.lo, row.name);
            }
            QVERIFY2(ranges.y.lo <= double(row.redLine) && double(row.redLine) <= ranges.y.hi, row.name);
            for (const ReplyPoint& point : row.points)
                QVERIFY2(ranges.x.lo <= double(point.index) && double(point.index) <= ranges.x.hi, row.name);
        }
    }

    // The axis ends at the last reply: a chat of 102 replies does not run on to 150.
    void theReplyAxisEndsAtTheLastReply_data() {
        QTest::addColumn<int>("replies");
        for (int replies : {2, 7, 102, 149, 151, 1'000, 200'000}) QTest::addRow("%d replies", replies) << replies;
    }
    void theReplyAxisEndsAtTheLastReply() {
        // For 102 replies the expected end is index 101, not a rounded value such as 150.
        QFETCH(int, replies);
        std::vector<ReplyPoint> points;
        for (int i = 0; i < replies; ++i) points.push_back(reply(i, 10'000 + i));
        const ChartSpec spec = Timeline::spec(Timeline::chart(points, kColumns), 150'000, std::nullopt);
        const Range x = chartRanges(spec).x;
        QCOMPARE(x.lo, 0.0);
        QCOMPARE(x.hi, double(replies - 1));
        const std::vector<Tick> ticks = axisTicks(spec.x, x, QTimeZone::utc());
        // There must be at least two ticks, and none past the last reply.
        QVERIFY(ticks.size() >= 2);
        QVERIFY(ticks.back().value <= x.hi);
    }

    void hoverNamesAReplyOnlyInsideTheChat() {
        // `hoveredReply(i, n)` gives `i` only when 0 ≤ i < n; -1, n itself, and any index when n
        // is 0 give none.
        QCOMPARE(Timeline::hoveredReply(-1, 3), std::nullopt);
        QCOMPARE(Timeline::hoveredReply(0, 3), std::optional<size_t>(0));
        QCOMPARE(Timeline::hoveredReply(2, 3), std::optional<size_t>(2));
        QCOMPARE(Timeline::hoveredReply(3, 3), std::nullopt);
        QCOMPARE(Timeline::hoveredReply(0, 0), std::nullopt);
    }

    void readOutCountsFromOneAndLeavesOutWhatIsMissing() {
        ReplyPoint full = reply(4, 152'300, ResaveCause::expiry);
        full.cacheWrite = 150'000;
        // A gap of 75 minutes is 1.25 hours and is expected as "1.3 h"; the sizes 152,300 and
        // 150,000 are expected as 152K and 150K.
        full.gapMinutes = 75;
        full.usd = 0.46;
        const QString when = formatDateTime(full.t.micros);
        struct Row {
            const char* name;
            ReplyPoint point;
            Money money;
            QString details;
            std::optional<QString> cause;
            QColor colour;
        };
        // The bare point drops the gap, price and re-save, and each missing part is left out of
        // the details.
        ReplyPoint bare = full;
        bare.gapMinutes.reset();
        bare.usd.reset();
        bare.resave.reset();
        ReplyPoint start = bare;
        start.resave = ResaveCause::first;
        const std::vector<Row> rows = {
            {"everything", full, Money{Plan::api, std::nullopt},
             when + QStringLiteral(" · size 152K · saved 150K · after 1.3 h · $0.46"),
             QStringLiteral("Comeback (expired)"), Palette::accentRed},
            {"plan without a rate", full, Money{Plan::max5, std::nullopt},
             when + QStringLiteral(" · size 152K · saved 150K · after 1.3 h · —"), QStringLiteral("Comeback (expired)"),
             Palette::accentRed},
            {"no gap, no price, no re-save", bare, Money{Plan::api, std::nullopt},
             when + QStringLiteral(" · size 152K · saved 150K"), std::nullopt, QColor()},
            {"the chat's start", start, Money{Plan::api, std::nullopt},
             when + QStringLiteral(" · size 152K · saved 150K"), QStringLiteral("Chat start"), Palette::textTertiary},
        };
        for (const Row& row : rows) {
            const Timeline::ReadOut out = Timeline::readOut(row.point, row.money);
            // The reply is numbered from one, so index 4 reads "Reply 5".
            QCOMPARE(out.reply, QStringLiteral("Reply 5"));
            QVERIFY2(out.details == row.details, qPrintable(out.details));
            QVERIFY2(out.cause == row.cause, row.name);
            // The colour is compared only when a cause is shown, since the row with no re-save has
            // no colour to check.
            if (row.cause) QCOMPARE(out.causeColour, row.colour);
        }
    }
};

PLOVIK_APP_TEST(TimelineTest);

}  // namespace plovik

#include "TimelineTest.moc"

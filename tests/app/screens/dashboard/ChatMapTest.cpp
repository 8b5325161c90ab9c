/*
 * Checks the pure ChatMap functions the chat map is built from: the chart spec with its dots,
 * red-line rule and axes, the dot colour and size rules, the nearest-dot search and the hover
 * caption text. Each case calls ChatMap directly with hand-made summaries and reads the result
 * back, so no widget is shown. The spec cases pull the dots out of the spec's first point mark.
 */
#include "app/look/Palette.h"
#include "app/screens/dashboard/ChatMap.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

namespace {

// An empty usd means the chat has no priced reply. As the cases below expect, helperUSD adds to a
// chat's dollars only when usd is set.
ChatSummary chat(std::string id, int64_t replies, int64_t peak, std::optional<double> usd = {}, double helperUSD = 0) {
    ChatSummary summary;
    summary.id = std::move(id);
    summary.chatID = summary.id;
    summary.project = "-home-me-Projects-shop-api";
    summary.replies = replies;
    summary.maxContext = peak;
    summary.usd = usd;
    summary.helperUSD = helperUSD;
    return summary;
}

// The points of the spec's first point mark, or none if it has no point mark.
std::vector<charts::Point> dots(const charts::ChartSpec& spec) {
    for (const charts::Mark& mark : spec.marks)
        if (const auto* points = std::get_if<charts::PointMark>(&mark)) return points->points;
    return {};
}

}  // namespace

class ChatMapTest : public QObject {
    Q_OBJECT

private slots:
    void dotsStandByRepliesAndPeakAndAreSizedByDollars() {
        // Two priced chats ($1.50 + $0.50 of helpers, and $0.50), one unpriced whose helpers do not count.
        const std::vector<ChatSummary> chats = {chat("a", 0, 10'000, 1.5, 0.5), chat("b", 1, 20'000, 0.5),
                                                chat("c", 250, 30'000, std::nullopt, 9)};
        const charts::ChartSpec spec = ChatMap::spec(chats, 150'000, std::nullopt);
        const std::vector<charts::Point> points = dots(spec);
        QCOMPARE(points.size(), size_t(3));
        // Zero replies are still placed at 1, a value a log scale can show.
        QCOMPARE(points[0].x, 1.0);
        QCOMPARE(points[1].x, 1.0);
        QCOMPARE(points[2].x, 250.0);
        QCOMPARE(points[2].y, 30'000.0);
        // The areas fit a line from 40 at $0 to 1,440 at the top chat's $2 (1.5 plus 0.5 of
        // helpers). b's $0.50 gives 40 + 1,400 × 0.5 / 2 = 390. Unpriced c gets the smallest area,
        // 40, although its helpers cost 9.
        QCOMPARE(points[0].area, 1440.0);
        QCOMPARE(points[1].area, 390.0);
        QCOMPARE(points[2].area, 40.0);
        // Each point's id is its chat's index in the list given.
        for (size_t i = 0; i < points.size(); ++i) QCOMPARE(points[i].id, int(i));
    }

    void topDollarsIsTheLargestPricedChatButNeverBelowACent() {
        struct Row {
            const char* name;
            std::vector<ChatSummary> chats;
            double top;
        };
        const std::vector<Row> rows = {
            {"none priced", {chat("a", 3, 1, {}, 4), chat("b", 3, 1)}, 1},
            {"priced at nothing", {chat("a", 3, 1, 0.0), chat("b", 3, 1)}, 0.01},
            {"largest with helpers", {chat("a", 3, 1, 1.0, 2.0), chat("b", 3, 1, 2.5), chat("c", 3, 1)}, 3},
        };
        // With nothing priced the top is 1, helpers or not. A top of 0 is raised to a cent.
        // Helpers count, so $1 + $2 = 3 beats $2.50.
        for (const Row& row : rows) {
            QVERIFY2(ChatMap::topDollars(row.chats) == row.top, row.name);
            // A chat without a priced reply gets the smallest dot, whatever its helpers cost.
            const std::vector<charts::Point> points = dots(ChatMap::spec(row.chats, 1000, std::nullopt));
            // The last chat of every row is unpriced.
            QVERIFY2(points.back().area == ChatMap::kSmallestArea, row.name);
        }
    }

    void colourByPeakAgainstTheRedLine_data() {
        QTest::addColumn<qint64>("redLine");
        QTest::addColumn<qint64>("peak");
        QTest::addColumn<QColor>("colour");
        // Above the red line is red. Above two thirds of it, up to and on the line, is amber. On
        // or below two thirds is green. 150,000 × 2 / 3 is exactly 100,000, so that row needs no
        // truncation.
        QTest::newRow("above the line") << qint64(150'000) << qint64(150'001) << QColor(Palette::accentRed);
        QTest::newRow("on the line") << qint64(150'000) << qint64(150'000) << QColor(Palette::accentAmber);
        QTest::newRow("above two thirds") << qint64(150'000) << qint64(100'001) << QColor(Palette::accentAmber);
        QTest::newRow("on two thirds") << qint64(150'000) << qint64(100'000) << QColor(Palette::accentGreen);
        // 200,000 / 3 truncates to 66,666.
        QTest::newRow("truncated third, above") << qint64(100'000) << qint64(66'667) << QColor(Palette::accentAmber);
        QTest::newRow("truncated third, on") << qint64(100'000) << qint64(66'666) << QColor(Palette::accentGreen);
    }
    void colourByPeakAgainstTheRedLine() {
        QFETCH(qint64, redLine);
        QFETCH(qint64, peak);
        QFETCH(QColor, colour);
        QCOMPARE(ChatMap::dotColour(peak, redLine), colour);
        // The spec must colour a dot exactly as dotColour does.
        QCOMPARE(dots(ChatMap::spec({chat("a", 5, peak)}, redLine, std::nullopt)).front().colour, colour);
    }

    void theRedLineRuleAndItsAnnotation() {
        // The rule is the spec's first mark. A red line of 150,500 is annotated as 150K, so the
        // extra 500 doesn't show.
        const charts::ChartSpec spec = ChatMap::spec({chat("a", 5, 1)}, 150'500, std::nullopt);
        const auto* rule = std::get_if<charts::RuleMark>(&spec.marks.front());
        QVERIFY(rule);
        QCOMPARE(rule->orientation, charts::RuleOrientation::Horizontal);
        QCOMPARE(rule->value, 150'500.0);
        QCOMPARE(rule->annotation, QStringLiteral("red line 150K"));
        QCOMPARE(rule->dash, QVector<qreal>({5, 4}));
    }

    void axesMarkRepliesByDecadesAndTokensOnlyWhole() {
        const charts::ChartSpec spec = ChatMap::spec({chat("a", 5, 1)}, 1000, std::nullopt);
        QCOMPARE(spec.x.scale, charts::AxisScale::Logarithmic);
        QCOMPARE(spec.x.title, QStringLiteral("Replies (log scale)"));
        QVERIFY(spec.x.ticks);
        QStringList labels;
        QList<double> values;
        for (const charts::Tick& tick : *spec.x.ticks) {
            values << tick.value;
            labels << tick.label;
        }
        // Ticks fall on each power of ten from 1 to 10,000, with commas between thousands.
        QCOMPARE(values, QList<double>({1, 10, 100, 1000, 10000}));
        QCOMPARE(labels, QStringList({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100"),
                                      QStringLiteral("1,000"), QStringLiteral("10,000")}));
        // The y axis chooses its own ticks but labels only whole values: 150,000 reads as 150K and
        // 2.5 reads as nothing.
        QVERIFY(!spec.y.ticks);
        QCOMPARE(spec.y.label(150'000), QStringLiteral("150K"));
        QCOMPARE(spec.y.label(2.5), QString());
        QVERIFY(std::holds_alternative<charts::NearestPoint>(spec.interaction));
    }

    void onlyTheHoveredChatStandsOut() {
        const std::vector<ChatSummary> chats = {chat("a", 5, 1), chat("b", 5, 1)};
        // Every dot is drawn at 0.55 opacity except the hovered chat's, which is drawn at 0.95. An
        // id that matches no chat lifts none.
        for (const auto& [hovered, first, second] : std::vector<std::tuple<std::optional<std::string>, double, double>>{
                 {std::nullopt, 0.55, 0.55}, {"b", 0.55, 0.95}, {"gone", 0.55, 0.55}}) {
            const std::vector<charts::Point> points = dots(ChatMap::spec(chats, 1000, hovered));
            QCOMPARE(points[0].opacity, first);
            QCOMPARE(points[1].opacity, second);
        }
    }

    void nearestDot_data() {
        QTest::addColumn<QList<QPointF>>("dots");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<int>("expected");  // -1: none
        // Two dots 40 px apart on one row, so their midpoint is equally near both.
        const QList<QPointF> two = {{100, 100}, {140, 100}};
        QTest::newRow("on a dot") << two << QPointF(140, 100) << 1;
        QTest::newRow("equally near: the first") << two << QPointF(120, 100) << 0;
        // A dot counts only when it is strictly within 24 px; exactly 24 is too far.
        QTest::newRow("exactly 24 away") << two << QPointF(100, 76) << -1;
        QTest::newRow("just inside 24") << two << QPointF(100, 76.01) << 0;
        // (125, 110) is about 26.9 px from the first dot and 18 px from the second, so only the
        // second is in reach.
        QTest::newRow("nearer the later") << two << QPointF(125, 110) << 1;
        QTest::newRow("no dots") << QList<QPointF>{} << QPointF(0, 0) << -1;
    }
    void nearestDot() {
        QFETCH(QList<QPointF>, dots);
        QFETCH(QPointF, pointer);
        QFETCH(int, expected);
        const std::vector<QPointF> positions(dots.begin(), dots.end());
        // Returns an index into positions, or nothing when no dot is in reach.
        const std::optional<size_t> found = ChatMap::nearestDot(positions, pointer);
        QCOMPARE(found ? int(*found) : -1, expected);
    }

    void hoverCaptionNamesTheChatAsPlainText() {
        ChatSummary shown = chat("a", 1234, 151'000, 1.5, 0.75);
        shown.firstPrompt = "<b>bold</b>";
        // A priced chat's dollars include its helpers: 1.5 + 0.75 shows as $2.25 below.
        const ChatMap::HoverCaption caption = ChatMap::hoverCaption(shown, Money{Plan::api, {}});
        QCOMPARE(caption.title, QStringLiteral("shop-api · <b>bold</b>"));
        // Bidirectional controls in a title would reverse it and what follows it on the line.
        shown.firstPrompt = "RTL \u202eevil.exe\u202c";
        // The right-to-left override and pop formatting characters are dropped, and the rest of
        // the prompt stays as written.
        QCOMPARE(ChatMap::hoverCaption(shown, Money{Plan::api, {}}).title, QStringLiteral("shop-api · RTL evil.exe"));
        QCOMPARE(caption.numbers, QStringLiteral("1,234 replies · peak 151K · $2.25"));
        // One reply is written in the singular, a peak under 1,000 is written in full, and an
        // unpriced chat shows a dash for its dollars.
        QCOMPARE(ChatMap::hoverCaption(chat("b", 1, 900), Money{Plan::api, {}}).numbers,
                 QStringLiteral("1 reply · peak 900 · \u2014"));
    }
};

PLOVIK_APP_TEST(ChatMapTest);

}  // namespace plovik

#include "ChatMapTest.moc"

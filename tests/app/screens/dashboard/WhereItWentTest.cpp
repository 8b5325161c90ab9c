/*
 * Tests the pure functions that turn a PeriodSummary into dashboard parts: which parts show and in
 * what order, the total, legend texts per money plan, segment widths, and the background line. The
 * costs helper fills the five cost slots in order (re-reading, re-saves, fresh input, output, web
 * searches) and puts each given re-save cause's dollars in its third field. The table-driven cases
 * give each row a name, which is printed on failure.
 */
#include "app/look/Palette.h"
#include "app/screens/dashboard/WhereItWent.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

namespace {

// The legend shows this dash where an amount cannot be shown.
const QString kDash = QStringLiteral("\u2014");

PeriodSummary costs(CostBreakdown usd, std::map<ResaveCause, double> resaves = {}) {
    PeriodSummary summary;
    summary.usd = usd;
    // Only the third field carries dollars; the other two are held fixed across causes.
    for (const auto& [cause, dollars] : resaves) summary.resaves[cause] = {1, 1000, dollars};
    return summary;
}

QStringList names(const std::vector<WhereItWent::Part>& parts) {
    QStringList out;
    for (const WhereItWent::Part& part : parts) out << part.name;
    return out;
}

}  // namespace

class WhereItWentTest : public QObject {
    Q_OBJECT

private slots:
    void partsKeepTheirOrderAndShowOnlyAboveAHundredthOfACent() {
        struct Row {
            const char* name;
            PeriodSummary summary;
            QStringList parts;
            std::vector<double> usd;
            double total;
        };
        // Parts with nothing show nothing, and the total falls back to its floor, kMinTotalUSD.
        const std::vector<Row> rows = {
            {"no cost at all", costs({}), {}, {}, WhereItWent::kMinTotalUSD},
            {"every part",
             costs({60, 30, 5, 4, 1}, {{ResaveCause::expiry, 10},
                                       {ResaveCause::first, 5},
                                       {ResaveCause::modelSwitch, 3},
                                       {ResaveCause::other, 2}}),
             {QStringLiteral("Re-reading the saved chat"), QStringLiteral("Re-saving after a comeback"),
              QStringLiteral("Re-saving, other causes"), QStringLiteral("Saving new parts of the chat"),
              QStringLiteral("Fresh input"), QStringLiteral("Output (the AI's writing)"),
              QStringLiteral("Web searches")},
             {60, 10, 10, 10, 5, 4, 1},
             100},
            // The causes explain more than the re-save amount: nothing is left for new parts, and never less.
            {"causes cover the re-saves",
             costs({0, 10, 0, 0, 0}, {{ResaveCause::expiry, 6}, {ResaveCause::first, 3}, {ResaveCause::compaction, 2}}),
             {QStringLiteral("Re-saving after a comeback"), QStringLiteral("Re-saving, other causes")},
             {6, 5},
             10},
            {"a hundredth of a cent is not enough",
             costs({100, 0, 0, 0.0001, 0.0002}),
             {QStringLiteral("Re-reading the saved chat"), QStringLiteral("Web searches")},
             {100, 0.0002},
             100.0003},
        };
        for (const Row& row : rows) {
            const std::vector<WhereItWent::Part> parts = WhereItWent::parts(row.summary);
            QVERIFY2(names(parts) == row.parts, row.name);
            for (size_t i = 0; i < parts.size(); ++i) QVERIFY2(qFuzzyCompare(parts[i].usd, row.usd[i]), row.name);
            QVERIFY2(qFuzzyCompare(WhereItWent::total(row.summary), row.total), row.name);
        }
        // The first part, re-reading, takes the blue accent faded by 0.6.
        QCOMPARE(WhereItWent::parts(costs({1, 0, 0, 0, 0})).front().tint, Palette::faded(Palette::accentBlue, 0.6));
    }

    void backgroundDollarsStayOutOfTheBar() {
        PeriodSummary summary = costs({});
        summary.background = {5, 3, 2};
        QVERIFY(WhereItWent::parts(summary).empty());
        // Background dollars add neither a part nor to the total, which stays at its floor.
        QCOMPARE(WhereItWent::total(summary), WhereItWent::kMinTotalUSD);
    }

    void legendAndSegmentsShowEvenWithoutARate() {
        const PeriodSummary summary = costs({100, 0, 0, 0, 0.0002});
        const std::vector<WhereItWent::Part> parts = WhereItWent::parts(summary);
        const double total = WhereItWent::total(summary);

        const std::vector<WhereItWent::LegendRow> api = WhereItWent::legend(parts, total, Money{Plan::api, {}});
        QCOMPARE(api.size(), size_t(2));
        QCOMPARE(api[0].amount, QStringLiteral("$100"));
        QCOMPARE(api[0].share, QStringLiteral("100%"));
        // The 0.0002 sliver's share rounds to "0%" even though its row is listed.
        QCOMPARE(api[1].share, QStringLiteral("0%"));

        // A Pro plan with no rate can't convert to dollars, so amounts become dashes while shares
        // stay.
        const std::vector<WhereItWent::LegendRow> dark = WhereItWent::legend(parts, total, Money{Plan::pro, {}});
        QCOMPARE(dark[0].amount, kDash);
        QCOMPARE(dark[1].amount, kDash);
        QCOMPARE(dark[0].share, QStringLiteral("100%"));
        QCOMPARE(dark[0].amountHelp, QStringLiteral("No use in the last 90 days to measure your Pro month by, so its $ can't be shown. To see them, "
                           "show money as API equivalent in Settings \u203a Money and prices."));
        // The API plan needs no explanation, so its help text is empty.
        QVERIFY(api[0].amountHelp.isEmpty());

        // 300 wide less 2 for each of the 2 parts, spread by amount; a sliver still gets 2.
        const std::vector<double> widths = WhereItWent::segmentWidths(parts, total, 300);
        QCOMPARE(widths.size(), size_t(2));
        QVERIFY(qAbs(widths[0] - 296) < 0.01);
        // The sliver is raised to the minimum width rather than left near zero.
        QCOMPARE(widths[1], WhereItWent::kMinSegmentWidth);
    }

    void backgroundLineShowsFromHalfACent() {
        struct Row {
            const char* name;
            BackgroundUse use;
            std::optional<QString> explanation;
        };
        const QString lead = QStringLiteral("Chat titles and web-search summaries Claude Code ran on its own in ");
        const std::vector<Row> rows = {
            {"just under half a cent", {0.0049, 2, 1}, std::nullopt},
            {"one chat without searches", {0.005, 0, 1}, lead + QStringLiteral("1 chat. Not in the bar above.")},
            {"two chats with searches",
             {1.5, 1234, 2},
             lead + QStringLiteral("2 chats, with 1,234 web searches. Not in the bar above.")},
            {"chats counted in plain digits",
             {1.5, 0, 1200},
             lead + QStringLiteral("1200 chats. Not in the bar above.")},
        };
        for (const Row& row : rows) {
            const std::optional<WhereItWent::BackgroundLine> line =
                WhereItWent::backgroundLine(row.use, Money{Plan::api, {}});
            QVERIFY2(line.has_value() == row.explanation.has_value(), row.name);
            if (line) QVERIFY2(line->explanation == *row.explanation, qPrintable(line->explanation));
        }
        // A rate of 0.5 turns 0.1 into 0.05, printed with three decimals as "$0.050".
        QCOMPARE(WhereItWent::backgroundLine({0.1, 0, 1}, Money{Plan::max5, 0.5})->amount, QStringLiteral("$0.050"));
    }
};

PLOVIK_APP_TEST(WhereItWentTest);

}  // namespace plovik

#include "WhereItWentTest.moc"

/*
 * Checks the six metric tiles DashboardTiles builds from one DashboardTileInputs. There are three
 * habit tiles (red-line share, big comebacks, hand-off rate) and three money tiles (cost, per
 * message, plan limit). Each case fills the inputs with hand-made period summaries, weekly
 * buckets, limit stops and readings. It then compares each tile's value, note, change line, colour
 * and sparkline, mostly in tables whose failing row CHECK_EQ names. The last case clicks real
 * MetricTile widgets, with a Navigator, to check that only the cost tile acts.
 */
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/models/Navigator.h"
#include "app/platform/Preferences.h"
#include "app/screens/dashboard/DashboardTiles.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/TestClock.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

namespace {

// The em dash the tiles show where a value can't be worked out.
const QString kDash = QStringLiteral("\u2014");

// An Instant counts microseconds since the epoch, here taken from a UTC date and time.
Instant utc(int month, int day, int hour, int minute = 0) {
    const QDateTime t(QDate(2026, month, day), QTime(hour, minute), Qt::UTC);
    return Instant{t.toMSecsSinceEpoch() * 1000};
}

// The change line's text, or none when the tile has no change line.
std::optional<QString> deltaText(const MetricTileSpec& tile) {
    return tile.delta ? tile.delta->text() : std::nullopt;
}

QString show(const std::optional<QString>& text) {
    return text.value_or(QStringLiteral("<none>"));
}

// Writes a sparkline as {a,b,...} for failure messages.
QString show(const std::vector<double>& line) {
    QStringList parts;
    for (double x : line) parts << QString::number(x);
    return u'{' + parts.join(u',') + u'}';
}

// Compares got with expected and, on failure, reports the row name, the expression's text and both
// values through the show overloads. Each type compared needs a show overload visible where the
// macro is used.
#define CHECK_EQ(row, got, expected)                                                           \
    QVERIFY2((got) == (expected),                                                              \
             qPrintable(QString::fromUtf8(row) + QStringLiteral(": ") + QStringLiteral(#got) + \
                        QStringLiteral(" is ") + show(got) + QStringLiteral(", expected ") + show(expected)))

QString show(const QString& text) {
    return text;
}

// Splits total across the five cost parts at 50, 30, 10, 8 and 2 percent, so the parts add back up
// to total. comebacks becomes the dollars of 3 big comebacks.
PeriodSummary money(double total, double comebacks, int64_t typed, int64_t replies = 0) {
    PeriodSummary s;
    s.usd.reRead = total * 0.5;
    s.usd.reSave = total * 0.3;
    s.usd.input = total * 0.1;
    s.usd.output = total * 0.08;
    s.usd.tools = total * 0.02;
    s.habits.bigComebacks = {3, 250000, comebacks};
    s.typedMessages = typed;
    s.replies = replies;
    return s;
}

Analysis::Bucket week(Instant start, PeriodSummary summary) {
    // A seven-day bucket that starts at start, with an empty label.
    return {start, Instant{start.micros + int64_t(7) * 24 * 3600 * 1000000}, "", std::move(summary)};
}

PlanMoney max5Month(PlanMoney::Basis basis) {
    // $400 of API use a month for a $100 fee: a plan dollar buys four API dollars.
    return PlanMoney{Plan::max5, 100, 400, basis};
}

}  // namespace

class DashboardTilesTest : public QObject {
    Q_OBJECT

private slots:
    void redLineTileReadsTheShareAndPricesTheRedLineInThePlansTerms() {
        PeriodSummary empty;
        PeriodSummary busy;
        busy.mainReplies = 1000;
        busy.habits.redLineReplies = 250;
        busy.habits.redLineUSD = 40;
        PeriodSummary before;
        before.mainReplies = 100;
        before.habits.redLineReplies = 20;
        PeriodSummary half;
        half.mainReplies = 10;
        half.habits.redLineReplies = 5;
        PeriodSummary quarter;
        quarter.mainReplies = 4;
        quarter.habits.redLineReplies = 1;
        // Weekly shares: half is 5 of 10 = 0.5, quarter is 1 of 4 = 0.25, and the empty week has
        // no main replies.
        const std::vector<Analysis::Bucket> weeks = {week(utc(2, 2, 0), half), week(utc(2, 9, 0), empty),
                                                     week(utc(2, 16, 0), quarter)};
        struct Row {
            const char* name;
            PeriodSummary current;
            Money money;
            QString value;
            QString note;
            std::optional<QString> delta;
        };
        // The share is red-line replies over main replies: 250 / 1,000 = 25%, against 20 / 100 =
        // 20% before, so up 5 points. With no main replies the value is a dash, but the note still
        // gives the counts and the dollars.
        const std::vector<Row> rows = {
            {"no main replies", empty, Money{Plan::api, {}}, kDash,
             QStringLiteral("0 of 0 replies sent while the chat was over 150K · $0.00"), std::nullopt},
            {"api", busy, Money{Plan::api, {}}, QStringLiteral("25%"),
             QStringLiteral("250 of 1,000 replies sent while the chat was over 150K · $40.00"),
             QStringLiteral("↑ 5 pts vs before")},
            // $40 at half a plan dollar each is $20 of Max 5×'s $100 month.
            {"subscription with a rate", busy, Money{Plan::max5, 0.5}, QStringLiteral("25%"),
             QStringLiteral("250 of 1,000 replies sent while the chat was over 150K · 20%"),
             QStringLiteral("↑ 5 pts vs before")},
            {"subscription without a rate", busy, Money{Plan::max5, {}}, QStringLiteral("25%"),
             QStringLiteral("250 of 1,000 replies sent while the chat was over 150K · ") + kDash,
             QStringLiteral("↑ 5 pts vs before")},
        };
        for (const Row& row : rows) {
            DashboardTileInputs in;
            in.current = row.current;
            in.previous = before;
            in.weeks = weeks;
            in.plan = row.money.plan;
            in.money = row.money;
            // The red-line tile is the first habit tile.
            const MetricTileSpec tile = DashboardTiles::habitTiles(in)[0];
            CHECK_EQ(row.name, tile.value, row.value);
            CHECK_EQ(row.name, tile.note, row.note);
            CHECK_EQ(row.name, deltaText(tile), row.delta);
            CHECK_EQ(row.name, tile.spark, (std::vector<double>{0.5, 0.25}));  // the week without replies left out
            if (row.delta)                                                     // more red-line replies is worse
                QVERIFY2(tile.delta->colour() == QColor(Palette::accentRed), row.name);
        }
    }

    void handOffTileSkipsWeeksWithoutEndedChats() {
        PeriodSummary none;
        PeriodSummary ended;
        ended.habits.chatsEnded = 8;
        ended.habits.chatsKeptUnder = 6;
        PeriodSummary before;
        before.habits.chatsEnded = 4;
        before.habits.chatsKeptUnder = 2;
        // 4 chats ended and 2 kept under the line, so this week shows as 0.5 in the sparkline.
        PeriodSummary halfKept = before;
        const std::vector<Analysis::Bucket> weeks = {week(utc(2, 2, 0), none), week(utc(2, 9, 0), halfKept)};
        DashboardTileInputs in;
        in.previous = before;
        in.weeks = weeks;

        in.current = none;
        // With no chat ended there is no rate and no change line. The sparkline keeps only the
        // week in which chats ended.
        MetricTileSpec tile = DashboardTiles::habitTiles(in)[2];
        QCOMPARE(tile.label, QStringLiteral("Hand-off rate"));
        QCOMPARE(tile.value, kDash);
        QCOMPARE(tile.note, QStringLiteral("No chat of 5 or more replies ended in this period"));
        QCOMPARE(deltaText(tile), std::nullopt);
        QCOMPARE(tile.spark, std::vector<double>{0.5});

        in.current = ended;
        tile = DashboardTiles::habitTiles(in)[2];
        // 6 of 8 = 75%, against 2 of 4 = 50% before: up 25 points.
        QCOMPARE(tile.value, QStringLiteral("75%"));
        QCOMPARE(tile.note, QStringLiteral("6 of 8 chats ended before the red line"));
        QCOMPARE(deltaText(tile), QStringLiteral("↑ 25 pts vs before"));
        QCOMPARE(tile.delta->colour(), QColor(Palette::accentGreen));  // a higher hand-off rate is better

        // Only the last 12 weeks are read: the two oldest, which kept no chat under, are not in the line.
        std::vector<Analysis::Bucket> many;
        for (int i = 0; i < 14; ++i) {
            PeriodSummary s;
            s.habits.chatsEnded = 1;
            s.habits.chatsKeptUnder = i >= 2 ? 1 : 0;
            // Weeks 0 and 1 kept no chat under the line, so they would show as 0 if they were
            // read.
            many.push_back(week(Instant{utc(1, 5, 0).micros + int64_t(i) * 7 * 24 * 3600 * 1000000}, s));
        }
        in.weeks = many;
        QCOMPARE(DashboardTiles::habitTiles(in)[2].spark, std::vector<double>(12, 1.0));
    }

    void dollarTilesFollowThePlan() {
        // Now: $200 in all, $40 of comebacks, 50 typed messages and 125 replies. Before: half of
        // each, with no replies.
        const PeriodSummary current = money(200, 40, 50, 125);
        const PeriodSummary before = money(100, 20, 25);
        // The weekly lines read $40 and then nothing. The second week has no typed messages, so
        // the per-message line keeps only $40 / 4 = 10.
        const std::vector<Analysis::Bucket> weeks = {week(utc(2, 2, 0), money(40, 8, 4)),
                                                     week(utc(2, 9, 0), money(0, 0, 0))};
        struct Row {
            const char* name;
            Plan plan;
            std::optional<PlanMoney> planMoney;
            QString costLabel;
            QString comebackValue, comebackNote, costValue, costNote, perValue;
            std::optional<QString> comebackDelta, costDelta, perDelta;
            std::vector<double> comebackSpark, costSpark, perSpark;
        };
        const QString saved = QStringLiteral("3 times the saved chat had expired and over 100K was saved again");
        const QString onApi = QStringLiteral("What the same use would cost on the API");
        const QString doubled = QStringLiteral("↑ 100% vs before");
        const QString same = QStringLiteral("→ same as before");
        // On the API, the cost is $200 and the cost per message 200 / 50 = $4, against $100 and
        // 100 / 25 = $4 before: doubled and the same. With max5Month every dollar is scaled by
        // 0.25: $50 is 50% of the $100 month, the comeback becomes $10, the per-message cost $1,
        // and the lines {2, 0}, {10, 0} and {2.5}. Only the average basis adds its note. Without
        // plan money, dollars become dashes, with no change lines or sparklines.
        const std::vector<Row> rows = {
            {"api",
             Plan::api,
             std::nullopt,
             QStringLiteral("API-equivalent cost"),
             QStringLiteral("$40.00"),
             saved,
             QStringLiteral("$200"),
             onApi,
             QStringLiteral("$4.00"),
             doubled,
             doubled,
             same,
             {8, 0},
             {40, 0},
             {10}},
            {"max5 on an average month",
             Plan::max5,
             max5Month(PlanMoney::Basis::average(90)),
             QStringLiteral("Cost on Max 5×"),
             QStringLiteral("$10.00"),
             saved + QStringLiteral(" · 10% of your Max 5× month"),
             QStringLiteral("$50.00"),
             QStringLiteral("50% of your Max 5× month · $200 API-equivalent · against your average month"),
             QStringLiteral("$1.00"),
             doubled,
             doubled,
             same,
             {2, 0},
             {10, 0},
             {2.5}},
            {"max5 on a month from the limits",
             Plan::max5,
             max5Month(PlanMoney::Basis::limits(40, 6)),
             QStringLiteral("Cost on Max 5×"),
             QStringLiteral("$10.00"),
             saved + QStringLiteral(" · 10% of your Max 5× month"),
             QStringLiteral("$50.00"),
             QStringLiteral("50% of your Max 5× month · $200 API-equivalent"),
             QStringLiteral("$1.00"),
             doubled,
             doubled,
             same,
             {2, 0},
             {10, 0},
             {2.5}},
            {"max20 without plan money",
             Plan::max20,
             std::nullopt,
             QStringLiteral("Cost on Max 20×"),
             kDash,
             saved,
             kDash,
             QStringLiteral("No use in the last 90 days to measure your Max 20× month by, so its $ can't be shown. To see them, "
                           "show money as API equivalent in Settings \u203a Money and prices."),
             kDash,
             std::nullopt,
             std::nullopt,
             std::nullopt,
             {},
             {},
             {}},
        };
        for (const Row& row : rows) {
            DashboardTileInputs in;
            in.current = current;
            in.previous = before;
            in.weeks = weeks;
            in.plan = row.plan;
            in.planMoney = row.planMoney;
            // The money rate comes from the plan money when there is some; without it the
            // subscription has no rate.
            in.money = Money{row.plan, row.planMoney ? std::optional(row.planMoney->rate()) : std::nullopt};
            const std::array<MetricTileSpec, 3> habits = DashboardTiles::habitTiles(in);
            // An empty action stands in for opening the plan comparison; these checks never click.
            const std::array<MetricTileSpec, 3> tiles = DashboardTiles::moneyTiles(in, [] {});
            const MetricTileSpec& comeback = habits[1];
            const MetricTileSpec& cost = tiles[0];
            const MetricTileSpec& per = tiles[1];
            CHECK_EQ(row.name, comeback.value, row.comebackValue);
            CHECK_EQ(row.name, comeback.note, row.comebackNote);
            CHECK_EQ(row.name, deltaText(comeback), row.comebackDelta);
            CHECK_EQ(row.name, comeback.spark, row.comebackSpark);
            CHECK_EQ(row.name, cost.label, row.costLabel);
            CHECK_EQ(row.name, cost.value, row.costValue);
            CHECK_EQ(row.name, cost.note, row.costNote);
            CHECK_EQ(row.name, deltaText(cost), row.costDelta);
            CHECK_EQ(row.name, cost.spark, row.costSpark);
            // Spending more is shown in red.
            if (row.costDelta) QVERIFY2(cost.delta->colour() == QColor(Palette::accentRed), row.name);
            CHECK_EQ(row.name, per.value, row.perValue);
            // Every reply of the period counts, not only the main ones.
            CHECK_EQ(row.name, per.note, QStringLiteral("50 messages typed · 2.5 replies each"));
            CHECK_EQ(row.name, deltaText(per), row.perDelta);
            CHECK_EQ(row.name, per.spark, row.perSpark);
        }
    }

    void allTimeHasNoChangeLineAndUnpricedRepliesCloseTheCostNote() {
        // No typed messages this time, and all 12 replies come from unpriced models.
        PeriodSummary current = money(200, 40, 0, 12);
        current.mainReplies = 10;
        current.habits.chatsEnded = 2;
        current.unpricedReplies = 12;
        // Unpriced models are listed by reply count, most first, three of them by name and the
        // rest counted: 6, 3 and 2 are named, and the model with one reply becomes "1 more".
        current.unpricedModels = {{"gpt-5", 2}, {"claude-opus-9", 6}, {"o3", 1}, {"mistral", 3}};
        DashboardTileInputs in;
        in.current = current;
        in.plan = Plan::max5;
        in.planMoney = max5Month(PlanMoney::Basis::average(90));
        in.money = Money{Plan::max5, in.planMoney->rate()};
        // Only the current period is given, with no previous one or weeks, so no tile has a change
        // line.
        const std::array<MetricTileSpec, 6> tiles = DashboardTiles::allTiles(in, [] {});
        for (const MetricTileSpec& tile : tiles) QVERIFY2(!deltaText(tile), qPrintable(tile.label));
        QVERIFY(tiles[3].note.endsWith(
            QStringLiteral(" · against your average month · 12 replies from unpriced models left out "
                           "(claude-opus-9, mistral, gpt-5 and 1 more)")));
        // With 0 typed messages, the replies-per-message ratio is a dash.
        QCOMPARE(tiles[4].note, QStringLiteral("0 messages typed · ") + kDash + QStringLiteral(" replies each"));
    }

    void planLimitReachedCountsTheStopsOfThePeriod() {
        const LimitHit older{utc(2, 20, 10), LimitHit::Kind::weekly, std::nullopt};
        // The period is one week. Three stops fall in it (weekly, five-hour, weekly), one comes
        // weeks before it and one comes after it.
        const std::vector<LimitHit> inPeriod = {
            older,
            {utc(3, 10, 9), LimitHit::Kind::weekly, std::nullopt},
            {utc(3, 11, 9), LimitHit::Kind::fiveHour, std::nullopt},
            {utc(3, 12, 10), LimitHit::Kind::weekly, std::nullopt},
            {utc(3, 20, 10), LimitHit::Kind::other, std::nullopt},  // after the period
        };
        const std::vector<LimitHit> onlyOlder = {older};
        const std::vector<LimitHit> none;
        // The sparkline counts stops per bucket, so the stop after the period still lands in the
        // last bucket: {0, 3, 1}.
        const std::vector<Analysis::Bucket> weeks = {week(utc(3, 2, 0), {}), week(utc(3, 9, 0), {}),
                                                     week(utc(3, 16, 0), {})};
        struct Row {
            const char* name;
            const std::vector<LimitHit>& stops;
            int64_t replies;  // in the period
            QString value;
            QColor tint;
            QString note;
            std::vector<double> spark;
        };
        const QString noStop = QStringLiteral("Claude Code didn't stop you at a plan limit in this period");
        // Without a reply in the period there was nothing to stop: no logs at all, or none in these days.
        const QString noReplies = QStringLiteral("No replies in this period");
        // The value counts the period's stops with "×" and turns red when there are any. With no
        // stops it reads None, or a dash when the period had no replies. "last on" gives the day
        // of the latest stop up to the period's end, so the later stop isn't named.
        const std::vector<Row> rows = {
            {"no stop ever", none, 40, QStringLiteral("None"), Palette::accentPurple, noStop, {0, 0, 0}},
            {"one stop weeks before",
             onlyOlder,
             40,
             QStringLiteral("None"),
             Palette::accentPurple,
             noStop + QStringLiteral(" · last on ") + formatDay(older.t.micros),
             {0, 0, 0}},
            {"two weekly and a five-hour stop",
             inPeriod,
             40,
             QStringLiteral("3×"),
             Palette::accentRed,
             QStringLiteral("Times a plan limit stopped Claude Code: weekly 2×, 5-hour 1× · last on ") +
                 formatDay(utc(3, 12, 10).micros),
             {0, 3, 1}},
            {"no reply and no stop ever", none, 0, kDash, Palette::accentPurple, noReplies, {0, 0, 0}},
            {"no reply, one stop weeks before",
             onlyOlder,
             0,
             kDash,
             Palette::accentPurple,
             noReplies + QStringLiteral(" · last on ") + formatDay(older.t.micros),
             {0, 0, 0}},
            {"stops in a period without replies",
             inPeriod,
             0,
             QStringLiteral("3×"),
             Palette::accentRed,
             QStringLiteral("Times a plan limit stopped Claude Code: weekly 2×, 5-hour 1× · last on ") +
                 formatDay(utc(3, 12, 10).micros),
             {0, 3, 1}},
        };
        for (const Row& row : rows) {
            DashboardTileInputs in;
            in.current.replies = row.replies;
            in.range = {utc(3, 9, 0), utc(3, 16, 0)};
            in.weeks = weeks;
            in.stops = row.stops;
            const MetricTileSpec tile = DashboardTiles::moneyTiles(in, [] {})[2];
            CHECK_EQ(row.name, tile.label, QStringLiteral("Plan limit reached"));
            CHECK_EQ(row.name, tile.value, row.value);
            QVERIFY2(tile.tint == row.tint, row.name);
            CHECK_EQ(row.name, tile.note, row.note);
            CHECK_EQ(row.name, tile.spark, row.spark);
            // This tile has no change line, link or action.
            QVERIFY2(!tile.delta && !tile.link && !tile.action, row.name);
        }
    }

    void planLimitUsedReadsTheLatestReadingAndTheLastFourteenDailyPeaks() {
        std::vector<LimitSample> readings;
        for (int day = 0; day < 16; ++day) {  // Feb 20 to Mar 7, before the period
            const Instant t{utc(2, 20, 12).micros + int64_t(day) * 24 * 3600 * 1000000};
            // Each of these readings is 1% on the five-hour limit and day + 1 percent on the
            // weekly limit.
            readings.push_back({t, std::nullopt, 1.0, double(day + 1), std::nullopt});
        }
        // In the period, the five-hour readings are 40.5 and then 12, and the weekly ones 40 and
        // then 62.5.
        readings.push_back({utc(3, 10, 9), std::nullopt, 40.5, 40.0, std::nullopt});
        readings.push_back({utc(3, 11, 15, 30), std::nullopt, 12.0, 62.5, std::nullopt});
        const std::vector<LimitHit> stops = {{utc(3, 10, 9), LimitHit::Kind::fiveHour, std::nullopt}};

        DashboardTileInputs in;
        in.range = {utc(3, 9, 0), utc(3, 16, 0)};
        in.readings = readings;
        in.stops = stops;
        // Days are counted one hour east of UTC; every reading here stays on its UTC day.
        in.offset = FixedOffset{3600};
        // With readings given, the third money tile shows the limit used instead of the stops.
        MetricTileSpec tile = DashboardTiles::moneyTiles(in, [] {})[2];
        QCOMPARE(tile.label, QStringLiteral("Plan limit used"));
        // The value is the latest weekly reading, 62.5, rounded to 63%. The note adds the latest
        // five-hour reading (12%), the highest five-hour reading in the period (40.5, shown as
        // 41%) and the stop count.
        QCOMPARE(tile.value, QStringLiteral("63%"));
        QCOMPARE(tile.note,
                 QStringLiteral("of the weekly limit, ") + formatDateTime(utc(3, 11, 15, 30).micros) +
                     QStringLiteral(" · 5-hour 12%, peak 41% in this period · limit reached 1× in this period"));
        QCOMPARE(QColor(tile.tint), QColor(Palette::accentPurple));
        // 18 days with readings, whatever the period: the last 14.
        QCOMPARE(tile.spark, (std::vector<double>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 40, 62.5}));
        QVERIFY(!tile.delta && !tile.link && !tile.action);

        // With both figures of the latest reading gone, the value and the five-hour figure become
        // dashes rather than falling back to an older reading. The period's peak is unchanged.
        readings.back().sevenDay.reset();
        readings.back().fiveHour.reset();
        tile = DashboardTiles::moneyTiles(in, [] {})[2];
        QCOMPARE(tile.value, kDash);
        QVERIFY(tile.note.contains(QStringLiteral(" · 5-hour ") + kDash + QStringLiteral(", peak 41%")));
    }

    void onlyTheCostTileIsClickableAndItOpensTheComparePlansSheetOnce() {
        QTemporaryDir folder;
        test::TestClock clock{test::FixtureHome::now()};
        // A real Navigator on preferences kept in a temporary folder; the spy counts each change
        // to its showPlans flag.
        Preferences preferences(std::filesystem::path(folder.path().toStdString()) / "preferences.json", clock);
        Navigator navigator(preferences);
        QSignalSpy opened(&navigator, &Navigator::showPlansChanged);

        DashboardTileInputs in;
        const std::array<MetricTileSpec, 6> specs =
            DashboardTiles::allTiles(in, DashboardTiles::comparePlansAction(navigator));
        // Only the cost tile, the fourth, carries the action and its link.
        for (size_t i = 0; i < specs.size(); ++i) {
            QCOMPARE(bool(specs[i].action), i == 3);
            QCOMPARE(bool(specs[i].link), i == 3);
        }
        QCOMPARE(*specs[3].link, QStringLiteral("Compare plans"));

        MetricTile cost(specs[3]);
        cost.resize(300, 160);
        QTest::mouseClick(&cost, Qt::LeftButton, {}, cost.rect().center());
        QVERIFY(navigator.showPlans());
        // A second click while the sheet is already shown emits no further change.
        QTest::mouseClick(&cost, Qt::LeftButton, {}, cost.rect().center());
        QCOMPARE(opened.count(), 1);

        MetricTile other(specs[0]);
        other.resize(300, 160);
        // The flag is reset first, so the last check would catch any tile that set it.
        navigator.setShowPlans(false);
        QTest::mouseClick(&other, Qt::LeftButton, {}, other.rect().center());
        QVERIFY(!navigator.showPlans());
    }
};

PLOVIK_APP_TEST(DashboardTilesTest);

}  // namespace plovik

#include "DashboardTilesTest.moc"

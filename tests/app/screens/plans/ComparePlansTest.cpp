/*
 * Tests the helpers that drive the plan comparison screen. They check how a comparison cell turns
 * a measure into text and a colour, and how captions, the Settings note, the "before that" choices
 * and their change dates are produced. Other checks cover the verdict and confidence colours and
 * the cache key. Most checks are data-driven: each *_data slot adds rows, and its paired slot
 * fetches one row at a time. The history checks share one fixed instant so their expected
 * timestamps can be written down exactly.
 */
#include "app/look/Palette.h"
#include "app/screens/plans/ComparePlans.h"
#include "tests/app/support/AppTest.h"

#include <QDateTime>
#include <QTest>

#include <optional>

// QTest::addColumn and QFETCH keep their values in QVariant, so each non-Qt type used as a column
// must be declared as a metatype here.
Q_DECLARE_METATYPE(plovik::Plan)
Q_DECLARE_METATYPE(plovik::ComparePlans::Row)
Q_DECLARE_METATYPE(plovik::PlanComparison::Column)
Q_DECLARE_METATYPE(plovik::PlanComparison::Verdict::Kind)
Q_DECLARE_METATYPE(std::optional<plovik::PlanHistory>)
Q_DECLARE_METATYPE(std::optional<plovik::Plan>)

namespace plovik {

using namespace ComparePlans;

namespace {

// Microseconds in a day, 86,400 seconds × 1,000,000. It is exact only for days without a
// summer/winter time change, so the date tests use it only across such days.
constexpr int64_t kDay = 86'400'000'000;

// A column with every measure known and harmless; each case changes what it tests.
PlanComparison::Column column(Plan plan) {
    // Baseline column for a subscription plan: a 50% share with no stops seen falls in the neutral
    // colour for every row, so a failing case points at the one field it changed.
    PlanComparison::Column c;
    c.plan = plan;
    c.monthlyCost = 100;
    c.monthShare = 0.5;
    c.busiestWeekShare = 0.5;
    c.stops = 0;
    c.stopsSeen = true;
    c.costPerMessage = 0.5;
    c.value = 2;
    return c;
}

// Copies the baseline column and applies a mutation to it, so each data row spells out only the
// field under test.
template <typename Change>
PlanComparison::Column columnWith(Plan plan, Change change) {
    PlanComparison::Column c = column(plan);
    change(c);
    return c;
}

// Local midnight of a day in the test's time zone (Europe/Berlin), in microseconds.
int64_t localMicros(QDate date, QTime time) {
    // QDateTime(date, time) reads the pair as local time, so the result moves with the zone's
    // offset. Milliseconds since the epoch become microseconds here, and callers add any
    // sub-millisecond part themselves.
    return QDateTime(date, time).toMSecsSinceEpoch() * 1000;
}

}  // namespace

// Each private slot is one QTest function. Because this Q_OBJECT class lives in a .cpp file, the
// trailing include of the generated .moc file is required for it to build.
class ComparePlansTest : public QObject {
    Q_OBJECT

private slots:
    // Rows for cell(row, column). When the expected text is empty, only the absence of text is
    // checked and the colour column is ignored.
    void cellsFollowTheirRules_data() {
        using C = PlanComparison::Column;
        QTest::addColumn<Row>("row");
        QTest::addColumn<C>("column");
        QTest::addColumn<QString>("text");  // empty: UNKNOWN
        QTest::addColumn<QColor>("colour");
        const QColor primary = Palette::textPrimary, amber = Palette::accentAmber, red = Palette::accentRed;

        // Prices round to whole dollars with thousands grouping: 1234.4 gives "$1,234" and 19.5
        // rounds up to "$20". The pay-per-use plan is prefixed with "≈".
        auto price = [](double dollars) { return [dollars](C& c) { c.monthlyCost = dollars; }; };
        QTest::newRow("price grouped") << Row::price << columnWith(Plan::max20, price(1234.4)) << "$1,234" << primary;
        QTest::newRow("price half up") << Row::price << columnWith(Plan::pro, price(19.5)) << "$20" << primary;
        QTest::newRow("price api") << Row::price << columnWith(Plan::api, price(312.6)) << "≈ $313" << primary;

        // Share thresholds as the rows pin them: 0.8 stays neutral, 0.81 through 1.0 turn amber,
        // and 1.01 turns red. Rounding is half up, so 0.125 shows "13%" and 0.004 shows "0%". A
        // missing share on a subscription gives no text, while the pay-per-use plan shows a dash.
        auto month = [](std::optional<double> x) { return [x](C& c) { c.monthShare = x; }; };
        QTest::newRow("share 0.8") << Row::monthShare << columnWith(Plan::pro, month(0.8)) << "80%" << primary;
        QTest::newRow("share 0.81") << Row::monthShare << columnWith(Plan::pro, month(0.81)) << "81%" << amber;
        QTest::newRow("share 1.0") << Row::monthShare << columnWith(Plan::pro, month(1.0)) << "100%" << amber;
        QTest::newRow("share 1.01") << Row::monthShare << columnWith(Plan::pro, month(1.01)) << "101%" << red;
        QTest::newRow("share 0.004") << Row::monthShare << columnWith(Plan::pro, month(0.004)) << "0%" << primary;
        QTest::newRow("share 1.234") << Row::monthShare << columnWith(Plan::pro, month(1.234)) << "123%" << red;
        QTest::newRow("share half") << Row::monthShare << columnWith(Plan::pro, month(0.125)) << "13%" << primary;
        QTest::newRow("share absent") << Row::monthShare << columnWith(Plan::max5, month(std::nullopt)) << ""
                                      << QColor(Palette::textTertiary);
        QTest::newRow("share api") << Row::monthShare << columnWith(Plan::api, month(std::nullopt)) << "—"
                                   << QColor(Palette::textTertiary);
        // The busiest-week row follows the same red threshold. For the pay-per-use plan it shows a
        // dash even when a share of 3 is present.
        QTest::newRow("week 1.01") << Row::busiestWeek
                                   << columnWith(Plan::max5, [](C& c) { c.busiestWeekShare = 1.01; }) << "101%" << red;
        QTest::newRow("week absent") << Row::busiestWeek
                                     << columnWith(Plan::max5, [](C& c) { c.busiestWeekShare.reset(); }) << ""
                                     << QColor(Palette::textTertiary);
        QTest::newRow("week api") << Row::busiestWeek << columnWith(Plan::api, [](C& c) { c.busiestWeekShare = 3; })
                                  << "—" << QColor(Palette::textTertiary);

        // stopsSeen decides the "≈ " prefix: an unseen count shows with the prefix. The colours go
        // neutral for 0, amber for 1 to 3 and red from 4.
        auto stops = [](std::optional<int64_t> n, bool seen) {
            return [n, seen](C& c) {
                c.stops = n;
                c.stopsSeen = seen;
            };
        };
        QTest::newRow("stops 0 seen") << Row::stops << columnWith(Plan::pro, stops(0, true)) << "None" << primary;
        QTest::newRow("stops 0 replayed")
            << Row::stops << columnWith(Plan::max5, stops(0, false)) << "≈ None" << primary;
        QTest::newRow("stops 3 seen") << Row::stops << columnWith(Plan::pro, stops(3, true)) << "3×" << amber;
        QTest::newRow("stops 3 replayed") << Row::stops << columnWith(Plan::max5, stops(3, false)) << "≈ 3×" << amber;
        QTest::newRow("stops 1 seen") << Row::stops << columnWith(Plan::pro, stops(1, true)) << "1×" << amber;
        QTest::newRow("stops 4 seen") << Row::stops << columnWith(Plan::pro, stops(4, true)) << "4×" << red;
        QTest::newRow("stops 4 replayed") << Row::stops << columnWith(Plan::max20, stops(4, false)) << "≈ 4×" << red;
        QTest::newRow("stops absent") << Row::stops << columnWith(Plan::max5, stops(std::nullopt, false)) << ""
                                      << QColor(Palette::textTertiary);
        // The pay-per-use plan shows "Never" in the secondary colour whenever a count is present,
        // whatever its value. A missing count still gives no text.
        QTest::newRow("stops api") << Row::stops << columnWith(Plan::api, stops(0, false)) << "Never"
                                   << QColor(Palette::textSecondary);
        QTest::newRow("stops api absent")
            << Row::stops << columnWith(Plan::api, stops(std::nullopt, false)) << "" << QColor(Palette::textTertiary);

        // The rows fix the formatting: 0.046 keeps three decimals, while 1.5 is padded to "$1.50".
        // A missing value gives no text, even for pay-per-use.
        QTest::newRow("per message") << Row::costPerMessage
                                     << columnWith(Plan::pro, [](C& c) { c.costPerMessage = 0.046; }) << "$0.046"
                                     << primary;
        QTest::newRow("per message api") << Row::costPerMessage
                                         << columnWith(Plan::api, [](C& c) { c.costPerMessage = 1.5; }) << "$1.50"
                                         << primary;
        QTest::newRow("per message absent")
            << Row::costPerMessage << columnWith(Plan::api, [](C& c) { c.costPerMessage.reset(); }) << ""
            << QColor(Palette::textTertiary);

        // The multiple is rounded to a whole number, and the rows show halves going to the even
        // neighbour: 2.5 gives 2 and 3.5 gives 4, while 12.7 gives 13. The pay-per-use plan shows
        // a dash in place of any value.
        auto value = [](std::optional<double> v) { return [v](C& c) { c.value = v; }; };
        QTest::newRow("value 2.5") << Row::value << columnWith(Plan::pro, value(2.5)) << "2× its price" << primary;
        QTest::newRow("value 3.5") << Row::value << columnWith(Plan::pro, value(3.5)) << "4× its price" << primary;
        QTest::newRow("value 12.7") << Row::value << columnWith(Plan::max5, value(12.7)) << "13× its price" << primary;
        QTest::newRow("value absent") << Row::value << columnWith(Plan::max5, value(std::nullopt)) << ""
                                      << QColor(Palette::textTertiary);
        QTest::newRow("value api") << Row::value << columnWith(Plan::api, value(5)) << "—"
                                   << QColor(Palette::textTertiary);
    }
    void cellsFollowTheirRules() {
        QFETCH(Row, row);
        QFETCH(PlanComparison::Column, column);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        const Cell shown = cell(row, column);
        if (text.isEmpty()) {
            // Fails when any text is present, printing that text so the unexpected output shows in
            // the log.
            QVERIFY2(!shown.text, qPrintable(shown.text.value_or(QString())));
        } else {
            // Substituting "UNKNOWN" turns a missing text into a readable mismatch in place of a
            // comparison against an empty string.
            QCOMPARE(shown.text.value_or(QStringLiteral("UNKNOWN")), text);
            QCOMPARE(shown.colour, colour);
        }
    }

    // The first argument is the column's plan and the second the plan being compared. A match
    // gives "Your plan" in mint. Pay-per-use is labelled even when it is not the compared plan,
    // and any other subscription gets a single space.
    void captionsMarkTheComparedPlanAndPayPerUse() {
        QCOMPARE(caption(Plan::max5, Plan::max5), (Caption{QStringLiteral("Your plan"), Palette::accentMint}));
        QCOMPARE(caption(Plan::api, Plan::max5), (Caption{QStringLiteral("Pay per use"), Palette::textTertiary}));
        QCOMPARE(caption(Plan::pro, Plan::max5), (Caption{QStringLiteral(" "), Palette::textTertiary}));
        QCOMPARE(caption(Plan::max20, Plan::pro), (Caption{QStringLiteral(" "), Palette::textTertiary}));
    }

    // openingPlan starts the screen on the stored plan, except that a stored pay-per-use plan
    // opens on Pro. planNote appears only when the viewed subscription differs from the stored
    // one, and a stored pay-per-use plan never produces a note.
    void theNoteShowsOnlyWhenLookingAtAnotherSubscription_data() {
        QTest::addColumn<Plan>("stored");
        QTest::addColumn<Plan>("opening");
        QTest::addColumn<Plan>("current");
        QTest::addColumn<QString>("note");  // empty: none
        QTest::newRow("same") << Plan::max5 << Plan::max5 << Plan::max5 << "";
        QTest::newRow("other") << Plan::max5 << Plan::max5 << Plan::pro << "Looking at Pro; Settings says Max 5×.";
        QTest::newRow("max20") << Plan::max20 << Plan::max20 << Plan::max5
                               << "Looking at Max 5×; Settings says Max 20×.";
        QTest::newRow("api stored") << Plan::api << Plan::pro << Plan::max20 << "";
        QTest::newRow("pro stored") << Plan::pro << Plan::pro << Plan::pro << "";
    }
    void theNoteShowsOnlyWhenLookingAtAnotherSubscription() {
        QFETCH(Plan, stored);
        QFETCH(Plan, opening);
        QFETCH(Plan, current);
        QFETCH(QString, note);
        QCOMPARE(openingPlan(stored), opening);
        QCOMPARE(planNote(current, stored).value_or(QString()), note);
    }

    // The list always starts with "no change", shown as "Same plan", followed by the two other
    // subscriptions in the fixed order Pro, Max 5×, Max 20×. Pay-per-use is never offered.
    void beforeThatOffersSamePlanAndTheOtherSubscriptions() {
        using Options = std::vector<std::optional<Plan>>;
        QCOMPARE(previousOptions(Plan::pro), (Options{std::nullopt, Plan::max5, Plan::max20}));
        QCOMPARE(previousOptions(Plan::max5), (Options{std::nullopt, Plan::pro, Plan::max20}));
        QCOMPARE(previousOptions(Plan::max20), (Options{std::nullopt, Plan::pro, Plan::max5}));
        QCOMPARE(previousTitle(std::nullopt), QStringLiteral("Same plan"));
        QCOMPARE(previousTitle(Plan::max20), QStringLiteral("Max 20×"));
    }

    // Across these rows, showsChangeDate is true exactly when the history names a previous plan.
    // When no moment is known, the chosen plan is stamped with now. An existing moment is kept to
    // the microsecond, and choosing no previous plan yields no history, which removes any stored
    // one.
    void choosingAPreviousPlanWritesTheHistory_data() {
        QTest::addColumn<Plan>("current");
        QTest::addColumn<std::optional<Plan>>("chosen");
        QTest::addColumn<std::optional<PlanHistory>>("matching");
        QTest::addColumn<std::optional<PlanHistory>>("stored");
        QTest::addColumn<bool>("date");  // whether the date shows before the choice
        // This instant must equal the one in choosingAPreviousPlanWritesTheHistory, because the
        // expected histories embed now.micros.
        const Instant now{1'785'000'000'000'000};
        const PlanHistory earlier{Plan::pro, Plan::max5, 1'780'000'000'000'001};
        QTest::newRow("no history: now") << Plan::pro << std::optional(Plan::max20) << std::optional<PlanHistory>()
                                         << std::optional(PlanHistory{Plan::pro, Plan::max20, now.micros}) << false;
        QTest::newRow("keeps the moment")
            << Plan::pro << std::optional(Plan::max20) << std::optional(earlier)
            << std::optional(PlanHistory{Plan::pro, Plan::max20, earlier.changedMicros}) << true;
        QTest::newRow("history without a moment")
            << Plan::pro << std::optional(Plan::max5)
            << std::optional(PlanHistory{Plan::pro, Plan::max20, std::nullopt})
            << std::optional(PlanHistory{Plan::pro, Plan::max5, now.micros}) << true;
        QTest::newRow("history without a previous plan")
            << Plan::max5 << std::optional(Plan::pro)
            << std::optional(PlanHistory{Plan::max5, std::nullopt, earlier.changedMicros})
            << std::optional(PlanHistory{Plan::max5, Plan::pro, earlier.changedMicros}) << false;
        QTest::newRow("same plan removes it")
            << Plan::pro << std::optional<Plan>() << std::optional(earlier) << std::optional<PlanHistory>() << true;
        QTest::newRow("same plan, nothing stored")
            << Plan::max5 << std::optional<Plan>() << std::optional<PlanHistory>() << std::optional<PlanHistory>()
            << false;
    }
    void choosingAPreviousPlanWritesTheHistory() {
        QFETCH(Plan, current);
        QFETCH(std::optional<Plan>, chosen);
        QFETCH(std::optional<PlanHistory>, matching);
        QFETCH(std::optional<PlanHistory>, stored);
        QFETCH(bool, date);
        const Instant now{1'785'000'000'000'000};
        // previousShown must echo the history's previous plan, or nothing when there is no
        // history.
        QCOMPARE(showsChangeDate(matching), date);
        QCOMPARE(previousShown(matching), matching ? matching->previous : std::nullopt);
        const std::optional<PlanHistory> written = choosePrevious(current, chosen, matching, now);
        QCOMPARE(written, stored);
        // Any history that gets written has a previous plan, so its change date must be shown.
        if (written) QVERIFY(showsChangeDate(written));
    }

    // chooseChangeDate keeps the plans and the time of day of the stored moment, places it on the
    // picked date in local time, and clamps it to now.
    void aChosenDateKeepsTheTimeOfDayAndNeverPassesNow() {
        const QDate today(2026, 8, 1);
        const Instant now{localMicros(today, QTime(9, 30))};
        // 18:45:10.123456 local on 20 May; moved to 3 March it keeps the time, microseconds included, across the
        // change from summer to winter time.
        const int64_t may = localMicros(QDate(2026, 5, 20), QTime(18, 45, 10, 123)) + 456;
        const PlanHistory history{Plan::max5, Plan::pro, may};
        QCOMPARE(chooseChangeDate(history, QDate(2026, 3, 3), now).changedMicros,
                 localMicros(QDate(2026, 3, 3), QTime(18, 45, 10, 123)) + 456);
        // Today at 18:45 would lie ahead: the change is now.
        QCOMPARE(chooseChangeDate(history, today, now).changedMicros, now.micros);
        // Without a moment the field starts at now, and a day picked keeps now's time of day.
        const PlanHistory unknownMoment{Plan::max5, Plan::pro, std::nullopt};
        QCOMPARE(changeMoment(unknownMoment, now).micros, now.micros);
        // Worked example: with now at 1 August 09:30, picking 1 July keeps 09:30. Both dates fall
        // in summer time, so the result is exactly 31 × kDay earlier.
        QCOMPARE(chooseChangeDate(unknownMoment, QDate(2026, 7, 1), now).changedMicros, now.micros - 31 * kDay);
        // The plans stay as they were.
        const PlanHistory moved = chooseChangeDate(history, QDate(2026, 3, 3), now);
        QCOMPARE(moved.current, Plan::max5);
        QCOMPARE(moved.previous, std::optional(Plan::pro));
        // A moment before 1970 keeps its time of day too.
        const int64_t old = localMicros(QDate(1969, 12, 31), QTime(23, 0, 0, 1)) + 999;
        // 30 December is one day before 31 December and both are in winter time, so the expected
        // value is exactly kDay less. This exercises negative microsecond values.
        QCOMPARE(chooseChangeDate(PlanHistory{Plan::pro, Plan::max5, old}, QDate(1969, 12, 30), now).changedMicros,
                 old - kDay);
    }

    // The verdict kinds map to fixed palette colours. The confidence tint is amber only for the
    // exact string "low": a different case or a trailing space falls back to green.
    void verdictAndConfidenceColours() {
        using Kind = PlanComparison::Verdict::Kind;
        QCOMPARE(verdictColour(Kind::upgrade), QColor(Palette::accentAmber));
        QCOMPARE(verdictColour(Kind::downgrade), QColor(Palette::accentMint));
        QCOMPARE(verdictColour(Kind::stay), QColor(Palette::accentGreen));
        QCOMPARE(verdictColour(Kind::api), QColor(Palette::accentMint));
        QCOMPARE(verdictColour(Kind::unknown), QColor(Palette::textSecondary));
        QCOMPARE(confidenceText("low"), QStringLiteral("Confidence: low"));
        QCOMPARE(confidenceTint("low"), QColor(Palette::accentAmber));
        QCOMPARE(confidenceTint("medium"), QColor(Palette::accentGreen));
        QCOMPARE(confidenceTint("Low"), QColor(Palette::accentGreen));
        QCOMPARE(confidenceTint("low "), QColor(Palette::accentGreen));
    }

    // Each of the nine keys differs from the first in one input: the plan, the number, the
    // presence of a history, or the history's current plan, previous plan or moment. The history
    // variants include a missing previous plan or moment.
    void theKeyChangesWithEveryInput() {
        const PlanHistory history{Plan::pro, Plan::max5, 1'780'000'000'000'000};
        const std::vector<QString> keys = {
            comparisonKey(Plan::pro, 3, std::nullopt),
            comparisonKey(Plan::max5, 3, std::nullopt),
            comparisonKey(Plan::pro, 4, std::nullopt),
            comparisonKey(Plan::pro, 3, history),
            comparisonKey(Plan::pro, 3, PlanHistory{Plan::pro, Plan::max20, history.changedMicros}),
            comparisonKey(Plan::pro, 3, PlanHistory{Plan::pro, Plan::max5, *history.changedMicros + 1}),
            comparisonKey(Plan::pro, 3, PlanHistory{Plan::pro, Plan::max5, std::nullopt}),
            comparisonKey(Plan::pro, 3, PlanHistory{Plan::pro, std::nullopt, history.changedMicros}),
            comparisonKey(Plan::pro, 3, PlanHistory{Plan::max20, Plan::max5, history.changedMicros}),
        };
        // Compares all 36 distinct pairs and prints the first key of a colliding pair.
        for (size_t i = 0; i < keys.size(); ++i)
            for (size_t j = i + 1; j < keys.size(); ++j) QVERIFY2(keys[i] != keys[j], qPrintable(keys[i]));
        // Equal inputs built from a copy must give the same key, so the key depends only on the
        // values passed in.
        QCOMPARE(comparisonKey(Plan::pro, 3, history), comparisonKey(Plan::pro, 3, PlanHistory(history)));
    }
};

PLOVIK_APP_TEST(ComparePlansTest);

}  // namespace plovik

#include "ComparePlansTest.moc"

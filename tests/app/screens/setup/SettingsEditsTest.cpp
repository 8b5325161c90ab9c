/*
 * Tests SettingsEdits' helpers, which turn money, price-table and finding-threshold values into
 * row text and back, along with the MoneySettings and FindingThresholds cards that use them
 * through an InsightsModel and Navigator. Most slots are table-driven: each Case row goes to one
 * helper and the result is compared, with LocaleScope changing the default QLocale for text that
 * depends on locale. The card slots build models through ScreenModels or FixtureHome and store
 * settings before building the card, so the card reads them. They then click the card's buttons
 * and check what reaches the model and when it changes.
 */
#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/setup/FindingThresholds.h"
#include "app/screens/setup/MoneySettings.h"
#include "app/screens/setup/SettingsEdits.h"
#include "app/widgets/GlassPillButton.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

namespace {

using test::findingsfixture::ScreenModels;

// The user's locale for one scope.
class LocaleScope {
public:
    // Keeps the current default locale so the destructor can put it back. A failing QCOMPARE
    // returns early from the slot, and the restore still runs, so later slots start from the
    // locale they expect.
    explicit LocaleScope(const char* name) : m_old(QLocale()) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
    }
    ~LocaleScope() { QLocale::setDefault(m_old); }
    // Copying is deleted so that exactly one object restores each saved locale.
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale m_old;
};

}  // namespace

class SettingsEditsTest : public QObject {
    Q_OBJECT

private slots:
    // Covers both Basis kinds: average(60) reads as your average month plus the
    // not-enough-readings note, and limits(40, 1) reads as measured from 1 limit reading. The
    // 1234.5 dollars are rounded to a whole $1,235. Without a PlanMoney only the plan name and
    // price are shown, and for the api plan only its label.
    void moneyStatusNamesThePlanAndHowItsMonthWasMeasured() {
        PlanMoney average;
        average.plan = Plan::max5;
        average.monthlyAPIUSD = 1234.5;
        average.basis = PlanMoney::Basis::average(60);
        // limits copies monthlyAPIUSD from average, so the two texts differ only in plan and
        // basis.
        PlanMoney limits = average;
        limits.plan = Plan::pro;
        limits.basis = PlanMoney::Basis::limits(40, 1);
        QCOMPARE(SettingsEdits::moneyStatus(Plan::api, std::nullopt), QStringLiteral("API equivalent"));
        QCOMPARE(SettingsEdits::moneyStatus(Plan::max5, std::nullopt), QStringLiteral("Max 5\u00d7 ($100)"));
        QCOMPARE(SettingsEdits::moneyStatus(Plan::max5, average),
                 QStringLiteral("Max 5\u00d7 ($100) \u00b7 a month \u2248 $1,235 API-equivalent, your average month "
                                "(not enough limit readings yet)"));
        QCOMPARE(SettingsEdits::moneyStatus(Plan::pro, limits),
                 QStringLiteral("Pro ($20) \u00b7 a month \u2248 $1,235 API-equivalent, measured from 1 limit "
                                "reading"));
    }

    void pricesShowInTheLocaleWithUpToThreeDecimals() {
        struct Case {
            const char* locale;
            double value;
            const char* text;
        };
        // Cases cover rounding to three decimals (0.0125 becomes 0.013), amounts that round to
        // zero, negatives, group separators and the German decimal comma. A tiny negative such as
        // -0.0001 must print as 0 with no sign.
        const std::vector<Case> cases{
            {"en_US", 4, "4"},       {"en_US", 0.2, "0.2"},        {"en_US", 0.0125, "0.013"},
            {"en_US", 0.00049, "0"}, {"en_US", -0.0001, "0"},  // never "-0"
            {"en_US", -2.5, "-2.5"}, {"en_US", 1234.5, "1,234.5"}, {"en_US", 1000, "1,000"},
            {"de_DE", 1.5, "1,5"},   {"de_DE", 1234.5, "1.234,5"}, {"de_DE", 20, "20"},
        };
        for (const Case& c : cases) {
            // Declared inside the loop, so each case sets its own locale and the previous one is
            // put back before the next case runs.
            const LocaleScope locale(c.locale);
            QCOMPARE(SettingsEdits::priceText(c.value), QString::fromUtf8(c.text));
        }
    }

    // Only finite numbers come back: an infinity or NaN in the saved table would fail to load at the next start and
    // every edit would be lost to the built-in table.
    void typedPricesAreReadInTheLocaleAndOnlyWhenFinite() {
        struct Case {
            const char* locale;
            const char* text;
            std::optional<double> value;
        };
        // Surrounding spaces are accepted, but trailing text such as 4x is refused. 1e999 is
        // beyond double range and is refused like inf and nan. Group and decimal separators follow
        // the locale, so 1.234,5 reads as 1234.5 in de_DE.
        const std::vector<Case> cases{
            {"en_US", "5", 5},
            {"en_US", " 4.5 ", 4.5},
            {"en_US", "0", 0},
            {"en_US", "-3", -3},
            {"en_US", "0.0125", 0.0125},
            {"en_US", "1,234.5", 1234.5},
            {"en_US", "", std::nullopt},
            {"en_US", "abc", std::nullopt},
            {"en_US", "4x", std::nullopt},
            {"en_US", "inf", std::nullopt},
            {"en_US", "-inf", std::nullopt},
            {"en_US", "nan", std::nullopt},
            {"en_US", "1e999", std::nullopt},
            {"de_DE", "1,5", 1.5},
            {"de_DE", "1.234,5", 1234.5},
        };
        for (const Case& c : cases) {
            const LocaleScope locale(c.locale);
            // Compares the optionals directly: an empty result must match nullopt and a number
            // must match exactly. The failure message names the typed text and the locale.
            QVERIFY2(
                SettingsEdits::parsePrice(QString::fromUtf8(c.text)) == c.value,
                qPrintable(QStringLiteral("%1 in %2").arg(QString::fromUtf8(c.text), QString::fromUtf8(c.locale))));
        }
    }

    // Checked means the built-in table in every field; an edit back to the built-in number is checked again.
    void tableEditsAndTheCheckedState() {
        // standard is const, so each helper below hands back a new table and standard stays the
        // reference for every comparison.
        const PriceTable standard = PriceTable::standard();
        QVERIFY(SettingsEdits::pricesChecked(standard));
        QCOMPARE(SettingsEdits::pricesStatus(true),
                 QStringLiteral("Checked: these prices match Claude Code's own cost records (as of ") +
                     QString::fromStdString(standard.asOf) + QStringLiteral(")."));
        QCOMPARE(SettingsEdits::pricesStatus(false),
                 QStringLiteral("Edited: these prices aren't checked against Claude Code's own cost records."));

        // Setting entry 0's input rate to 5 changes only that field: entry 1 is untouched and the
        // table is no longer checked. Setting it back to 4 checks it again, which shows 4 is entry
        // 0's built-in input rate.
        const PriceTable edited = SettingsEdits::withRate(standard, 0, &PriceTable::Rate::input, 5);
        QCOMPARE(edited.entries[0].rate.input, 5.0);
        QCOMPARE(edited.entries[1], standard.entries[1]);
        QVERIFY(!SettingsEdits::pricesChecked(edited));
        QVERIFY(SettingsEdits::pricesChecked(SettingsEdits::withRate(edited, 0, &PriceTable::Rate::input, 4)));
        // An index equal to entries.size() is out of range, and the table comes back unchanged.
        QCOMPARE(SettingsEdits::withRate(standard, standard.entries.size(), &PriceTable::Rate::input, 5), standard);

        // Web search is shown as 10 but stored in webSearchUSD; writing 20 stores 0.02, so the row
        // works in units of a thousandth of a dollar. A round trip back to 10 restores the checked
        // state.
        QCOMPARE(SettingsEdits::tableNumberShown(standard, TableNumber::webSearch), 10.0);
        QCOMPARE(SettingsEdits::tableNumberShown(standard, TableNumber::fastMultiplier), standard.fastMultiplier);
        QCOMPARE(SettingsEdits::withTableNumber(standard, TableNumber::webSearch, 20).webSearchUSD, 0.02);
        QVERIFY(SettingsEdits::pricesChecked(SettingsEdits::withTableNumber(
            SettingsEdits::withTableNumber(standard, TableNumber::webSearch, 20), TableNumber::webSearch, 10)));
        // Zero is stored as given for the geo multiplier, not refused.
        QCOMPARE(SettingsEdits::withTableNumber(standard, TableNumber::usGeoMultiplier, 0).usGeoMultiplier, 0.0);

        // Checked also compares the source: with every number built in, a different source string
        // alone leaves the table unchecked.
        PriceTable otherSource = standard;
        otherSource.source = "typed in by hand";
        QVERIFY(!SettingsEdits::pricesChecked(otherSource));
    }

    // Clicking compare plans closes the settings sheet, but the plans view opens only after
    // kComparePlansDelayMs on the fixture clock. The card is destroyed before that delay passes,
    // so the delayed step cannot rely on the card. One millisecond short of the delay the plans
    // stay closed; the final millisecond opens them.
    void comparePlansOpensOnceTheSettingsSheetHasGone() {
        ScreenModels screen;
        screen.navigator->setShowSettings(true);
        auto card = std::make_unique<MoneySettings>(*screen.insights, *screen.navigator, screen.home.clock());
        card->comparePlansButton()->click();
        card.reset();  // the sheet, and the card, are gone before the comparison opens
        QVERIFY(!screen.navigator->showSettings());
        screen.home.clock().advance(std::chrono::milliseconds(MoneySettings::kComparePlansDelayMs - 1));
        QVERIFY(!screen.navigator->showPlans());
        screen.home.clock().advance(std::chrono::milliseconds(1));
        QVERIFY(screen.navigator->showPlans());
    }

    void stepsStayOnTheStepsAndWithinTheRange() {
        struct Case {
            const char* name;
            Threshold threshold;
            double value;
            int direction;
            std::optional<double> next;
        };
        // Each case gives a start value and a direction; the result is the next step for that
        // threshold, or nullopt at either end. Values off the steps move to the nearest step in
        // the chosen direction: 0.07 goes up to 0.1 and down to 0.05. A value below the range
        // steps up to the first step, and one above it steps down to the top. 0.1 + 0.05 in
        // doubles gives 0.15000000000000002, which counts as the 0.15 step, so up goes to 0.2.
        const std::vector<Case> cases{
            {"share up", Threshold::heavierStart, 0.1, 1, 0.15},
            {"share down", Threshold::heavierStart, 0.2, -1, 0.15},
            {"drifted share", Threshold::heavierStart, 0.15000000000000002, 1, 0.2},
            {"share top", Threshold::heavierStart, 0.5, 1, std::nullopt},
            {"share bottom", Threshold::toolOutput, 0.3, -1, std::nullopt},
            {"trend top", Threshold::trend, 0.3, 1, std::nullopt},
            {"trend bottom", Threshold::trend, 0.05, -1, std::nullopt},
            {"off the steps, up", Threshold::trend, 0.07, 1, 0.1},
            {"off the steps, down", Threshold::trend, 0.07, -1, 0.05},
            {"below the range", Threshold::trend, 0.01, 1, 0.05},
            {"replies up", Threshold::redLineOverrun, 10, 1, 15},
            {"replies top", Threshold::redLineOverrun, 50, 1, std::nullopt},
            {"replies bottom", Threshold::redLineOverrun, 5, -1, std::nullopt},
            {"runaway top", Threshold::runaway, 1000, 1, std::nullopt},
            {"runaway bottom", Threshold::runaway, 100, -1, std::nullopt},
            {"above the range, down", Threshold::runaway, 2000, -1, 1000},
            {"above the range, up", Threshold::runaway, 2000, 1, std::nullopt},
        };
        for (const Case& c : cases)
            QVERIFY2(SettingsEdits::stepped(c.threshold, c.value, c.direction) == c.next, c.name);
    }

    // Steps land exactly on the values the findings compare against, however many are taken.
    void repeatedStepsDoNotDrift() {
        // Five up-steps from the bottom of the trend range reach its top at 0.3. Five down-steps
        // bring it back to 0.05, with nothing left over from repeated addition.
        double value = 0.05;
        for (int i = 0; i < 5; ++i) value = *SettingsEdits::stepped(Threshold::trend, value, 1);
        QCOMPARE(value, 0.3);
        for (int i = 0; i < 5; ++i) value = *SettingsEdits::stepped(Threshold::trend, value, -1);
        QCOMPARE(value, 0.05);
    }

    void valueTexts() {
        // Fields left unset keep their defaults, so redLineOverrun shows its default of 10
        // replies. Shares print as whole percentages: 0.125 rounds to 13% and the drifted
        // 0.15000000000000002 to 15%.
        FindingSettings settings;
        settings.runawayReplies = 1000;
        settings.heavyStartRise = 0.15000000000000002;
        settings.noisyShare = 0.125;
        settings.trendChange = 0.07;
        QCOMPARE(SettingsEdits::thresholdText(settings, Threshold::redLineOverrun), QStringLiteral("10 replies"));
        QCOMPARE(SettingsEdits::thresholdText(settings, Threshold::runaway), QStringLiteral("1000 replies"));
        QCOMPARE(SettingsEdits::thresholdText(settings, Threshold::heavierStart), QStringLiteral("15%"));
        QCOMPARE(SettingsEdits::thresholdText(settings, Threshold::toolOutput), QStringLiteral("13%"));
        QCOMPARE(SettingsEdits::thresholdText(settings, Threshold::trend), QStringLiteral("7%"));
        QCOMPARE(SettingsEdits::percentText(0.05), QStringLiteral("5%"));
    }

    void resetFollowsEveryFieldShownOrNot() {
        // Reset is enabled as soon as any field differs from a default FindingSettings. This
        // includes noisyMinReplies, which has no row. A trend changed through withThreshold also
        // enables it.
        QVERIFY(!SettingsEdits::resetEnabled(FindingSettings{}));
        FindingSettings hidden;
        hidden.noisyMinReplies = 30;
        QVERIFY(SettingsEdits::resetEnabled(hidden));
        QVERIFY(SettingsEdits::resetEnabled(SettingsEdits::withThreshold({}, Threshold::trend, 0.15)));
    }

    // Thresholds stored by hand or by another version are read within the ranges the rows offer: what a row shows
    // is what the findings count with, and a row's stepper works from there.
    void storedThresholdsAreReadWithinTheRowsRanges() {
        struct Case {
            const char* stored;
            Threshold threshold;
            QString shown;
            double held;
        };
        // Stored values beyond a row's range are pulled to the nearest end of that range, both in
        // the row text and in the model's findingSettings. This includes the int64 extremes and
        // the tiny positive 5e-324. In-range values such as 450 or 0.07 are kept even when they
        // fall between steps.
        const Case cases[] = {
            {"{\"repliesAfterRedLine\":9223372036854775807}", Threshold::redLineOverrun, QStringLiteral("50 replies"),
             50},
            {"{\"repliesAfterRedLine\":-9223372036854775808}", Threshold::redLineOverrun, QStringLiteral("5 replies"),
             5},
            {"{\"runawayReplies\":2000}", Threshold::runaway, QStringLiteral("1000 replies"), 1000},
            {"{\"runawayReplies\":450}", Threshold::runaway, QStringLiteral("450 replies"), 450},
            {"{\"heavyStartRise\":1e308}", Threshold::heavierStart, QStringLiteral("50%"), 0.5},
            {"{\"noisyShare\":-1e308}", Threshold::toolOutput, QStringLiteral("30%"), 0.3},
            {"{\"trendChange\":5e-324}", Threshold::trend, QStringLiteral("5%"), 0.05},
            {"{\"trendChange\":0.07}", Threshold::trend, QStringLiteral("7%"), 0.07},
        };
        for (const Case& c : cases) {
            // A fresh empty home for each case, so the stored JSON is the only setting the new
            // InsightsModel reads.
            test::FixtureHome home(test::FixtureHome::Contents::empty);
            home.context().preferences().set(PreferenceKeys::findingSettings,
                                             PreferenceValue::data(QByteArray(c.stored)));
            InsightsModel insights(home.context());
            FindingThresholds card(insights);
            QCOMPARE(card.row(c.threshold)->valueText(), c.shown);
            QCOMPARE(SettingsEdits::thresholdValue(insights.findingSettings(), c.threshold), c.held);
        }
        // Fields without a row are read as stored.
        test::FixtureHome home(test::FixtureHome::Contents::empty);
        // noisyMinReplies has no row, so even the largest int64 comes back as stored.
        home.context().preferences().set(
            PreferenceKeys::findingSettings,
            PreferenceValue::data(QByteArray("{\"noisyMinReplies\":9223372036854775807}")));
        InsightsModel insights(home.context());
        QCOMPARE(insights.findingSettings().noisyMinReplies, int64_t{9223372036854775807});
    }

    void theCardEditsTheModelAndLeavesOutOfRangeValuesAlone() {
        ScreenModels screen;
        FindingSettings stored;
        stored.runawayReplies = 2000;
        stored.trendChange = 0.07;
        screen.insights->setFindingSettings(stored);
        // The settings are given to the model before the card exists. The runaway value of 2000 is
        // above the row's range, yet the card shows it as is, disables the up button and writes no
        // changed value back to the model.
        FindingThresholds card(*screen.insights);
        QCOMPARE(card.row(Threshold::runaway)->valueText(), QStringLiteral("2000 replies"));
        QCOMPARE(card.row(Threshold::trend)->valueText(), QStringLiteral("7%"));
        QVERIFY(!card.row(Threshold::runaway)->upButton()->isEnabled());
        QCOMPARE(screen.insights->findingSettings(), stored);  // shown, never rewritten

        // One click down on heavierStart writes the model exactly once, landing on the 0.15 step,
        // and the row text follows.
        QSignalSpy changed(screen.insights.get(), &InsightsModel::findingSettingsChanged);
        card.row(Threshold::heavierStart)->downButton()->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(screen.insights->findingSettings().heavyStartRise, 0.15);
        QCOMPARE(card.row(Threshold::heavierStart)->valueText(), QStringLiteral("15%"));
        QVERIFY(card.resetButton()->isEnabled());
        // Reset writes a default FindingSettings, which also drops the out-of-range 2000. Runaway
        // then shows its default of 300 replies, and reset disables itself.
        card.resetButton()->click();
        QCOMPARE(screen.insights->findingSettings(), FindingSettings{});
        QVERIFY(!card.resetButton()->isEnabled());
        QCOMPARE(card.row(Threshold::runaway)->valueText(), QStringLiteral("300 replies"));
    }
};

PLOVIK_APP_TEST(SettingsEditsTest);

}  // namespace plovik

#include "SettingsEditsTest.moc"

#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/screens/setup/FindingThresholds.h"
#include "app/screens/setup/MoneySettings.h"
#include "app/screens/setup/SettingsEdits.h"
#include "app/widgets/GlassPillButton.h"
#include "tests/app/screens/findings/FindingsFixture.h"
#include "tests/app/support/AppTest.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>
#include <vector>

namespace plovik {

namespace {

using test::findingsfixture::ScreenModels;

}  // namespace

class SettingsEditsTest : public QObject {
    Q_OBJECT

private slots:
    void moneyStatusNamesThePlanAndHowItsMonthWasMeasured() {
        PlanMoney average;
        average.plan = Plan::max5;
        average.monthlyAPIUSD = 1234.5;
        average.basis = PlanMoney::Basis::average(60);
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
                                "readings"));
    }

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
        double value = 0.05;
        for (int i = 0; i < 5; ++i) value = *SettingsEdits::stepped(Threshold::trend, value, 1);
        QCOMPARE(value, 0.3);
        for (int i = 0; i < 5; ++i) value = *SettingsEdits::stepped(Threshold::trend, value, -1);
        QCOMPARE(value, 0.05);
    }

    void valueTexts() {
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
        QVERIFY(!SettingsEdits::resetEnabled(FindingSettings{}));
        FindingSettings hidden;
        hidden.noisyMinReplies = 30;
        QVERIFY(SettingsEdits::resetEnabled(hidden));
        QVERIFY(SettingsEdits::resetEnabled(SettingsEdits::withThreshold({}, Threshold::trend, 0.15)));
    }

    void theCardEditsTheModelAndLeavesOutOfRangeValuesAlone() {
        ScreenModels screen;
        FindingSettings stored;
        stored.runawayReplies = 2000;
        stored.trendChange = 0.07;
        screen.insights->setFindingSettings(stored);
        FindingThresholds card(*screen.insights);
        QCOMPARE(card.row(Threshold::runaway)->valueText(), QStringLiteral("2000 replies"));
        QCOMPARE(card.row(Threshold::trend)->valueText(), QStringLiteral("7%"));
        QVERIFY(!card.row(Threshold::runaway)->upButton()->isEnabled());
        QCOMPARE(screen.insights->findingSettings(), stored);  // shown, never rewritten

        QSignalSpy changed(screen.insights.get(), &InsightsModel::findingSettingsChanged);
        card.row(Threshold::heavierStart)->downButton()->click();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(screen.insights->findingSettings().heavyStartRise, 0.15);
        QCOMPARE(card.row(Threshold::heavierStart)->valueText(), QStringLiteral("15%"));
        QVERIFY(card.resetButton()->isEnabled());
        card.resetButton()->click();
        QCOMPARE(screen.insights->findingSettings(), FindingSettings{});
        QVERIFY(!card.resetButton()->isEnabled());
        QCOMPARE(card.row(Threshold::runaway)->valueText(), QStringLiteral("300 replies"));
    }
};

PLOVIK_APP_TEST(SettingsEditsTest);

}  // namespace plovik

#include "SettingsEditsTest.moc"

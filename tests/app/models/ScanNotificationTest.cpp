/*
 * Checks the text ScanNotification builds from a week's PeriodSummary and a Money value, and when
 * it posts that text. The data-driven theBody feeds a plan, an optional rate and three habit
 * counts through week(), then compares the whole body string. postedOnlyWithNumbers calls post on
 * a TestNotifier and reads back what it recorded.
 */
#include "app/models/ScanNotification.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/TestPlatform.h"

#include <QTest>

#include <optional>

namespace plovik {
namespace {

// $3.20 of API-equivalent use, spread over the five kinds of dollars.
PeriodSummary week(int64_t mainReplies, int64_t redLineReplies, int64_t bigComebacks) {
    PeriodSummary summary;
    // The five amounts add up to 1.25 + 0.5 + 0.25 + 1.0 + 0.2 = 3.20, the $3.20 every expected
    // body starts from.
    summary.usd = {1.25, 0.5, 0.25, 1.0, 0.2};
    // There are four more replies than main ones, so the expected percentages show which count is
    // the divisor: 1 over the red line out of 8 main replies gives 13% (12.5% rounded), where 1
    // out of 12 would give 8%.
    summary.replies = mainReplies + 4;
    summary.mainReplies = mainReplies;
    summary.habits.redLineReplies = redLineReplies;
    summary.habits.bigComebacks = {bigComebacks, bigComebacks * 120'000, 0.4};
    return summary;
}

}  // namespace

class ScanNotificationTest : public QObject {
    Q_OBJECT

private slots:
    void theBody_data() {
        QTest::addColumn<int>("plan");
        QTest::addColumn<double>("rate");  // 0 for none
        QTest::addColumn<qint64>("mainReplies");
        QTest::addColumn<qint64>("redLine");
        QTest::addColumn<qint64>("bigComebacks");
        QTest::addColumn<QString>("body");
        const int api = int(Plan::api), pro = int(Plan::pro), max5 = int(Plan::max5), max20 = int(Plan::max20);
        QTest::newRow("money alone, API") << api << 0.0 << 0LL << 0LL << 0LL << QStringLiteral("$3.20 API-equivalent");
        // Without a rate, a plan other than API shows a dash and the plan's name instead of a
        // dollar figure.
        QTest::newRow("money alone, a plan without plan money")
            << pro << 0.0 << 0LL << 0LL << 0LL << QStringLiteral("— on Pro");
        // A rate of 0.5 halves $3.20 to $1.60. One of 8 main replies is 12.5%, shown as 13%, and
        // the next row's 1 of 40 is 2.5%, shown as 3%.
        QTest::newRow("a plan's dollars; half a percent away from zero")
            << max5 << 0.5 << 8LL << 1LL << 0LL
            << QStringLiteral("$1.60 (1.6%) on Max 5× · 13% of replies over the red line");
        QTest::newRow("another half") << api << 0.0 << 40LL << 1LL << 0LL
                                      << QStringLiteral("$3.20 API-equivalent · 3% of replies over the red line");
        QTest::newRow("two thirds") << api << 0.0 << 3LL << 2LL << 0LL
                                    << QStringLiteral("$3.20 API-equivalent · 67% of replies over the red line");
        // With no main replies the red-line share is left out rather than shown as 0%, and a count
        // of one reads in the singular.
        QTest::newRow("one big comeback without main replies")
            << max20 << 0.0 << 0LL << 0LL << 1LL << QStringLiteral("— on Max 20× · 1 big comeback");
        QTest::newRow("all three, none over the red line, no grouping")
            << api << 0.0 << 3LL << 0LL << 1234LL
            << QStringLiteral("$3.20 API-equivalent · 0% of replies over the red line · 1234 big comebacks");
    }

    void theBody() {
        QFETCH(int, plan);
        QFETCH(double, rate);
        QFETCH(qint64, mainReplies);
        QFETCH(qint64, redLine);
        QFETCH(qint64, bigComebacks);
        QFETCH(QString, body);
        // A table rate of 0 becomes no rate at all, so these rows cannot express a rate of exactly
        // zero.
        const Money money{Plan(plan), rate == 0 ? std::nullopt : std::optional<double>(rate)};
        QCOMPARE(ScanNotification::body(week(mainReplies, redLine, bigComebacks), money), body);
    }

    void postedOnlyWithNumbers() {
        test::TestNotifier notifier;
        // A missing summary posts nothing.
        ScanNotification::post(std::nullopt, Money{}, notifier);
        QVERIFY(notifier.posted.empty());

        ScanNotification::post(week(8, 1, 2), Money{}, notifier);
        // An all-zero week is still posted; its body holds only the money part, as the checks on
        // the second notification show.
        ScanNotification::post(week(0, 0, 0), Money{}, notifier);
        QCOMPARE(notifier.posted.size(), size_t{2});
        QCOMPARE(notifier.posted[0],
                 (Notification{QStringLiteral("plovik-scheduled"), QStringLiteral("Plovik: your last 7 days"),
                               QStringLiteral("$3.20 API-equivalent · 13% of replies over the red line · "
                                              "2 big comebacks")}));
        QCOMPARE(notifier.posted[1].identifier, QStringLiteral("plovik-scheduled"));
        QCOMPARE(notifier.posted[1].body, QStringLiteral("$3.20 API-equivalent"));
    }
};

PLOVIK_APP_TEST(ScanNotificationTest);

}  // namespace plovik

#include "ScanNotificationTest.moc"

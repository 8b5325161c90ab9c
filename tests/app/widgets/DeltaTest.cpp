#include "app/look/Palette.h"
#include "app/widgets/Delta.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <optional>

namespace plovik {

namespace {

using Maybe = std::optional<double>;

}  // namespace

class DeltaTest : public QObject {
    Q_OBJECT

private slots:
    void text_data() {
        QTest::addColumn<Maybe>("now");
        QTest::addColumn<Maybe>("before");
        QTest::addColumn<bool>("points");
        QTest::addColumn<QString>("expected");  // null: no text
        const QString none;
        QTest::newRow("rise") << Maybe(110) << Maybe(100) << false << QStringLiteral("↑ 10% vs before");
        QTest::newRow("fall") << Maybe(90) << Maybe(100) << false << QStringLiteral("↓ 10% vs before");
        QTest::newRow("below half a percent")
            << Maybe(100.4) << Maybe(100) << false << QStringLiteral("→ same as before");
        QTest::newRow("half a percent rounds away")
            << Maybe(100.5) << Maybe(100) << false << QStringLiteral("↑ 1% vs before");
        QTest::newRow("falling half rounds away")
            << Maybe(97.5) << Maybe(100) << false << QStringLiteral("↓ 3% vs before");
        QTest::newRow("exactly ten times") << Maybe(1000) << Maybe(100) << false << QStringLiteral("↑ 10× vs before");
        QTest::newRow("just under ten times")
            << Maybe(999) << Maybe(100) << false << QStringLiteral("↑ 899% vs before");
        QTest::newRow("twelve and a half times")
            << Maybe(1250) << Maybe(100) << false << QStringLiteral("↑ 13× vs before");
        QTest::newRow("negative base") << Maybe(-50) << Maybe(-100) << false << QStringLiteral("↑ 50% vs before");
        QTest::newRow("negative base, far above, in plain digits")
            << Maybe(1000) << Maybe(-100) << false << QStringLiteral("↑ 1100% vs before");
        QTest::newRow("before 0") << Maybe(5) << Maybe(0) << false << none;
        QTest::newRow("now absent") << Maybe() << Maybe(100) << false << none;
        QTest::newRow("before absent") << Maybe(100) << Maybe() << false << none;
        QTest::newRow("points rise") << Maybe(0.30) << Maybe(0.25) << true << QStringLiteral("↑ 5 pts vs before");
        QTest::newRow("points fall") << Maybe(0.22) << Maybe(0.25) << true << QStringLiteral("↓ 3 pts vs before");
        QTest::newRow("points from 0") << Maybe(0.1) << Maybe(0) << true << QStringLiteral("↑ 10 pts vs before");
        QTest::newRow("points never say times")
            << Maybe(0.5) << Maybe(0.01) << true << QStringLiteral("↑ 49 pts vs before");
        QTest::newRow("points absent") << Maybe(0.5) << Maybe() << true << none;
    }
    void text() {
        QFETCH(Maybe, now);
        QFETCH(Maybe, before);
        QFETCH(bool, points);
        QFETCH(QString, expected);
        const Delta delta{now, before, points ? Delta::Kind::Points : Delta::Kind::Percent, false};
        const std::optional<QString> got = delta.text();
        if (expected.isNull())
            QVERIFY2(!got, qPrintable(got.value_or(QString())));
        else
            QCOMPARE(got.value_or(QStringLiteral("<none>")), expected);
    }

    void colour_data() {
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("before");
        QTest::addColumn<bool>("lowerIsBetter");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("fall, lower is better") << 0.9 << 1.0 << true << QColor(Palette::accentGreen);
        QTest::newRow("fall, higher is better") << 0.9 << 1.0 << false << QColor(Palette::accentRed);
        QTest::newRow("rise, higher is better") << 2.0 << 1.0 << false << QColor(Palette::accentGreen);
        QTest::newRow("rise, lower is better") << 2.0 << 1.0 << true << QColor(Palette::accentRed);
        QTest::newRow("small real rise") << 100.3 << 100.0 << false << QColor(Palette::accentGreen);
        QTest::newRow("small real rise, lower is better") << 100.3 << 100.0 << true << QColor(Palette::accentRed);
        QTest::newRow("equal") << 5.0 << 5.0 << false << QColor(Palette::textTertiary);
        QTest::newRow("within 1e-9") << 5.0 + 1e-10 << 5.0 << true << QColor(Palette::textTertiary);
    }
    void colour() {
        QFETCH(double, now);
        QFETCH(double, before);
        QFETCH(bool, lowerIsBetter);
        QFETCH(QColor, expected);
        QCOMPARE(Delta({now, before, Delta::Kind::Percent, lowerIsBetter}).colour(), expected);
    }

    void sameAsBeforeKeepsTheColourOfARealChange() {
        const Delta delta{100.3, 100.0, Delta::Kind::Percent, false};
        QCOMPARE(delta.text().value_or(QString()), QStringLiteral("→ same as before"));
        QCOMPARE(delta.colour(), QColor(Palette::accentGreen));
    }
};

PLOVIK_APP_TEST(DeltaTest);

}  // namespace plovik

#include "DeltaTest.moc"

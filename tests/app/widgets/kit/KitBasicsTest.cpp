/*
 * Checks three pieces of the widget kit against hand-worked numbers: the palette's stored colours,
 * the SectionLabel's upper-casing and styling, and the spring easing curves. The palette and label
 * tests run as data-driven rows, with the `_data` slot filling the table and the paired slot
 * reading one row per run through QFETCH. The spring tests sample each easing curve at 1001
 * points. They compare the samples with the spring's own `valueAt` and with the textbook overshoot
 * and peak time of a damped oscillator.
 */
#include "app/look/Palette.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/Spring.h"
#include "tests/app/support/AppTest.h"

#include <QTest>

#include <cmath>
#include <numbers>

// Registers Spring with Qt's metatype system so `QTest::addColumn<Spring>` and QFETCH can carry a
// whole spring through the data table.
Q_DECLARE_METATYPE(plovik::Spring)

namespace plovik {

class KitBasicsTest : public QObject {
    Q_OBJECT

private slots:
    // Each channel is exactly n/255: the 16-bit channel n * 257, fully opaque.
    void paletteChannelsAreWholeSteps_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::newRow("surfaceDeep") << Palette::surfaceDeep << 22 << 22 << 24;
        QTest::newRow("surfacePanel") << Palette::surfacePanel << 29 << 30 << 33;
        QTest::newRow("surfaceLine") << Palette::surfaceLine << 42 << 43 << 47;
        QTest::newRow("textPrimary") << Palette::textPrimary << 245 << 245 << 247;
        QTest::newRow("textSecondary") << Palette::textSecondary << 161 << 161 << 168;
        QTest::newRow("textTertiary") << Palette::textTertiary << 142 << 142 << 150;
        QTest::newRow("accentBlue") << Palette::accentBlue << 10 << 132 << 255;
        QTest::newRow("accentGreen") << Palette::accentGreen << 48 << 209 << 88;
        QTest::newRow("accentAmber") << Palette::accentAmber << 255 << 179 << 64;
        QTest::newRow("accentRed") << Palette::accentRed << 255 << 105 << 97;
        QTest::newRow("accentPurple") << Palette::accentPurple << 191 << 90 << 242;
        QTest::newRow("accentYellow") << Palette::accentYellow << 255 << 214 << 10;
        QTest::newRow("accentMint") << Palette::accentMint << 52 << 211 << 153;
        QTest::newRow("accentTeal") << Palette::accentTeal << 20 << 184 << 166;
    }
    void paletteChannelsAreWholeSteps() {
        QFETCH(QColor, colour);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        // Checking the spec first matters because `rgba64()` on a colour stored in another spec
        // would go through a conversion, so the exact-step check below would not prove what is
        // stored.
        QCOMPARE(colour.spec(), QColor::Rgb);
        const QRgba64 exact = colour.rgba64();
        // Widening 8 bits to 16 repeats the byte, so n becomes n * 257; accentBlue's green 132
        // must read 33924, and any fraction of a step would miss.
        QCOMPARE(exact.red(), red * 257);
        QCOMPARE(exact.green(), green * 257);
        QCOMPARE(exact.blue(), blue * 257);
        QCOMPARE(exact.alpha(), 65535);
    }

    void sectionLabelUpperCasesWithUnicodeRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Sources") << QStringLiteral("SOURCES");
        // One character turns into two here, so the label must upper-case the whole string, not
        // map each character by itself.
        QTest::newRow("sharp s becomes two letters") << QStringLiteral("Stra\u00dfe") << QStringLiteral("STRASSE");
        QTest::newRow("no upper-case form")
            << QStringLiteral("\u0138 \u6570\u636e 7 \u2713") << QStringLiteral("\u0138 \u6570\u636e 7 \u2713");
        // The tags are upper-cased like any other letters; the plain-text format checked below
        // keeps them from being read as markup.
        QTest::newRow("markup stays text") << QStringLiteral("<b>x</b>") << QStringLiteral("<B>X</B>");
    }
    void sectionLabelUpperCasesWithUnicodeRules() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const SectionLabel label(text, Palette::accentMint);
        QCOMPARE(label.text(), shown);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.font().pixelSize(), 12);
        QCOMPARE(label.font().weight(), QFont::Bold);
        QVERIFY(std::abs(label.font().letterSpacing() - 0.6) <= 1.0 / 64);  // QFont keeps 1/64 pixel steps
        QCOMPARE(label.palette().color(QPalette::WindowText), Palette::accentMint);
    }

    // The easing curve of each spring starts at 0, lands on 1, overshoots by what its damping allows (about
    // exp(-pi * zeta / sqrt(1 - zeta^2)), 0.6 % at 0.85) and peaks half a damped period in. It follows the
    // oscillator it was made from.
    void springEasingCurves_data() {
        QTest::addColumn<Spring>("spring");
        QTest::newRow("segment slide") << Springs::kSegmentSlide;
        QTest::newRow("pill press") << Springs::kPillPress;
        QTest::newRow("threshold card") << Springs::kThresholdCard;
    }
    void springEasingCurves() {
        QFETCH(Spring, spring);
        const QEasingCurve curve = spring.easingCurve();
        // The duration arrives in milliseconds; in seconds it must lie strictly between one and
        // four response times.
        const double seconds = static_cast<double>(spring.duration().count()) / 1000;
        QVERIFY(seconds > spring.response && seconds < 4 * spring.response);
        QCOMPARE(curve.valueForProgress(0), 0.0);
        QCOMPARE(curve.valueForProgress(1), 1.0);

        double peak = 0;
        double peakAt = 0;
        double worstFit = 0;
        // The 1001 samples span the whole curve; progress times the duration in seconds maps curve
        // time to spring time for `valueAt`.
        for (int i = 0; i <= 1000; ++i) {
            const double progress = i / 1000.0;
            const double value = curve.valueForProgress(progress);
            QVERIFY2(value >= -1e-9, qPrintable(QString::number(progress)));
            if (value > peak) {
                peak = value;
                peakAt = progress * seconds;
            }
            // The final sample is left out of the fit because the curve reads exactly 1 there,
            // while `valueAt` at the duration may still be up to the settling gap short of 1.
            if (i < 1000) worstFit = std::max(worstFit, std::abs(value - spring.valueAt(progress * seconds)));
        }
        const double zeta = spring.dampingFraction;
        const double overshoot = std::exp(-std::numbers::pi * zeta / std::sqrt(1 - zeta * zeta));
        QVERIFY2(std::abs(peak - 1 - overshoot) < 1e-3, qPrintable(QString::number(peak)));
        QVERIFY2(peak < 1.01, "a bounded overshoot");
        // Half a damped period is pi / (omega0 * sqrt(1 - zeta^2)) with omega0 = 2 * pi /
        // response. At zeta 0.85 that is response / (2 * 0.527), about 0.95 response.
        const double expectedPeakAt = spring.response / (2 * std::sqrt(1 - zeta * zeta));
        // The slack is 1 % of the response plus 2 ms, enough for the 1/1000 sampling step of the
        // duration.
        QVERIFY2(std::abs(peakAt - expectedPeakAt) < 0.01 * spring.response + 0.002,
                 qPrintable(QString::number(peakAt)));
        QVERIFY2(worstFit < 2e-3, qPrintable(QString::number(worstFit)));
    }

    // Damping 1: the closed form of critical damping, never past 1, and done once within a thousandth of it.
    void aCriticallyDampedSpringNeverOvershoots() {
        // With response 0.5, omega0 below is 2 * pi / 0.5 = 4 * pi, about 12.57 per second.
        const Spring spring{0.5, 1};
        const double omega0 = 2 * std::numbers::pi / spring.response;
        for (const double t : {0.05, 0.1, 0.25, 0.5})
            QVERIFY(std::abs(spring.valueAt(t) - (1 - (1 + omega0 * t) * std::exp(-omega0 * t))) < 1e-12);
        const double seconds = static_cast<double>(spring.duration().count()) / 1000;
        // Together with the next check, this pins the duration: the gap to 1 is within a
        // thousandth at the duration but not 10 ms before it.
        QVERIFY2(1 - spring.valueAt(seconds) <= 1e-3, qPrintable(QString::number(seconds)));
        QVERIFY2(1 - spring.valueAt(seconds - 0.01) > 1e-3, qPrintable(QString::number(seconds)));
        const QEasingCurve curve = spring.easingCurve();
        double last = 0;
        double worstFit = 0;
        for (int i = 0; i <= 1000; ++i) {
            const double value = curve.valueForProgress(i / 1000.0);
            // Each sample may not fall below the previous one or rise above 1; the 1e-9 slack
            // absorbs rounding.
            QVERIFY2(value >= last - 1e-9 && value <= 1 + 1e-9, qPrintable(QString::number(i)));
            last = value;
            if (i < 1000) worstFit = std::max(worstFit, std::abs(value - spring.valueAt(i / 1000.0 * seconds)));
        }
        QCOMPARE(last, 1.0);
        QVERIFY2(worstFit < 2e-3, qPrintable(QString::number(worstFit)));
    }
};

PLOVIK_APP_TEST(KitBasicsTest);

}  // namespace plovik

#include "KitBasicsTest.moc"

#include "app/look/Palette.h"
#include "app/widgets/GlassPillButton.h"
#include "tests/app/support/AppTest.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(plovik::GlassPillButton::Kind)
Q_DECLARE_METATYPE(plovik::GlassPillButton::Look)

namespace plovik {
namespace {

using Kind = GlassPillButton::Kind;
using Look = GlassPillButton::Look;

bool sameColour(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
           std::abs(a.blue() - b.blue()) <= 1 && std::abs(a.alpha() - b.alpha()) <= 1;
}

QColor whiteAt(double opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

Look gradientLook(qreal scale) {
    Look look;
    look.gradient = true;
    look.text = Qt::white;
    look.scale = scale;
    return look;
}

Look capsuleLook(double fill, const QColor& text, qreal scale, qreal opacity) {
    Look look;
    look.fill = whiteAt(fill);
    look.border = whiteAt(0.09);
    look.text = text;
    look.scale = scale;
    look.opacity = opacity;
    return look;
}

}  // namespace

class GlassPillButtonTest : public QObject {
    Q_OBJECT

private slots:
    // A press shrinks every kind to 0.97 and brightens only the secondary and danger fills; a disabled pill of any
    // kind is a secondary one at 0.45 that a press does not change.
    void looksByKindStateAndPress_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qreal>("pressed");
        QTest::addColumn<Look>("expected");
        QTest::newRow("primary") << Kind::primary << true << 0.0 << gradientLook(1);
        QTest::newRow("primary pressed") << Kind::primary << true << 1.0 << gradientLook(0.97);
        QTest::newRow("secondary") << Kind::secondary << true << 0.0 << capsuleLook(0.07, Palette::textPrimary, 1, 1);
        QTest::newRow("secondary pressed")
            << Kind::secondary << true << 1.0 << capsuleLook(0.14, Palette::textPrimary, 0.97, 1);
        QTest::newRow("danger") << Kind::danger << true << 0.0 << capsuleLook(0.07, Palette::accentRed, 1, 1);
        QTest::newRow("danger pressed") << Kind::danger << true << 1.0
                                        << capsuleLook(0.14, Palette::accentRed, 0.97, 1);
        QTest::newRow("primary disabled")
            << Kind::primary << false << 0.0 << capsuleLook(0.07, Palette::textPrimary, 1, 0.45);
        QTest::newRow("danger disabled") << Kind::danger << false << 0.0
                                         << capsuleLook(0.07, Palette::textPrimary, 1, 0.45);
        QTest::newRow("disabled does not react")
            << Kind::secondary << false << 1.0 << capsuleLook(0.07, Palette::textPrimary, 1, 0.45);
    }
    void looksByKindStateAndPress() {
        QFETCH(Kind, kind);
        QFETCH(bool, enabled);
        QFETCH(qreal, pressed);
        QFETCH(Look, expected);
        const Look look = GlassPillButton::look(kind, enabled, pressed);
        QCOMPARE(look.gradient, expected.gradient);
        if (!expected.gradient) {
            QVERIFY2(sameColour(look.fill, expected.fill), qPrintable(look.fill.name(QColor::HexArgb)));
            QVERIFY2(sameColour(look.border, expected.border), qPrintable(look.border.name(QColor::HexArgb)));
        }
        QCOMPARE(look.text, expected.text);
        QCOMPARE(look.scale, expected.scale);
        QCOMPARE(look.opacity, expected.opacity);
    }

    // Clicks count inside the capsule of an enabled pill only.
    void onlyAnEnabledPillReactsInsideItsCapsule_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("inCorner");
        QTest::addColumn<int>("clicks");
        QTest::newRow("primary") << Kind::primary << true << false << 1;
        QTest::newRow("secondary") << Kind::secondary << true << false << 1;
        QTest::newRow("primary disabled") << Kind::primary << false << false << 0;
        QTest::newRow("secondary disabled") << Kind::secondary << false << false << 0;
        QTest::newRow("danger disabled") << Kind::danger << false << false << 0;
        QTest::newRow("corner outside the capsule") << Kind::primary << true << true << 0;
    }
    void onlyAnEnabledPillReactsInsideItsCapsule() {
        QFETCH(Kind, kind);
        QFETCH(bool, enabled);
        QFETCH(bool, inCorner);
        QFETCH(int, clicks);
        GlassPillButton pill(QStringLiteral("Export report"), kind);
        pill.setEnabled(enabled);
        pill.resize(pill.sizeHint());
        pill.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pill));
        QSignalSpy clicked(&pill, &QAbstractButton::clicked);
        QSignalSpy pressed(&pill, &QAbstractButton::pressed);
        QTest::mouseClick(&pill, Qt::LeftButton, {}, inCorner ? QPoint(1, 1) : pill.rect().center());
        QCOMPARE(clicked.size(), clicks);
        QCOMPARE(pressed.size(), clicks);
    }

    // A press runs on the spring from up to down; the pill shows the amount pressed at each moment.
    void aPressMovesOnTheSpring() {
        GlassPillButton pill(QStringLiteral("Copy summary"), Kind::secondary);
        pill.resize(pill.sizeHint());
        pill.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pill));
        auto* press = pill.findChild<QVariantAnimation*>(QStringLiteral("press"));
        QVERIFY(press);
        QTest::mousePress(&pill, Qt::LeftButton, {}, pill.rect().center());
        pill.repaint();
        QCOMPARE(press->state(), QAbstractAnimation::Running);
        press->pause();
        press->setCurrentTime(0);
        QCOMPARE(press->currentValue().toReal(), 0.0);
        press->setCurrentTime(press->duration());
        QCOMPARE(press->currentValue().toReal(), 1.0);
        QTest::mouseRelease(&pill, Qt::LeftButton, {}, pill.rect().center());
        pill.repaint();
        QCOMPARE(press->state(), QAbstractAnimation::Running);
        QCOMPARE(press->endValue().toReal(), 0.0);
    }
};

PLOVIK_APP_TEST(GlassPillButtonTest);

}  // namespace plovik

#include "GlassPillButtonTest.moc"

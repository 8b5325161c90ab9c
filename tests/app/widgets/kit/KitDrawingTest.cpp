#include "app/look/Palette.h"
#include "app/widgets/Backdrop.h"
#include "app/widgets/Badge.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/SoftShadow.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/KitGallery.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLayout>
#include <QTest>

#include <functional>
#include <memory>

namespace plovik {
namespace {

using MakeWidget = std::function<std::unique_ptr<QWidget>()>;

// Where a probe reads: a pixel, or (kBrightest) the brightest pixel of the picture, the inside of a glyph's stem.
const QPoint kBrightest(-1, -1);

// The widget drawn at `size` over an opaque or transparent `background`.
QImage drawn(QWidget& widget, QSize size, const QColor& background) {
    widget.resize(size);
    if (widget.layout()) widget.layout()->activate();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor brightest(const QImage& image) {
    QColor best(Qt::black);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.red() + colour.green() + colour.blue() > best.red() + best.green() + best.blue()) best = colour;
        }
    return best;
}

MakeWidget pill(GlassPillButton::Kind kind, bool enabled, bool down) {
    return [=] {
        auto button = std::make_unique<GlassPillButton>(QStringLiteral("Export report"), kind);
        button->setEnabled(enabled);
        button->setDown(down);
        return std::unique_ptr<QWidget>(std::move(button));
    };
}

MakeWidget card(std::optional<QColor> tint, qreal radius) {
    return [=] { return std::unique_ptr<QWidget>(std::make_unique<GlassCard>(new QWidget, tint, radius)); };
}

MakeWidget badge(const QColor& tint) {
    return [=] { return std::unique_ptr<QWidget>(std::make_unique<Badge>(QStringLiteral("Live"), tint)); };
}

MakeWidget backdrop() {
    return [] { return std::unique_ptr<QWidget>(std::make_unique<Backdrop>()); };
}

}  // namespace

}  // namespace plovik

Q_DECLARE_METATYPE(plovik::MakeWidget)
Q_DECLARE_METATYPE(std::optional<QColor>)

namespace plovik {

class KitDrawingTest : public QObject {
    Q_OBJECT

private slots:
    // Colours worked out by hand from the recipes: a fill at opacity a over black shows a × its channels; over a
    // transparent picture it leaves alpha a × 255.
    void pixelProbes_data() {
        using Kind = GlassPillButton::Kind;
        QTest::addColumn<MakeWidget>("make");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("tolerance");
        const QSize window(1180, 820);
        const QColor black(Qt::black);
        // Backdrop: the vertical gradient's ends, with the green glow (0.16) in the top-left corner and the teal
        // one (0.10) in the bottom-right; each glow has faded out before it reaches another corner.
        QTest::newRow("backdrop top left") << backdrop() << window << black << QPoint(0, 0) << QColor(24, 52, 34) << 2;
        QTest::newRow("backdrop top right")
            << backdrop() << window << black << QPoint(1179, 0) << QColor(20, 22, 24) << 2;
        QTest::newRow("backdrop bottom left")
            << backdrop() << window << black << QPoint(0, 819) << QColor(14, 19, 22) << 2;
        QTest::newRow("backdrop bottom right")
            << backdrop() << window << black << QPoint(1179, 819) << QColor(15, 36, 36) << 2;
        // A disabled pill is a secondary one at 0.45, as one layer: fill 0.07 × 0.45 white; text 0.45 × textPrimary
        // (the text covers its capsule, which does not show through); never the gradient, never red.
        const QSize pillSize(140, 35);
        QTest::newRow("disabled primary fill")
            << pill(Kind::primary, false, false) << pillSize << black << QPoint(9, 17) << QColor(8, 8, 8) << 1;
        QTest::newRow("disabled primary text")
            << pill(Kind::primary, false, false) << pillSize << black << kBrightest << QColor(110, 110, 111) << 2;
        QTest::newRow("disabled danger text")
            << pill(Kind::danger, false, false) << pillSize << black << kBrightest << QColor(110, 110, 111) << 2;
        QTest::newRow("pressed secondary fill")
            << pill(Kind::secondary, true, true) << pillSize << black << QPoint(70, 3) << QColor(36, 36, 36) << 2;
        // Glass card: the surface is white at 0.035 (8.9); the edge's outer pixel is wholly inside the line: white
        // 0.07 untinted, the tint at 0.7 tinted, and a tint at 0.6 shows at 0.42.
        const QSize cardSize(300, 200);
        QTest::newRow("card surface") << card(std::nullopt, 22) << cardSize << black << QPoint(150, 100)
                                      << QColor(9, 9, 9) << 1;
        QTest::newRow("card edge, untinted")
            << card(std::nullopt, 22) << cardSize << black << QPoint(0, 100) << QColor(26, 26, 26) << 2;
        QTest::newRow("card edge, amber")
            << card(Palette::accentAmber, 22) << cardSize << black << QPoint(0, 100) << QColor(181, 128, 47) << 2;
        QTest::newRow("card edge, red at 0.6, radius 18")
            << card(Palette::faded(Palette::accentRed, 0.6), 18) << cardSize << black << QPoint(150, 0)
            << QColor(112, 49, 46) << 2;
        // Badge: its capsule is the tint at 0.14, also of a tint that is itself half transparent.
        const QSize badgeSize(80, 28);
        QTest::newRow("badge background alpha") << badge(Palette::accentBlue) << badgeSize << QColor(Qt::transparent)
                                                << QPoint(74, 14) << QColor(10, 132, 255, 36) << 4;
        QTest::newRow("badge background, half tint") << badge(Palette::faded(Palette::accentBlue, 0.5)) << badgeSize
                                                     << black << QPoint(74, 14) << QColor(1, 9, 18) << 1;
    }
    void pixelProbes() {
        QFETCH(MakeWidget, make);
        QFETCH(QSize, size);
        QFETCH(QColor, background);
        QFETCH(QPoint, at);
        QFETCH(QColor, expected);
        QFETCH(int, tolerance);
        const std::unique_ptr<QWidget> widget = make();
        const QImage image = drawn(*widget, size, background);
        const QColor actual = at == kBrightest ? brightest(image) : image.pixelColor(at);
        const auto near = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
        QVERIFY2(near(actual.red(), expected.red()) && near(actual.green(), expected.green()) &&
                     near(actual.blue(), expected.blue()) && near(actual.alpha(), expected.alpha()),
                 qPrintable(QStringLiteral("got %1, expected %2")
                                .arg(actual.name(QColor::HexArgb), expected.name(QColor::HexArgb))));
    }

    // Shadows are blurred once per shape: drawing the whole gallery again makes no new shadow image.
    void aRepaintOfTheGalleryHitsTheShadowCache() {
        test::KitGallery gallery;
        gallery.resize(1180, 820);
        gallery.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gallery));
        (void)gallery.grab();
        const uint64_t made = SoftShadow::imagesMade();
        QVERIFY(made > 0);
        (void)gallery.grab();
        gallery.repaint();
        QCOMPARE(SoftShadow::imagesMade(), made);
    }

    // A primary pill's glow shows past a container that fits it tightly, and follows the pill when it moves.
    void aGlowSpillsPastATightContainer() {
        QWidget host;
        host.setAutoFillBackground(true);
        QPalette colours = host.palette();
        colours.setColor(QPalette::Window, Qt::black);
        host.setPalette(colours);
        host.resize(400, 200);
        auto* tight = new QWidget(&host);
        auto* layout = new QHBoxLayout(tight);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new GlassPillButton(QStringLiteral("Export report"), GlassPillButton::Kind::primary);
        layout->addWidget(button);
        tight->move(40, 40);
        tight->adjustSize();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const auto glowBelow = [&] {
            const QImage image = host.grab().toImage();
            const QRect pill(button->mapTo(&host, QPoint(0, 0)), button->size());
            return image.pixelColor(pill.center().x(), pill.bottom() + 4);
        };
        QCOMPARE(tight->height(), button->height());
        const QColor before = glowBelow();
        const QPoint oldSpot(button->mapTo(&host, button->rect().center()).x(), 40 + button->height() + 4);
        QVERIFY2(before.green() > 12 && before.green() > before.red() + 6, qPrintable(before.name()));
        tight->move(120, 90);
        const QColor after = glowBelow();
        QVERIFY2(after.green() > 12 && after.green() > after.red() + 6, qPrintable(after.name()));
        QVERIFY(host.grab().toImage().pixelColor(oldSpot).green() <= 2);  // nothing left behind
    }

    // A card takes all the room it is given, whatever its tint or radius, and keeps its content at the top left,
    // 22 pixels in: a fixed-size content keeps its size, a stretchy one spans the width.
    void aCardFillsItsRoomWithContentAtTheTopLeft_data() {
        QTest::addColumn<std::optional<QColor>>("tint");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<bool>("fixedContent");
        QTest::newRow("untinted, fixed content") << std::optional<QColor>() << 22.0 << true;
        QTest::newRow("tinted, fixed content") << std::optional<QColor>(Palette::accentMint) << 22.0 << true;
        QTest::newRow("tinted, radius 18, stretchy content")
            << std::optional<QColor>(Palette::accentGreen) << 18.0 << false;
    }
    void aCardFillsItsRoomWithContentAtTheTopLeft() {
        QFETCH(std::optional<QColor>, tint);
        QFETCH(qreal, radius);
        QFETCH(bool, fixedContent);
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget;
        content->setMinimumSize(120, 40);
        if (fixedContent) content->setFixedSize(120, 40);
        auto* glass = new GlassCard(content, tint, radius);
        layout->addWidget(glass);
        host.resize(500, 300);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(glass->geometry(), QRect(0, 0, 500, 300));
        QCOMPARE(content->pos(), QPoint(GlassCard::kPadding, GlassCard::kPadding));
        QCOMPARE(content->width(), fixedContent ? 120 : 500 - 2 * GlassCard::kPadding);
        QCOMPARE(content->height(), 40);
    }

    // Cards in one row share its height, whatever their content's.
    void cardsInARowShareItsHeight() {
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        auto* shortContent = new QWidget;
        shortContent->setFixedSize(100, 30);
        auto* tallContent = new QWidget;
        tallContent->setFixedSize(100, 160);
        auto* low = new GlassCard(shortContent);
        auto* high = new GlassCard(tallContent, Palette::accentMint);
        layout->addWidget(low);
        layout->addWidget(high);
        layout->addStretch(0);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(high->height() >= 160 + 2 * GlassCard::kPadding);
        QCOMPARE(low->height(), high->height());
        QCOMPARE(shortContent->pos(), QPoint(GlassCard::kPadding, GlassCard::kPadding));
    }
};

PLOVIK_APP_TEST(KitDrawingTest);

}  // namespace plovik

#include "KitDrawingTest.moc"

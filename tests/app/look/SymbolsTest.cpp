/*
 * Tests the symbol set: each registered symbol must render visibly and be found again by its own
 * name, a glyph symbol and a drawn symbol must both follow the requested pixel size and colour
 * while staying centred, and an unknown name must draw nothing and reach the missing-name handler.
 * drawOnce renders one symbol onto a transparent 96×96 image and measures the pixels with alpha of
 * at least 64. Those measures are the ink box and the colour of the most opaque pixel, and each
 * test checks them.
 */
#include "app/look/Fonts.h"
#include "app/look/Symbols.h"
#include "tests/app/support/AppTest.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

#include <vector>

namespace plovik {
namespace {

// Converts the symbol's name using its explicit length rather than a terminator.
QString nameOf(const Symbols::Symbol& symbol) {
    return QString::fromLatin1(symbol.name.data(), static_cast<qsizetype>(symbol.name.size()));
}

struct Drawing {
    bool drawn = false;
    QRect ink;     // bounding box of the visible pixels
    QColor solid;  // the colour of the most opaque pixel
};

Drawing drawOnce(const QString& name, int pixelSize, const QColor& colour) {
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    Drawing result;
    {
        // The painter lives in its own block so painting has ended before the scan below reads the
        // image's pixels.
        QPainter painter(&image);
        result.drawn = Symbols::draw(painter, QRectF(0, 0, 96, 96), name, pixelSize, colour);
    }
    int bestAlpha = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Pixels under alpha 64 count as background, so faint antialiased fringes neither
            // widen the ink box nor give the solid colour.
            if (qAlpha(pixel) < 64) continue;
            result.ink = result.ink.united(QRect(x, y, 1, 1));
            // Strictly greater keeps the first pixel met in row order among pixels of equal
            // opacity.
            if (qAlpha(pixel) > bestAlpha) {
                bestAlpha = qAlpha(pixel);
                result.solid = QColor::fromRgba(pixel);
            }
        }
    return result;
}

}  // namespace

class SymbolsTest : public QObject {
    Q_OBJECT

private slots:
    void everySymbolHasAGlyphOrADrawing() {
        const QRawFont icons = QRawFont::fromFont(Fonts::symbols(24));
        QVERIFY(icons.isValid());
        QCOMPARE(icons.familyName(), Fonts::kSymbolFamily);
        QVERIFY(!Symbols::all().empty());
        for (const Symbols::Symbol& symbol : Symbols::all()) {
            const QString name = nameOf(symbol);
            // A glyph of 0 marks a symbol that is drawn rather than taken from the font, so only
            // nonzero glyphs are checked against the symbol font.
            if (symbol.glyph != 0) QVERIFY2(icons.supportsCharacter(QChar(symbol.glyph)), qPrintable(name));
            const Drawing drawing = drawOnce(name, 24, Qt::white);
            QVERIFY2(drawing.drawn, qPrintable(name));
            QVERIFY2(drawing.ink.width() >= 6 || drawing.ink.height() >= 6, qPrintable(name));  // not a speck
            // The lookup must return the very entry in the list, which catches two entries sharing
            // one name.
            QVERIFY2(Symbols::find(name) == &symbol, qPrintable(name));
        }
    }

    // Both kinds of symbol, glyph and drawing, take the size and the colour they are drawn at, centred.
    void sizeAndColourAreHonoured_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("glyph") << QStringLiteral("checkmark.seal.fill");
        QTest::newRow("drawing") << QStringLiteral("diamond.fill");
    }
    void sizeAndColourAreHonoured() {
        QFETCH(QString, name);
        const Drawing small = drawOnce(name, 16, QColor(230, 40, 40));
        const Drawing large = drawOnce(name, 48, QColor(40, 200, 90));
        QVERIFY(small.drawn && large.drawn);
        // At sizes 16 and 48 the ideal ratio is 3; the 2.6 to 3.4 band leaves room for rounding
        // and antialiasing at the edges.
        const double ratio = static_cast<double>(large.ink.height()) / small.ink.height();
        QVERIFY2(ratio > 2.6 && ratio < 3.4, qPrintable(QString::number(ratio)));
        QVERIFY2(small.ink.height() <= 16 && large.ink.height() <= 48, "a symbol stays within its size");
        QCOMPARE(small.solid.rgb(), QColor(230, 40, 40).rgb());
        QCOMPARE(large.solid.rgb(), QColor(40, 200, 90).rgb());
        // The drawing box is 96×96, so a centred symbol's ink centre is near (48, 48), with 3
        // pixels of slack.
        const QPoint centre = large.ink.center();
        QVERIFY2(qAbs(centre.x() - 48) <= 3 && qAbs(centre.y() - 48) <= 3, "centred in its box");
    }

    void aMissingNameDrawsNothingAndIsReported() {
        std::vector<QString> reported;
        // The handler is restored right after drawing, before any check, so a failing verify
        // cannot leave installed a lambda that refers to the local vector.
        const Symbols::MissingNameHandler previous =
            Symbols::setMissingNameHandler([&](QStringView name) { reported.push_back(name.toString()); });
        const Drawing drawing = drawOnce(QStringLiteral("chart.bar.fil"), 24, Qt::white);
        Symbols::setMissingNameHandler(previous);
        QVERIFY(!drawing.drawn);
        QVERIFY(drawing.ink.isNull());
        QCOMPARE(reported, std::vector<QString>{QStringLiteral("chart.bar.fil")});
        // A name one letter short and one with a trailing dot both find nothing, so only whole,
        // exact names match; an empty name finds nothing too.
        QVERIFY(Symbols::find(QStringLiteral("chart.bar.fil")) == nullptr);
        QVERIFY(Symbols::find(QStringLiteral("chart.bar.fill.")) == nullptr);
        QVERIFY(Symbols::find(QString()) == nullptr);
    }
};

PLOVIK_APP_TEST(SymbolsTest);

}  // namespace plovik

#include "SymbolsTest.moc"

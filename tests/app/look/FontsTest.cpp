/*
 * Checks the bundled fonts as Qt resolves and draws them. The shipped families must be registered,
 * and each weight and italic asked of Fonts::ui and Fonts::mono must map to a face of its own with
 * that weight. Digits must share one advance, a 13-pixel font must draw capitals of the expected
 * height, and a font that fails to load must write exactly one line to standard error. inkHeight
 * measures drawn ink in an image, and standardError captures what a call writes to file descriptor
 * 2.
 */
#include "app/look/Fonts.h"
#include "tests/app/support/AppTest.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace plovik {
namespace {

using Fonts::Weight;

// The rows of the image that hold ink: the height of what was drawn.
int inkHeight(const QImage& image) {
    // -1 means no row with ink has been seen yet.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        // Reading the scan line as QRgb requires a 32-bit image format; the caller draws into
        // ARGB32_Premultiplied.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // A pixel counts as ink when its alpha is above half of 255, which ignores faint
            // antialiasing. The first inked pixel ends the scan of that row.
            if (qAlpha(line[x]) > 127) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    // A blank image gives 0; ink on rows 20 through 29 gives 10.
    return top < 0 ? 0 : bottom - top + 1;
}

// What a call writes on standard error.
template <typename F>
std::string standardError(F&& call) {
    // Flushing before the redirect keeps earlier buffered output out of the capture.
    std::fflush(stderr);
    char name[] = "/tmp/plovik-stderr-XXXXXX";
    // mkstemp creates and opens a unique file from the XXXXXX pattern. fd 2 is saved with dup and
    // then pointed at that file, so C stdio and direct writes to fd 2 both land there.
    const int file = ::mkstemp(name);
    const int saved = ::dup(2);
    ::dup2(file, 2);
    call();
    // A second flush pushes what the call buffered into the file before fd 2 is restored.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The file offset is shared with the redirected fd and sits at the end, so it is rewound
    // before reading until read returns 0. The file is unlinked afterwards.
    std::string text;
    char buffer[512];
    ::lseek(file, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(file);
    ::unlink(name);
    return text;
}

}  // namespace

class FontsTest : public QObject {
    Q_OBJECT

private slots:
    void shippedFamiliesAreLoaded() {
        // The three families must be among those registered with Qt's font database.
        const QStringList families = QFontDatabase::families();
        for (const QString& family : {Fonts::kFamily, Fonts::kMonoFamily, Fonts::kSymbolFamily})
            QVERIFY2(families.contains(family), qPrintable(family));
    }

    // Each weight must pick its own face: a missing one would be faked by thickening its neighbour.
    void weightsResolveToDistinctFaces_data() {
        // The expected weights are on Qt's 100–900 scale, from 400 for regular to 800 for heavy.
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<bool>("italic");
        QTest::newRow("regular") << Fonts::ui(13, Weight::regular) << Fonts::kFamily << 400 << false;
        QTest::newRow("medium") << Fonts::ui(13, Weight::medium) << Fonts::kFamily << 500 << false;
        QTest::newRow("semibold") << Fonts::ui(13, Weight::semibold) << Fonts::kFamily << 600 << false;
        QTest::newRow("bold") << Fonts::ui(13, Weight::bold) << Fonts::kFamily << 700 << false;
        QTest::newRow("heavy") << Fonts::ui(13, Weight::heavy) << Fonts::kFamily << 800 << false;
        QTest::newRow("italic") << Fonts::ui(13, Weight::regular, true) << Fonts::kFamily << 400 << true;
        QTest::newRow("heavy italic") << Fonts::ui(13, Weight::heavy, true) << Fonts::kFamily << 800 << true;
        QTest::newRow("mono") << Fonts::mono(13, Weight::regular) << Fonts::kMonoFamily << 400 << false;
        QTest::newRow("mono semibold") << Fonts::mono(13, Weight::semibold) << Fonts::kMonoFamily << 600 << false;
        QTest::newRow("mono bold") << Fonts::mono(13, Weight::bold) << Fonts::kMonoFamily << 700 << false;
    }
    void weightsResolveToDistinctFaces() {
        QFETCH(QFont, font);
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(bool, italic);
        // QFontInfo reports the face Qt actually matched, not what was requested.
        const QFontInfo info(font);
        QCOMPARE(info.family(), family);
        QCOMPARE(info.weight(), weight);
        QCOMPARE(info.italic(), italic);
    }

    void everyWeightHasAFaceOfItsOwn() {
        std::set<QString> faces;
        // Five upright weights plus italics for regular and heavy make seven requests. Style names
        // differ only when each request got its own face, so a weight faked from a neighbour would
        // collapse the set below seven.
        for (Weight weight : {Weight::regular, Weight::medium, Weight::semibold, Weight::bold, Weight::heavy})
            for (bool italic : {false, true})
                if (!italic || weight == Weight::regular || weight == Weight::heavy)
                    faces.insert(QRawFont::fromFont(Fonts::ui(13, weight, italic)).styleName());
        QCOMPARE(faces.size(), size_t{7});
    }

    void digitsShareOneAdvance_data() {
        QTest::addColumn<QFont>("font");
        // Heavy and italic cuts are included because tabular digits must hold in every face used
        // for figures.
        QTest::newRow("34 px heavy") << Fonts::ui(34, Weight::heavy);
        QTest::newRow("34 px heavy italic") << Fonts::ui(34, Weight::heavy, true);
        QTest::newRow("20 px semibold") << Fonts::ui(20, Weight::semibold);
        QTest::newRow("12 px regular") << Fonts::ui(12, Weight::regular);
    }
    void digitsShareOneAdvance() {
        QFETCH(QFont, font);
        const QFontMetricsF metrics(font);
        // Every digit from 1 to 9 must advance exactly as far as 0; the message names the digit
        // that differs.
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            QVERIFY2(metrics.horizontalAdvance(QLatin1Char(digit)) == zero, std::string(1, digit).c_str());
        // Whole numbers too: shaping must not put the proportional digits back.
        QCOMPARE(metrics.horizontalAdvance(QStringLiteral("1111")), metrics.horizontalAdvance(QStringLiteral("8808")));
    }

    // Sizes are logical pixels: a 13-pixel font draws capitals as tall as Inter's cap height at 13 pixels,
    // whatever the screen's dots per inch.
    void pixelSizeIsTheDrawnSize() {
        // Fonts::ui with only a size must give a QFontInfo pixel size of exactly 13.
        const QFont font = Fonts::ui(13);
        QCOMPARE(QFontInfo(font).pixelSize(), 13);
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // The baseline at y = 30 in a 40-pixel image leaves room above it for the capitals.
            // The painter lives in its own scope so that drawing has ended before the image is
            // measured.
            painter.drawText(QPointF(4, 30), QStringLiteral("HH"));
        }
        // 13 × 2048 / 2816 ≈ 9.45, so an ink height of 9 or 10 passes, while 8 or 11 fails the
        // one-pixel tolerance.
        const double capHeight = 13.0 * 2048 / 2816;  // Inter: capitals 2048 units tall in an em of 2816
        QVERIFY2(qAbs(inkHeight(image) - capHeight) <= 1.0, qPrintable(QString::number(inkHeight(image))));
    }

    void aFontThatFailsToLoadSaysSoInOneLine() {
        // Starts true, so only the call's own result can make it false.
        bool loaded = true;
        const std::string said =
            standardError([&] { loaded = Fonts::loadFile(QStringLiteral(":/fonts/Missing.otf")); });
        QVERIFY(!loaded);
        // Exactly one newline: the failure is reported, but not on several lines.
        QCOMPARE(std::count(said.begin(), said.end(), '\n'), 1);
        QVERIFY2(said.find(":/fonts/Missing.otf") != std::string::npos, said.c_str());
    }
};

PLOVIK_APP_TEST(FontsTest);

}  // namespace plovik

#include "FontsTest.moc"

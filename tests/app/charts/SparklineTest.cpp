#include "app/charts/Sparkline.h"
#include "tests/app/support/AppTest.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <algorithm>
#include <cstdlib>

namespace plovik {

namespace {

const Sparkline kRising{{1, 3, 2, 5, 4, 8, 7, 9}, QColor(52, 199, 89)};
const Sparkline kFalling{{9, 7, 8, 4, 5, 2, 3, 1}, QColor(52, 199, 89)};

// The sparkline in 120 x 40 at `corner` of a transparent image of `scale` device pixels per pixel, drawn in place
// or through `images`.
QImage drawn(const Sparkline& sparkline, double scale, QPointF corner, SparklineImages* images = nullptr) {
    QImage image(QSize(200, 80) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QRectF bounds(corner, QSizeF(120, 40));
    if (images)
        images->paint(painter, bounds, sparkline);
    else
        sparkline.paint(painter, bounds);
    return image;
}

// The largest difference of one colour channel between two images of one size; 255 for images of two sizes. The
// antialiased curve drawn under another translation can round an edge pixel one level apart.
int largestDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return largest;
}

}  // namespace

class SparklineTest : public QObject {
    Q_OBJECT

private slots:
    // A copy looks as the drawing it stands for, at whole and fractional corners and at several device scales; a
    // sparkline of other values, or at another place within a pixel, is drawn anew.
    void copiesAreTheDrawingInPlace_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("corner");
        QTest::newRow("whole corner") << 1.0 << QPointF(10, 12);
        QTest::newRow("fractional corner") << 1.0 << QPointF(10.3, 12.7);
        QTest::newRow("two device pixels") << 2.0 << QPointF(10.25, 12.5);
        QTest::newRow("one and a half") << 1.5 << QPointF(7.4, 3.1);
    }
    void copiesAreTheDrawingInPlace() {
        QFETCH(double, scale);
        QFETCH(QPointF, corner);
        SparklineImages images;
        const auto same = [&](const Sparkline& sparkline, QPointF at) {
            return largestDifference(drawn(sparkline, scale, at, &images), drawn(sparkline, scale, at)) <= 1;
        };
        QVERIFY(same(kRising, corner));
        QVERIFY(same(kRising, corner));  // the copy
        QVERIFY(largestDifference(drawn(kRising, scale, corner), drawn(kFalling, scale, corner)) > 100);
        QVERIFY(same(kFalling, corner));
        QVERIFY(same(kRising, corner + QPointF(0.5, 0)));
        QVERIFY(same(kFalling, corner));
    }
};

PLOVIK_APP_TEST(SparklineTest);

}  // namespace plovik

#include "SparklineTest.moc"

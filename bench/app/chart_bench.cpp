// The chart layer's cost on screen: building the chart gallery (every kind of mark and axis, one chart of 1,500
// points) from its specs into chart widgets and painting it once into an image, offscreen (target under 30 ms), and
// the same for a row of eight metric tiles with trend lines; and painting that row again as it stands (tileRepaint),
// which a period switch and every frame of a tile's fade pay.

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "tests/app/support/ChartGallery.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLocale>

namespace {

template <typename Gallery>
void buildAndPaint(benchmark::State& state, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        Gallery gallery;
        gallery.setAttribute(Qt::WA_DontShowOnScreen);
        gallery.resize(size);
        gallery.show();
        gallery.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void chartGallery(benchmark::State& state) {
    buildAndPaint<plovik::test::ChartGallery>(state, {1500, 860});
}
BENCHMARK(chartGallery)->Unit(benchmark::kMillisecond);

void tileGallery(benchmark::State& state) {
    buildAndPaint<plovik::test::TileGallery>(state, {1280, 520});
}
BENCHMARK(tileGallery)->Unit(benchmark::kMillisecond);

void tileRepaint(benchmark::State& state) {
    const QSize size(1280, 520);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    plovik::test::TileGallery gallery;
    gallery.setAttribute(Qt::WA_DontShowOnScreen);
    gallery.resize(size);
    gallery.show();
    gallery.render(&image);
    for (auto _ : state) {
        gallery.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(tileRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    plovik::Fonts::loadAll();
    plovik::Palette::applyToApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

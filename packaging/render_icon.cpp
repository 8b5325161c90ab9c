// plovik-render-icon SVG SIZE PNG: draws the SVG at SIZE x SIZE pixels on a transparent square and writes it as a
// PNG. The build makes the icon theme's fixed sizes with it from the one drawing the app ships.

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: plovik-render-icon SVG SIZE PNG\n");
        return 2;
    }
    // No application object: the drawing has no text, and painting paths into a QImage needs no platform plugin,
    // so the build runs it without a display.
    const int size = std::atoi(argv[2]);
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid() || size <= 0) {
        std::fprintf(stderr, "plovik-render-icon: cannot draw %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "plovik-render-icon: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

/*
 * Registers the bundled font files from resources with Qt's font database, reporting each failure
 * on standard error, and builds the app's QFont values by family, pixel size, weight and slant
 * through one shared helper. common() lists the styles worth preparing ahead, and warm() draws a
 * sample line in one font into a throwaway image so its glyphs are ready before a screen needs
 * them.
 */
#include "app/look/Fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPointF>

#include <fmt/core.h>

#include <cstdio>

namespace plovik::Fonts {
namespace {

// The cast relies on Weight's numbers matching QFont::Weight's own, so semibold 600 becomes
// QFont::DemiBold and heavy 800 becomes QFont::ExtraBold.
QFont make(const QString& family, int pixelSize, Weight weight, bool italic) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    return font;
}

}  // namespace

QStringList files() {
    return {
        QStringLiteral(":/fonts/PlovikInter-Regular.otf"),         QStringLiteral(":/fonts/PlovikInter-Medium.otf"),
        QStringLiteral(":/fonts/PlovikInter-SemiBold.otf"),        QStringLiteral(":/fonts/PlovikInter-Bold.otf"),
        QStringLiteral(":/fonts/PlovikInter-ExtraBold.otf"),       QStringLiteral(":/fonts/PlovikInter-Italic.otf"),
        QStringLiteral(":/fonts/PlovikInter-ExtraBoldItalic.otf"), QStringLiteral(":/fonts/JetBrainsMono-Regular.ttf"),
        QStringLiteral(":/fonts/JetBrainsMono-SemiBold.ttf"),      QStringLiteral(":/fonts/JetBrainsMono-Bold.ttf"),
        QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"),
    };
}

bool loadFile(const QString& path) {
    // addApplicationFont returns a negative id when the file can't be read or isn't a usable font.
    if (QFontDatabase::addApplicationFont(path) >= 0) return true;
    fmt::print(stderr, "plovik: couldn't load the font {}; text uses the system font instead\n", path.toStdString());
    std::fflush(stderr);
    return false;
}

int loadAll() {
    int failed = 0;
    // Every file is tried even after one fails, so a single bad file costs only its own face.
    for (const QString& path : files())
        if (!loadFile(path)) ++failed;
    return failed;
}

QFont ui(int pixelSize, Weight weight, bool italic) {
    return make(kFamily, pixelSize, weight, italic);
}

QFont mono(int pixelSize, Weight weight) {
    QFont font = make(kMonoFamily, pixelSize, weight, false);
    // The style hint lets Qt pick some monospaced face when the bundled family isn't registered.
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont symbols(int pixelSize) {
    return make(kSymbolFamily, pixelSize, Weight::regular, false);
}

QList<QFont> common() {
    QList<QFont> fonts;
    // Four sizes by four weights make sixteen fonts; the two large figure styles and two
    // monospaced weights bring the list to twenty.
    for (const int size : {11, 12, 13, 15})
        for (const Weight weight : {Weight::regular, Weight::semibold, Weight::bold, Weight::heavy})
            fonts.push_back(ui(size, weight));
    fonts.push_back(ui(34, Weight::heavy));
    fonts.push_back(ui(30, Weight::heavy, true));
    fonts.push_back(mono(12));
    fonts.push_back(mono(12, Weight::semibold));
    return fonts;
}

void warm(const QFont& font) {
    static const QString kSample =
        QStringLiteral("$0123456789.,%+\u2212\u2013\u00d7/:() abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QFontMetrics metrics(font);
    // The format of the widgets' kept drawings, so that the glyphs drawn here are the ones they ask for.
    QImage image(metrics.horizontalAdvance(kSample) + 1, metrics.height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setFont(font);
    // The baseline sits at the ascent so the line fits inside the image's height; the image is
    // thrown away on return.
    painter.drawText(QPointF(0, metrics.ascent()), kSample);
}

}  // namespace plovik::Fonts

#include "app/look/Fonts.h"

#include <QFontDatabase>

#include <fmt/core.h>

#include <cstdio>

namespace plovik::Fonts {
namespace {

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
    if (QFontDatabase::addApplicationFont(path) >= 0) return true;
    fmt::print(stderr, "plovik: couldn't load the font {}; text uses the system font instead\n", path.toStdString());
    std::fflush(stderr);
    return false;
}

int loadAll() {
    int failed = 0;
    for (const QString& path : files())
        if (!loadFile(path)) ++failed;
    return failed;
}

QFont ui(int pixelSize, Weight weight, bool italic) {
    return make(kFamily, pixelSize, weight, italic);
}

QFont mono(int pixelSize, Weight weight) {
    QFont font = make(kMonoFamily, pixelSize, weight, false);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont symbols(int pixelSize) {
    return make(kSymbolFamily, pixelSize, Weight::regular, false);
}

}  // namespace plovik::Fonts

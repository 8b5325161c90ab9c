#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace plovik::Fonts {

// The faces the app ships, by weight: Plovik Inter in all five, JetBrains Mono in regular, semibold and bold
// (heavier weights fall back to bold).
enum class Weight { regular = 400, medium = 500, semibold = 600, bold = 700, heavy = 800 };

inline const QString kFamily = QStringLiteral("Plovik Inter");  // Inter with tabular digits by default
inline const QString kMonoFamily = QStringLiteral("JetBrains Mono");
inline const QString kSymbolFamily = QStringLiteral("Material Icons");

// The shipped font files, as resource paths.
QStringList files();
// Registers one font file with the application. On failure it says so in one line on standard error and
// returns false; text then keeps the system's font.
bool loadFile(const QString& path);
// Registers every shipped font; the number that failed. Call once, after the application object exists.
int loadAll();

// The app's text font at a size in pixels (logical pixels: the same size on every screen density).
QFont ui(int pixelSize, Weight weight = Weight::regular, bool italic = false);
// The monospaced font.
QFont mono(int pixelSize, Weight weight = Weight::regular);
// The symbol font (used by Symbols).
QFont symbols(int pixelSize);

}  // namespace plovik::Fonts

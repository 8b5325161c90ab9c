#pragma once

#include <QFont>
#include <QList>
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

// The text styles the screens use most: labels and body text of 11 to 15 pixels, regular to heavy, the tiles'
// figures and the monospaced amounts.
QList<QFont> common();
// Shapes and draws a line of letters, digits and signs in `font` into a small image. A face's first text at a size
// builds its shaping tables and draws its glyphs, up to a few milliseconds a style: done ahead, the turn that first
// shows such text doesn't pay for it.
void warm(const QFont& font);

}  // namespace plovik::Fonts

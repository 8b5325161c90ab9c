#pragma once

#include <QColor>
#include <QGradientStops>
#include <QLinearGradient>
#include <QRectF>

// The app's dark palette: every surface, line, text and accent of every screen comes from these colours, so the
// whole interface draws from one small set. Channels are whole numbers out of 255, fully opaque; a view that wants a
// colour fainter applies its own opacity (faded), which multiplies the colour's own alpha.
namespace plovik::Palette {

inline constexpr QColor surfaceDeep{22, 22, 24};     // sheets and the help page
inline constexpr QColor surfacePanel{29, 30, 33};    // panels
inline constexpr QColor surfaceLine{42, 43, 47};     // 1-pixel borders and rules
inline constexpr QColor textPrimary{245, 245, 247};  // main text
inline constexpr QColor textSecondary{161, 161, 168};
inline constexpr QColor textTertiary{142, 142, 150};  // muted text
inline constexpr QColor accentBlue{10, 132, 255};
inline constexpr QColor accentGreen{48, 209, 88};
inline constexpr QColor accentAmber{255, 179, 64};
inline constexpr QColor accentRed{255, 105, 97};
inline constexpr QColor accentPurple{191, 90, 242};
inline constexpr QColor accentYellow{255, 214, 10};
inline constexpr QColor accentMint{52, 211, 153};
inline constexpr QColor accentTeal{20, 184, 166};

// The accent gradient's three colours, evenly spaced from the leading to the trailing edge: what is selected or
// primary is filled with it.
const QGradientStops& accentGradientStops();
// The accent gradient across `area`, left to right.
QLinearGradient accentGradient(const QRectF& area);

// `colour` with its alpha multiplied by `opacity`: a tint at 0.6 faded to 0.7 shows at 0.42.
QColor faded(QColor colour, qreal opacity);
// White at an opacity: the glass look's fills and edges.
QColor white(qreal opacity);

// Gives the application the Fusion style and a dark QPalette of these colours, so the standard widgets that remain
// (scroll bars, text fields, menus, dialogs, tooltips) match the glass kit. Call once, after the application object
// exists and before any window is made.
void applyToApplication();

}  // namespace plovik::Palette

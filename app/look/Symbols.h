#pragma once

#include <QColor>
#include <QRectF>
#include <QStringView>

#include <functional>
#include <span>
#include <string_view>

class QPainter;

// The app's symbols, named as the screens name them ("chart.bar.fill", "checkmark.seal.fill"): each name maps to a
// glyph of the Material Icons font or, where that font has nothing that fits, to an SVG among the app's icons.
// A symbol takes the size and colour it is drawn at; weights are not drawn (both sources have one).
namespace plovik::Symbols {

struct Symbol {
    std::string_view name;
    char16_t glyph = 0;    // the code point in Material Icons, or 0
    std::string_view svg;  // else the resource path of its drawing
};

// Every symbol, sorted by name.
std::span<const Symbol> all();
// The symbol of that name, or nullptr.
const Symbol* find(QStringView name);

// Draws the named symbol centred in `box`, `pixelSize` pixels tall, in `colour`. A name missing from the table
// draws nothing and is reported to the missing-name handler; false then.
bool draw(QPainter& painter, const QRectF& box, QStringView name, int pixelSize, const QColor& colour);

// Called with each name drawn that the table lacks. By default one line on standard error per name; the test
// harnesses make it fail the run, so that a mistyped name cannot reach a screen unnoticed.
// An empty handler restores the default. Gives the handler it replaces.
using MissingNameHandler = std::function<void(QStringView name)>;
MissingNameHandler setMissingNameHandler(MissingNameHandler handler);

}  // namespace plovik::Symbols

/*
 * Builds the Qt palette and the accent helpers from the header's colour constants. darkPalette
 * fills the colour roles from them and is applied, with the Fusion style, by applyToApplication;
 * the gradient helpers share one table of stops built on first use.
 */
#include "app/look/Palette.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace plovik::Palette {
namespace {

QPalette darkPalette() {
    QPalette colours;
    // Sets a role in the Active and Inactive groups only, leaving the Disabled group free for the
    // dimmer text set below.
    const auto both = [&colours](QPalette::ColorRole role, const QColor& colour) {
        colours.setColor(QPalette::Active, role, colour);
        colours.setColor(QPalette::Inactive, role, colour);
    };
    // Sets a role in every colour group, Disabled included, for roles that look the same when a
    // widget is off.
    const auto all = [&colours](QPalette::ColorRole role, const QColor& colour) { colours.setColor(role, colour); };

    all(QPalette::Window, surfaceDeep);
    all(QPalette::Base, surfacePanel);
    all(QPalette::AlternateBase, QColor(34, 35, 39));  // between the panel and its lines: striped rows stay quiet
    all(QPalette::Button, surfacePanel);
    all(QPalette::ToolTipBase, surfacePanel);
    all(QPalette::Light, QColor(58, 59, 64));  // Fusion's bevels and frames, a step either side of the lines
    all(QPalette::Midlight, QColor(50, 51, 55));
    all(QPalette::Mid, surfaceLine);
    all(QPalette::Dark, QColor(16, 16, 18));
    all(QPalette::Shadow, QColor(0, 0, 0));
    all(QPalette::Highlight, QColor(5, 150, 105));  // the accent gradient's middle colour
    all(QPalette::HighlightedText, Qt::white);
    all(QPalette::Link, accentBlue);
    all(QPalette::LinkVisited, accentPurple);
    all(QPalette::BrightText, accentRed);
    all(QPalette::PlaceholderText, textTertiary);

    both(QPalette::WindowText, textPrimary);
    both(QPalette::Text, textPrimary);
    both(QPalette::ButtonText, textPrimary);
    both(QPalette::ToolTipText, textPrimary);
    // Disabled text of every kind drops to the muted colour; a disabled selection below loses the
    // accent and shows in the border colour.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        colours.setColor(QPalette::Disabled, role, textTertiary);
    colours.setColor(QPalette::Disabled, QPalette::ToolTipText, textTertiary);
    colours.setColor(QPalette::Disabled, QPalette::Highlight, surfaceLine);
    return colours;
}

}  // namespace

const QGradientStops& accentGradientStops() {
    // Built once on the first call and handed out by reference, so every gradient shares the same
    // stops.
    static const QGradientStops stops = {
        {0.0, QColor(34, 197, 94)},
        {0.5, QColor(5, 150, 105)},
        {1.0, QColor(13, 148, 136)},
    };
    return stops;
}

QLinearGradient accentGradient(const QRectF& area) {
    // Runs from the top-left to the top-right corner, so the colour changes across the width only
    // and is the same down any column.
    QLinearGradient gradient(area.topLeft(), area.topRight());
    gradient.setStops(accentGradientStops());
    return gradient;
}

QColor faded(QColor colour, qreal opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QColor white(qreal opacity) {
    return faded(QColor(Qt::white), opacity);
}

void applyToApplication() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());
}

}  // namespace plovik::Palette

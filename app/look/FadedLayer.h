#pragma once

#include <QSize>

#include <functional>

class QPainter;

namespace plovik {

// Paints what `draw` draws over the area of `size` from the painter's origin, faded to `opacity` as one picture, as
// if it were a layer: a text on its own capsule is not seen through the capsule, as it would be were each stroke
// faded alone. At the painter's device pixel ratio, so it stays sharp.
void paintFaded(QPainter& painter, QSize size, qreal opacity, const std::function<void(QPainter&)>& draw);

}  // namespace plovik

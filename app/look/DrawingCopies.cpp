#include "app/look/DrawingCopies.h"

#include <cmath>

namespace plovik::DrawingCopyPlace {

namespace {

// Device pixels of room around the bounds: the antialiased edges of round caps and dots reach past them.
int padFor(double scale) {
    return 4 * static_cast<int>(std::ceil(scale));
}

}  // namespace

std::optional<Place> of(const QPainter& painter, const QRectF& bounds) {
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    if (device.type() > QTransform::TxScale || scale != device.m22() || scale <= 0) return std::nullopt;
    const int pad = padFor(scale);
    const QPointF corner = device.map(bounds.topLeft());
    const QPointF origin(std::floor(corner.x()) - pad, std::floor(corner.y()) - pad);
    return Place{device, device * QTransform::fromTranslate(-origin.x(), -origin.y()), origin, scale};
}

QImage blankImage(const Place& place, const QRectF& bounds) {
    // As far past the bounds as the image starts before them.
    const int pad = padFor(place.scale);
    const QRectF reach = place.local.mapRect(bounds);
    QImage image(static_cast<int>(std::ceil(reach.right())) + pad, static_cast<int>(std::ceil(reach.bottom())) + pad,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace plovik::DrawingCopyPlace

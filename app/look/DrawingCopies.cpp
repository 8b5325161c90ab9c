#include "app/look/DrawingCopies.h"

#include "core/common/Prefault.h"

#include <cmath>
#include <cstdlib>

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
    const int width = static_cast<int>(std::ceil(reach.right())) + pad;
    const int height = static_cast<int>(std::ceil(reach.bottom())) + pad;
    if (width <= 0 || height <= 0) return {};
    // A copy is new memory as often as not (a new widget, a new size). Its pages are mapped in one request to the
    // system rather than a page fault each on the fill: under some virtual machines the faults of a tile's copies
    // cost more than drawing them.
    const qsizetype bytesPerLine = qsizetype{width} * 4;
    const size_t bytes = static_cast<size_t>(bytesPerLine) * static_cast<size_t>(height);
    void* data = std::malloc(bytes);
    QImage image;
    if (data != nullptr) {
        prefault(data, bytes);
        image = QImage(static_cast<uchar*>(data), width, height, bytesPerLine, QImage::Format_ARGB32_Premultiplied,
                       [](void* block) { std::free(block); }, data);
    } else {
        image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    }
    image.fill(Qt::transparent);
    return image;
}

}  // namespace plovik::DrawingCopyPlace

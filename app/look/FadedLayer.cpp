/*
 * Draws `draw` into a transparent image sized in device pixels at the target's ratio, then blends
 * that image once at the combined opacity inside a save/restore pair.
 */
#include "app/look/FadedLayer.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

namespace plovik {

void paintFaded(QPainter& painter, QSize size, qreal opacity, const std::function<void(QPainter&)>& draw) {
    // A painter with no device draws at ratio 1.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage layer((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        draw(layerPainter);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

}  // namespace plovik

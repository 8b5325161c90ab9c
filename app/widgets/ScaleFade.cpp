#include "app/widgets/ScaleFade.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace plovik {

ScaleFadeLook appearing(qreal progress, qreal fromScale) {
    return {fromScale + (1 - fromScale) * progress, std::clamp<qreal>(progress, 0, 1)};
}

void setScaleFade(QWidget& widget, ScaleFadeLook look) {
    auto* effect = qobject_cast<ScaleFadeEffect*>(widget.graphicsEffect());
    if (look == ScaleFadeLook{}) {
        if (effect) widget.setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new ScaleFadeEffect(&widget);
        widget.setGraphicsEffect(effect);
    }
    effect->setLook(look);
}

ScaleFadeLook scaleFadeOf(const QWidget& widget) {
    const auto* effect = qobject_cast<const ScaleFadeEffect*>(widget.graphicsEffect());
    return effect ? effect->look() : ScaleFadeLook{};
}

ScaleFadeEffect::ScaleFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void ScaleFadeEffect::setLook(ScaleFadeLook look) {
    if (look == m_look) return;
    m_look = look;
    update();
}

void ScaleFadeEffect::draw(QPainter* painter) {
    if (m_look == ScaleFadeLook{}) {
        drawSource(painter);
        return;
    }
    if (m_look.opacity <= 0) return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull()) return;
    const QRectF area(offset, pixmap.deviceIndependentSize());
    painter->save();
    painter->setOpacity(painter->opacity() * m_look.opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(area.center());
    painter->scale(m_look.scale, m_look.scale);
    painter->translate(-area.center());
    painter->drawPixmap(area.topLeft(), pixmap);
    painter->restore();
}

}  // namespace plovik

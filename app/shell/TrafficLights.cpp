#include "app/shell/TrafficLights.h"

#include "app/shell/WindowFrame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <utility>

namespace plovik {

namespace {

constexpr std::array kLights{TrafficLights::Light::close, TrafficLights::Light::minimize, TrafficLights::Light::zoom};
constexpr QColor kInactive{88, 88, 94};
constexpr QColor kGlyph{0, 0, 0, 150};
constexpr QColor kRim{0, 0, 0, 40};

QColor colourOf(TrafficLights::Light light) {
    switch (light) {
        case TrafficLights::Light::close:
            return {0xFF, 0x5F, 0x57};
        case TrafficLights::Light::minimize:
            return {0xFE, 0xBC, 0x2E};
        case TrafficLights::Light::zoom:
            return {0x28, 0xC8, 0x40};
    }
    return kInactive;
}

void paintGlyph(QPainter& painter, TrafficLights::Light light, QPointF centre) {
    constexpr qreal kArm = 3.0;
    QPen pen(kGlyph, 1.3);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    switch (light) {
        case TrafficLights::Light::close: {
            const qreal d = kArm * 0.8;
            painter.drawLine(centre + QPointF(-d, -d), centre + QPointF(d, d));
            painter.drawLine(centre + QPointF(-d, d), centre + QPointF(d, -d));
            return;
        }
        case TrafficLights::Light::minimize:
            painter.drawLine(centre + QPointF(-kArm, 0), centre + QPointF(kArm, 0));
            return;
        case TrafficLights::Light::zoom:
            painter.drawLine(centre + QPointF(-kArm, 0), centre + QPointF(kArm, 0));
            painter.drawLine(centre + QPointF(0, -kArm), centre + QPointF(0, kArm));
            return;
    }
}

}  // namespace

TrafficLights::Look TrafficLights::look(Light light, bool windowActive, bool hovered, bool pressed) {
    if (!windowActive && !hovered) return {kInactive, false};
    const QColor colour = colourOf(light);
    return {pressed ? colour.darker(125) : colour, hovered};
}

QRect TrafficLights::cell(Light light) {
    return {static_cast<int>(light) * kPitch, 0, kCellWidth, kHeight};
}

void TrafficLights::paint(QPainter& painter, QPointF origin, bool windowActive, bool hovered,
                          std::optional<Light> pressed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (Light light : kLights) {
        const Look shown = look(light, windowActive, hovered, pressed == light);
        const QPointF centre = origin + QRectF(cell(light)).center();
        const QRectF circle(centre.x() - kDiameter / 2.0, centre.y() - kDiameter / 2.0, kDiameter, kDiameter);
        painter.setPen(QPen(kRim, 0.5));
        painter.setBrush(shown.fill);
        painter.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
        if (shown.glyph) paintGlyph(painter, light, centre);
    }
    painter.restore();
}

TrafficLights::TrafficLights(QWidget* parent) : QWidget(parent) {
    setFixedSize(kWidth, kHeight);
    setAttribute(Qt::WA_Hover);
}

void TrafficLights::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QPointF(0, 0), isActiveWindow(), m_hovered, m_pressed);
}

void TrafficLights::enterEvent(QEnterEvent*) {
    m_hovered = true;
    update();
}

void TrafficLights::leaveEvent(QEvent*) {
    m_hovered = false;
    update();
}

void TrafficLights::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = lightAt(event->position().toPoint());
    update();
}

// As a button does: the light acts when released over the light it was pressed on.
void TrafficLights::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const std::optional<Light> pressed = std::exchange(m_pressed, std::nullopt);
    update();
    if (pressed && lightAt(event->position().toPoint()) == pressed) act(*pressed);
}

void TrafficLights::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange) update();
    QWidget::changeEvent(event);
}

std::optional<TrafficLights::Light> TrafficLights::lightAt(QPoint position) const {
    for (Light light : kLights)
        if (cell(light).contains(position)) return light;
    return std::nullopt;
}

void TrafficLights::act(Light light) {
    emit triggered(light);
    QWidget* target = window();
    switch (light) {
        case Light::close:
            target->close();
            return;
        case Light::minimize:
            target->showMinimized();
            return;
        case Light::zoom:
            if (WindowFrame* frame = WindowFrame::of(this))
                frame->fillOrRestore();
            else if (target->isMaximized())
                target->showNormal();
            else
                target->showMaximized();
            return;
    }
}

}  // namespace plovik

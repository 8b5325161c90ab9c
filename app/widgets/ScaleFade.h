#pragma once

#include <QGraphicsEffect>

namespace plovik {

// How a view that comes in looks on its way: scaled around its centre and faded.
struct ScaleFadeLook {
    qreal scale = 1;
    qreal opacity = 1;
    bool operator==(const ScaleFadeLook&) const = default;
};

// The look at `progress` of the spring that brings the view in (0 as it starts, 1 once in; a spring may pass 1 on the
// way): from `fromScale` of its size and transparent to its full size and opacity. The opacity never leaves [0, 1].
ScaleFadeLook appearing(qreal progress, qreal fromScale);

// Shows the widget in the look: through a ScaleFadeEffect while it is on its way, plainly once at the full look.
void setScaleFade(QWidget& widget, ScaleFadeLook look);
// The look the widget is shown in: the full one without the effect.
ScaleFadeLook scaleFadeOf(const QWidget& widget);

// Draws a widget with its children in a ScaleFadeLook; at the full look it draws them as they are.
class ScaleFadeEffect final : public QGraphicsEffect {
    Q_OBJECT

public:
    explicit ScaleFadeEffect(QObject* parent = nullptr);

    void setLook(ScaleFadeLook look);
    ScaleFadeLook look() const { return m_look; }

protected:
    void draw(QPainter* painter) override;

private:
    ScaleFadeLook m_look;
};

}  // namespace plovik

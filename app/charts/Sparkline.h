#pragma once

#include "app/charts/ChartSpec.h"

#include <QColor>
#include <QImage>
#include <QTransform>
#include <QWidget>

#include <vector>

class QPainter;

namespace plovik {

// A trend line of values without axes: the values at x = 0, 1, 2 ... joined by the monotone curve the dollar trend
// also uses (it never overshoots a value), 2 pixels wide with round caps, and a dot on the last value.
struct Sparkline {
    std::vector<double> values;
    QColor tint;

    charts::ChartSpec spec() const;
    void paint(QPainter& painter, const QRectF& bounds) const;
};

// Sparklines drawn once into images and copied after: a tile repaints its sparkline on every frame of its fade, and
// stroking the curve is most of the tile's drawing. Keeps the last two (a period switched back and forth), each for
// its values, tint, bounds and the painter's transform less its whole device pixels, so a copy looks as the drawing
// it stands for.
class SparklineImages {
public:
    void paint(QPainter& painter, const QRectF& bounds, const Sparkline& sparkline);

private:
    struct Drawn {
        std::vector<double> values;
        QColor tint;
        QRectF bounds;
        QTransform device;  // into the image, whose corner is a whole device pixel
        QImage image;
    };
    std::vector<Drawn> m_drawn;
};

// Draws a Sparkline over all of its area.
class SparklineWidget : public QWidget {
    Q_OBJECT

public:
    explicit SparklineWidget(Sparkline sparkline = {}, QWidget* parent = nullptr);

    void setSparkline(Sparkline sparkline);
    const Sparkline& sparkline() const { return m_sparkline; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Sparkline m_sparkline;
};

}  // namespace plovik

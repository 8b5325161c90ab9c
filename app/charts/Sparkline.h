#pragma once

#include "app/charts/ChartSpec.h"
#include "app/look/DrawingCopies.h"

#include <QColor>
#include <QWidget>

#include <utility>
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
// stroking the curve is most of the tile's drawing. Keeps the last two (a period switched back and forth).
class SparklineImages {
public:
    void paint(QPainter& painter, const QRectF& bounds, const Sparkline& sparkline);

private:
    DrawingCopies<std::pair<std::vector<double>, QColor>> m_drawn{2};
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

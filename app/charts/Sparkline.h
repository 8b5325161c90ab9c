#pragma once

#include "app/charts/ChartSpec.h"

#include <QColor>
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

#pragma once

#include "app/charts/ChartSpec.h"

#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QCustomPlot;
class QCPItemText;

namespace plovik::charts {

struct DotHost;
class Plot;

// Draws a ChartSpec with QCustomPlot and reports the pointer in the chart description's terms: point ids for the
// nearest-point interaction, x indexes for the pointer-x one. The only place that knows the chart library.
class ChartWidget : public QWidget {
    Q_OBJECT

public:
    explicit ChartWidget(QWidget* parent = nullptr);
    ~ChartWidget() override;

    void setSpec(ChartSpec spec);
    const ChartSpec& spec() const { return *m_spec; }

    // Between data values and pixels of this widget, so that tests can aim the pointer; valid once shown.
    QPointF pixelForValue(QPointF value) const;
    QPointF valueForPixel(QPointF pixel) const;

    // True while the work pool draws the dots of the current description's large point mark (thousands of
    // points); the chart shows its previous drawing meanwhile, and draws again when they come back.
    bool drawingDots() const;

    // Screens give their charts a height; this is the size a chart takes when they do not.
    QSize sizeHint() const override { return {400, 260}; }

signals:
    void hoveredPointChanged(int id);  // -1: none
    void pointClicked(int id);
    void hoveredIndexChanged(int index);  // -1: none

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hover(QPointF at);
    std::optional<int> pointAt(QPointF at) const;
    void addMarks();
    // Sends a large point mark's dots to the work pool instead of drawing now; false when it draws now.
    bool drawDotsInPool();
    void placeTitles();
    Plot* plot() const;

    QCustomPlot* m_plot;
    std::unique_ptr<DotHost> m_dots;  // kept from chart to chart
    QCPItemText* m_xTitle = nullptr;
    QCPItemText* m_yTitle = nullptr;
    // Shared with the dots' plottable, which draws the ChartSpec's points where they lie (on the pool too): a chat
    // map's tens of thousands of points are neither copied nor, the first time, paged in again on the GUI thread.
    std::shared_ptr<const ChartSpec> m_spec = std::make_shared<const ChartSpec>();
    static constexpr int kPointUnknown = -2;
    int m_hoveredPoint = -1;
    int m_hoveredIndex = -1;
};

}  // namespace plovik::charts

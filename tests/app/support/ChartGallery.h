#pragma once

#include "app/charts/ChartSpec.h"
#include "app/widgets/Backdrop.h"

#include <QString>

#include <vector>

namespace plovik::test {

// Charts of every kind of mark and axis the screens draw, from made-up data: what the team looks at (plovik-shots
// "chart-gallery") and what the chart benchmark builds and paints.
struct GalleryChart {
    QString title;
    charts::ChartSpec spec;
};
std::vector<GalleryChart> galleryCharts();

class ChartGallery : public Backdrop {
    Q_OBJECT

public:
    explicit ChartGallery(QWidget* parent = nullptr);
};

// Metric tiles in their states: rising, falling and unchanged deltas, an unknown value, one trend value, a link with
// an action, a value shrunk to fit (plovik-shots "kit-tiles").
class TileGallery : public Backdrop {
    Q_OBJECT

public:
    explicit TileGallery(QWidget* parent = nullptr);
};

}  // namespace plovik::test

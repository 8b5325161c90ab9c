#include "app/charts/Sparkline.h"

#include "app/charts/MiniChart.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace plovik {

namespace {

constexpr double kStrokeWidth = 2;
constexpr double kLastDotArea = 18;

}  // namespace

charts::ChartSpec Sparkline::spec() const {
    charts::ChartSpec spec;
    spec.x.hidden = true;
    spec.y.hidden = true;
    if (values.empty()) return spec;
    charts::LineMark line;
    for (size_t i = 0; i < values.size(); ++i) line.xs.push_back(static_cast<double>(i));
    line.ys = values;
    line.colour = tint;
    line.width = kStrokeWidth;
    line.interpolation = charts::Interpolation::Monotone;
    spec.marks.emplace_back(std::move(line));
    charts::Point last;
    last.x = static_cast<double>(values.size() - 1);
    last.y = values.back();
    last.area = kLastDotArea;
    last.colour = tint;
    spec.marks.emplace_back(charts::PointMark{{last}, {}});
    return spec;
}

void Sparkline::paint(QPainter& painter, const QRectF& bounds) const {
    charts::MiniChart::paint(painter, bounds, spec());
}

void SparklineImages::paint(QPainter& painter, const QRectF& bounds, const Sparkline& sparkline) {
    const QTransform device = painter.deviceTransform();
    // A copy lands on whole device pixels only under a plain scale.
    if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) {
        sparkline.paint(painter, bounds);
        return;
    }
    // The image starts a few whole device pixels before the corner, for the antialiased edges of the round caps and
    // the last dot, and reaches as far past the bounds.
    const int pad = 4 * static_cast<int>(std::ceil(device.m11()));
    const QPointF corner = device.map(bounds.topLeft());
    const QPointF origin(std::floor(corner.x()) - pad, std::floor(corner.y()) - pad);
    const QTransform local = device * QTransform::fromTranslate(-origin.x(), -origin.y());
    auto found = std::find_if(m_drawn.begin(), m_drawn.end(), [&](const Drawn& drawn) {
        return drawn.device == local && drawn.bounds == bounds && drawn.tint == sparkline.tint &&
               drawn.values == sparkline.values;
    });
    if (found == m_drawn.end()) {
        Drawn drawn{sparkline.values, sparkline.tint, bounds, local, {}};
        const QRectF reach = local.mapRect(bounds);
        drawn.image = QImage(static_cast<int>(std::ceil(reach.right())) + pad,
                             static_cast<int>(std::ceil(reach.bottom())) + pad, QImage::Format_ARGB32_Premultiplied);
        drawn.image.fill(Qt::transparent);
        {
            QPainter onImage(&drawn.image);
            onImage.setTransform(local);
            sparkline.paint(onImage, bounds);
        }
        drawn.image.setDevicePixelRatio(device.m11());
        if (m_drawn.size() == 2) m_drawn.erase(m_drawn.begin());
        m_drawn.push_back(std::move(drawn));
        found = std::prev(m_drawn.end());
    }
    painter.drawImage(device.inverted().map(origin), found->image);
}

SparklineWidget::SparklineWidget(Sparkline sparkline, QWidget* parent)
    : QWidget(parent), m_sparkline(std::move(sparkline)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SparklineWidget::setSparkline(Sparkline sparkline) {
    m_sparkline = std::move(sparkline);
    update();
}

void SparklineWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_sparkline.paint(painter, rect());
}

}  // namespace plovik

#include "app/charts/ChartWidget.h"

#include "app/charts/ChartMath.h"
#include "app/charts/MiniChart.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/platform/PoolWork.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace plovik::charts {

// Dots drawn once and kept, to be copied wherever a dot of the same look falls: a chat map draws thousands, and
// rasterising each as a path is most of the chart's drawing. A dot is keyed by its colour, its shape, its size in
// device pixels to a quarter and where its centre falls within a device pixel to a quarter, so that a copy looks
// as the dot drawn in place does.
class DotStamps {
public:
    // Draws the dot centred at `at`; false when the painter's transform is one a stamp cannot follow.
    bool draw(QPainter* painter, QPointF at, double radius, PointShape shape, QColor colour) {
        const QTransform device = painter->deviceTransform();
        if (device.type() > QTransform::TxScale || device.m11() != device.m22() || device.m11() <= 0) return false;
        const double scale = device.m11();
        const QPointF centre = device.map(at);
        const double left = std::floor(centre.x());
        const double top = std::floor(centre.y());
        const Key key{colour.rgba(), static_cast<int>(shape),
                      static_cast<int>(std::lround(radius * scale * kSizeSteps)),
                      static_cast<int>(std::lround((centre.x() - left) * kPlaceSteps)),
                      static_cast<int>(std::lround((centre.y() - top) * kPlaceSteps))};
        const Stamp& stamp = stampFor(key, colour, scale);
        // The stamp's corner on a whole device pixel, back in the painter's coordinates.
        const QPointF corner = device.inverted().map(QPointF(left - stamp.pad, top - stamp.pad));
        painter->drawImage(corner, stamp.image);
        return true;
    }

private:
    static constexpr int kSizeSteps = 4;
    static constexpr int kPlaceSteps = 4;
    static constexpr size_t kMostStamps = 8192;

    struct Key {
        QRgb colour;
        int shape;
        int size;
        int x;
        int y;
        auto operator<=>(const Key&) const = default;
    };
    struct Stamp {
        QImage image;
        int pad = 0;  // device pixels from the stamp's corner to the pixel the centre falls in
    };

    const Stamp& stampFor(const Key& key, QColor colour, double scale) {
        if (m_scale != scale) m_stamps.clear();
        m_scale = scale;
        if (const auto found = m_stamps.find(key); found != m_stamps.end()) return found->second;
        if (m_stamps.size() >= kMostStamps) m_stamps.clear();
        const double radius = static_cast<double>(key.size) / kSizeSteps;
        Stamp stamp;
        stamp.pad = static_cast<int>(std::ceil(radius)) + 1;
        const int side = 2 * stamp.pad + 2;
        stamp.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        stamp.image.fill(Qt::transparent);
        {
            QPainter painter(&stamp.image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            const QPointF at(stamp.pad + static_cast<double>(key.x) / kPlaceSteps,
                             stamp.pad + static_cast<double>(key.y) / kPlaceSteps);
            drawDot(&painter, at, radius, static_cast<PointShape>(key.shape));
        }
        stamp.image.setDevicePixelRatio(scale);
        return m_stamps.emplace(key, std::move(stamp)).first->second;
    }

public:
    static void drawDot(QPainter* painter, QPointF at, double radius, PointShape shape) {
        if (shape == PointShape::Circle) {
            painter->drawEllipse(at, radius, radius);
        } else {
            const QPointF diamond[] = {at + QPointF(0, -radius), at + QPointF(radius, 0), at + QPointF(0, radius),
                                       at + QPointF(-radius, 0)};
            painter->drawPolygon(diamond, 4);
        }
    }

private:
    double m_scale = 0;
    std::map<Key, Stamp> m_stamps;
};

namespace {

// The painter a point cloud was last drawn with: its device transform and the size of the buffer it paints.
struct PaintTarget {
    QTransform device;
    QSize buffer;
};

// Where a point cloud's dots land: the axes' mappings and the plot as laid out for one chart description, and the
// painter. Dots drawn for equal places are the same pixels.
struct DotPlace {
    struct AxisMap {
        bool log = false;
        double lo = 0;
        double hi = 1;
        double start = 0;  // the pixel of lo
        double span = 0;   // pixels from lo to hi
        // As QCustomPlot maps a value, operation for operation, so that a dot lands on the same pixel either way.
        double pixel(double value) const {
            return log ? std::log(value / lo) / std::log(hi / lo) * span + start
                       : (value - lo) / (hi - lo) * span + start;
        }
        bool operator==(const AxisMap&) const = default;
    };
    uint64_t spec = 0;  // which chart description's points
    AxisMap x;
    AxisMap y;
    QRectF plot;  // a dot whose centre falls outside is left out
    QTransform device;
    QSize buffer;
    bool operator==(const DotPlace&) const = default;
};

DotPlace::AxisMap axisMap(const QCPAxis& axis) {
    const QCPRange range = axis.range();
    const double start = axis.coordToPixel(range.lower);
    return {axis.scaleType() == QCPAxis::stLogarithmic, range.lower, range.upper, start,
            axis.coordToPixel(range.upper) - start};
}

void drawDots(QPainter* painter, const std::vector<Point>& points, const DotPlace& place, DotStamps& stamps) {
    // Copies of drawn dots stand in for antialiased ones only.
    const bool stamped = painter->testRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const Point& p : points) {
        const QPointF at(place.x.pixel(p.x), place.y.pixel(p.y));
        const double radius = symbolDiameter(p.area) / 2;
        if (!(radius > 0) || !place.plot.contains(at)) continue;
        const QColor colour = Palette::faded(p.colour, std::clamp(p.opacity, 0.0, 1.0));
        if (stamped && stamps.draw(painter, at, radius, p.shape, colour)) continue;
        painter->setBrush(colour);
        DotStamps::drawDot(painter, at, radius, p.shape);
    }
}

// The dots of a large cloud drawn on the work pool, into an image the size of the plot's buffer.
struct DotLayer {
    DotPlace place;
    QImage image;
};

// What the work pool draws large clouds with: stamps of its own, the GUI thread's being the GUI thread's alone.
struct PoolDots {
    std::mutex lock;  // over the stamps, for work overtaken while it draws
    DotStamps stamps;
    std::atomic<uint64_t> latest = 0;  // the newest description's count: older work gives up before it starts
};

}  // namespace

// What a chart keeps for its point clouds from one description to the next.
struct DotHost {
    DotStamps stamps;  // the GUI thread's
    std::optional<PaintTarget> target;
    uint64_t spec = 0;                      // the chart descriptions made so far
    std::shared_ptr<const DotLayer> layer;  // the pool's latest drawing
    bool drawing = false;                   // the pool draws the current description's dots
    std::shared_ptr<PoolDots> pool = std::make_shared<PoolDots>();
};

namespace {

// A cloud of this many points or more is drawn on the work pool when its chart changes.
constexpr size_t kPoolDots = 2000;

constexpr int kTickFontSize = 11;
constexpr int kAnnotationFontSize = 10;
constexpr int kTitleGap = 4;  // between the plot's top and a y title above it
constexpr QSize kLegendIcon{8, 8};

void split(const std::vector<QPointF>& points, QVector<double>& xs, QVector<double>& ys) {
    xs.reserve(static_cast<qsizetype>(points.size()));
    ys.reserve(static_cast<qsizetype>(points.size()));
    for (const QPointF& p : points) {
        xs << p.x();
        ys << p.y();
    }
}

// Every point of one mark in one plottable, each with its own size, shape, colour and opacity, drawn in one pass:
// a chat map has thousands, and a plottable per point would cost each its own drawing set-up and legend item.
// A dot at the plot's edge is drawn whole rather than cut by the axes.
class PointCloud : public QCPAbstractPlottable {
public:
    PointCloud(QCPAxis* keyAxis, QCPAxis* valueAxis, std::shared_ptr<const std::vector<Point>> points, DotHost& host)
        : QCPAbstractPlottable(keyAxis, valueAxis), m_points(std::move(points)), m_host(host) {}

    double selectTest(const QPointF&, bool, QVariant*) const override { return -1; }
    QCPRange getKeyRange(bool& found, QCP::SignDomain domain) const override {
        return rangeOf(found, domain, [](const Point& p) { return p.x; });
    }
    QCPRange getValueRange(bool& found, QCP::SignDomain domain, const QCPRange&) const override {
        return rangeOf(found, domain, [](const Point& p) { return p.y; });
    }

    const std::shared_ptr<const std::vector<Point>>& points() const { return m_points; }

    DotPlace place(const PaintTarget& target) const {
        return {m_host.spec,           axisMap(*keyAxis()),
                axisMap(*valueAxis()), QRectF(keyAxis()->axisRect()->rect()).adjusted(-0.5, -0.5, 0.5, 0.5),
                target.device,         target.buffer};
    }

protected:
    QRect clipRect() const override { return mParentPlot ? mParentPlot->viewport() : QRect(); }

    void draw(QCPPainter* painter) override {
        applyScattersAntialiasingHint(painter);
        const PaintTarget target{painter->deviceTransform(),
                                 QSize(painter->device()->width(), painter->device()->height())};
        m_host.target = target;
        const DotPlace here = place(target);
        if (m_host.layer && m_host.layer->place == here) {
            // The pool's drawing, its corner on the buffer's.
            painter->drawImage(target.device.inverted().map(QPointF(0, 0)), m_host.layer->image);
            return;
        }
        drawDots(painter, *m_points, here, m_host.stamps);
    }

    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override {
        if (m_points->empty()) return;
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_points->front().colour);
        painter->drawEllipse(rect);
    }

private:
    template <typename Coordinate>
    QCPRange rangeOf(bool& found, QCP::SignDomain domain, Coordinate coordinate) const {
        QCPRange range(std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity());
        found = false;
        for (const Point& p : *m_points) {
            const double v = coordinate(p);
            if (!std::isfinite(v) || (domain == QCP::sdPositive && v <= 0) || (domain == QCP::sdNegative && v >= 0))
                continue;
            range.lower = std::min(range.lower, v);
            range.upper = std::max(range.upper, v);
            found = true;
        }
        return found ? range : QCPRange();
    }

    std::shared_ptr<const std::vector<Point>> m_points;
    DotHost& m_host;
};

// An axis's ticks, of which it shows only those whose labels stand apart at the axis's current length
// (spacedLabels): the same ticks give every label room on a wide chart and every n-th on a narrow one, ticks bunched
// in a few weeks of a year one label a bunch, and no two labels ever overlap.
class SpacedTicker : public QCPAxisTickerText {
public:
    SpacedTicker(std::vector<Tick> ticks, const QFont& font) : m_ticks(std::move(ticks)) {
        // Measured as QCustomPlot measures the labels it draws.
        const QFontMetrics metrics(font);
        for (const Tick& tick : m_ticks) {
            m_sizes.push_back(
                tick.label.isEmpty()
                    ? QSizeF()
                    : QSizeF(metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignHCenter, tick.label).size()));
        }
        show(all());
    }

    // The room the plot must leave from the widget's leading edge (`room`'s left) for its first label, which would
    // otherwise reach past it and be left out: the plot's left edge L and right edge R move the label's centre to
    // L + f (R - L), f its share of the way along, so L >= (w / 2 - f R) / (1 - f). Nothing for a vertical axis.
    int leadingRoom(const QCPAxis& axis, QRect room) const {
        if (axis.orientation() != Qt::Horizontal) return 0;
        const QRect plot = axis.axisRect()->rect();
        std::optional<size_t> first;
        for (size_t i = 0; i < m_ticks.size(); ++i)
            if (m_sizes[i].width() > 0 && axis.range().contains(m_ticks[i].value) &&
                (!first || m_ticks[i].value < m_ticks[*first].value))
                first = i;
        if (!first || plot.width() <= 0) return 0;
        const double share = (axis.coordToPixel(m_ticks[*first].value) - plot.left()) / plot.width();
        if (!(share >= 0 && share < 1)) return 0;
        const double right = plot.left() + plot.width() - room.left();
        const double lead = (m_sizes[*first].width() / 2 - share * right) / (1 - share);
        return lead > 0 ? static_cast<int>(std::ceil(lead)) + 1 : 0;
    }

    // Keeps the labels that stand apart where the axis lies now, within `room` (the plot's viewport, outside which
    // QCustomPlot leaves a label out); true when that changes what the axis shows.
    bool fit(const QCPAxis& axis, QRect room) {
        const bool horizontal = axis.orientation() == Qt::Horizontal;
        std::vector<size_t> inRange;
        std::vector<AxisLabel> labels;
        for (size_t i = 0; i < m_ticks.size(); ++i) {
            if (!axis.range().contains(m_ticks[i].value)) continue;
            inRange.push_back(i);
            labels.push_back(
                {axis.coordToPixel(m_ticks[i].value), horizontal ? m_sizes[i].width() : m_sizes[i].height()});
        }
        const Range extent = horizontal ? Range{static_cast<double>(room.left()), room.left() + room.width() + 0.0}
                                        : Range{static_cast<double>(room.top()), room.top() + room.height() + 0.0};
        std::vector<size_t> shown;
        for (size_t k : spacedLabels(labels, horizontal ? kHorizontalGap : kVerticalGap, extent))
            shown.push_back(inRange[k]);
        std::sort(shown.begin(), shown.end());
        if (shown == m_shown) return false;
        show(std::move(shown));
        return true;
    }

private:
    static constexpr double kHorizontalGap = 8;
    static constexpr double kVerticalGap = 4;

    std::vector<size_t> all() const {
        std::vector<size_t> every(m_ticks.size());
        for (size_t i = 0; i < every.size(); ++i) every[i] = i;
        return every;
    }

    void show(std::vector<size_t> shown) {
        clear();
        for (size_t i : shown) addTick(m_ticks[i].value, m_ticks[i].label);
        m_shown = std::move(shown);
    }

    std::vector<Tick> m_ticks;
    std::vector<QSizeF> m_sizes;
    std::vector<size_t> m_shown;
};

}  // namespace

// QCustomPlot drawn when it is painted rather than on every change. QCustomPlot draws its whole chart into its
// buffer on each resize and each replot: a screen that shows a chart, then fits its height, then lays out again drew
// a large chart three times in one turn of the event loop, for one frame. Here a change only marks the drawing stale,
// and the next paint draws it once, at the size it is shown at.
class Plot : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;

    // The layout step alone: a chart whose dots the pool draws needs the axes' places before its drawing.
    void layOut() {
        updateLayout();
        m_laidOut = true;
    }

    void replotLater() {
        m_stale = true;
        m_laidOut = false;
        update();
    }

    // The axes' places for the current description and size, before the paint that draws them.
    void layOutIfStale() {
        if (m_stale && !m_laidOut) layOut();
    }

    // The room kept around the plot for what reaches past it; the leading side gets more when the first x label
    // needs it.
    void setMargins(QMargins margins) { m_margins = margins; }

protected:
    void resizeEvent(QResizeEvent*) override {
        setViewport(rect());
        replotLater();
    }

    // Each layout gives the axes the labels they have room for at its size, and lays out again when that changed:
    // the y axis first, since its labels' width sets the plot's and so where the x labels fall. Fewer y labels only
    // widen the plot, which moves the x labels further apart, so the x labels fitted last still stand apart. Before
    // the x labels, the plot leaves the first of them room at the leading edge.
    void updateLayout() override {
        axisRect()->setMinimumMargins(m_margins);
        QCustomPlot::updateLayout();
        if (auto* ticker = spacedTicker(yAxis2); ticker && ticker->fit(*yAxis2, viewport()))
            QCustomPlot::updateLayout();
        if (auto* ticker = spacedTicker(xAxis)) {
            if (const int lead = ticker->leadingRoom(*xAxis, viewport()); lead > m_margins.left()) {
                axisRect()->setMinimumMargins(QMargins(lead, m_margins.top(), m_margins.right(), m_margins.bottom()));
                QCustomPlot::updateLayout();
            }
            if (ticker->fit(*xAxis, viewport())) QCustomPlot::updateLayout();
        }
    }

    void paintEvent(QPaintEvent* event) override {
        if (m_stale) {
            m_stale = false;
            // The drawing asks for a repaint when done, which this paint is: kept from queueing another.
            setAttribute(Qt::WA_UpdatesDisabled, true);
            replot(rpQueuedRefresh);
            setAttribute(Qt::WA_UpdatesDisabled, false);
        }
        QCustomPlot::paintEvent(event);
    }

private:
    static SpacedTicker* spacedTicker(QCPAxis* axis) {
        return axis->visible() ? dynamic_cast<SpacedTicker*>(axis->ticker().data()) : nullptr;
    }

    bool m_stale = true;
    bool m_laidOut = false;
    QMargins m_margins;
};

namespace {

// Bars with rounded corners, each filled with the gradient over its own height; the legend shows a dot.
class RoundedBars : public QCPBars {
public:
    RoundedBars(QCPAxis* keyAxis, QCPAxis* valueAxis, double radius) : QCPBars(keyAxis, valueAxis), m_radius(radius) {}

protected:
    void draw(QCPPainter* painter) override {
        if (!mKeyAxis || !mValueAxis || mDataContainer->isEmpty()) return;
        QCPBarsDataContainer::const_iterator begin;
        QCPBarsDataContainer::const_iterator end;
        getVisibleDataBounds(begin, end);
        applyFillAntialiasingHint(painter);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mBrush);
        for (auto it = begin; it != end; ++it) {
            if (!std::isfinite(it->key) || !std::isfinite(it->value)) continue;
            painter->drawPath(Shapes::roundedRect(getBarRect(it->key, it->value).normalized(), m_radius));
        }
    }

    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mBrush);
        painter->drawEllipse(rect);
    }

private:
    double m_radius;
};

// A line. One of more points than the plot has pixels across (a long chat's sizes, thinned to what its columns
// show) is stroked segment by segment with flat ends: its segments are shorter than the pen is wide, so no join can
// be seen, and the round joins of one stroked polyline were most of the chart's drawing (80 ms for 5,000 points
// against 2 ms). Lines with room between their points keep their round joins.
class LineCurve : public QCPCurve {
public:
    using QCPCurve::QCPCurve;

protected:
    void drawCurveLine(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        if (lines.size() <= mKeyAxis->axisRect()->width() || painter->pen().style() != Qt::SolidLine) {
            QCPCurve::drawCurveLine(painter, lines);
            return;
        }
        applyDefaultAntialiasingHint(painter);
        QPen pen = painter->pen();
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        QVector<QLineF> segments;
        segments.reserve(lines.size());
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (qIsFinite(lines[i - 1].y()) && qIsFinite(lines[i].y())) segments.append(QLineF(lines[i - 1], lines[i]));
        painter->drawLines(segments);
    }
};

// The area under a line. One denser than its pixels (a long chat's sizes, each compaction a steep drop) is filled
// in pieces of a few dozen points without antialiasing: Qt's rasteriser took 20 to 50 ms over one outline of a
// thousand steep teeth and about 2 over the pieces. Filled so, the pieces meet without a seam, and the
// line drawn over the area hides its steps of a pixel. The gradient still spans the whole area, not each piece.
class AreaGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;

protected:
    void drawFill(QCPPainter* painter, QVector<QPointF>* lines) const override {
        if (mChannelFillGraph || lines->size() < 2 || lines->size() <= mKeyAxis->axisRect()->width() ||
            mKeyAxis->orientation() != Qt::Horizontal) {
            QCPGraph::drawFill(painter, lines);
            return;
        }
        const double base = getFillBasePoint(lines->first()).y();
        double top = base;
        double bottom = base;
        for (const QPointF& p : *lines) {
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        const QRectF box(QPointF(lines->first().x(), top), QPointF(lines->last().x(), bottom));
        if (const QGradient* gradient = painter->brush().gradient();
            gradient && gradient->type() == QGradient::LinearGradient &&
            gradient->coordinateMode() == QGradient::ObjectMode) {
            const auto* linear = static_cast<const QLinearGradient*>(gradient);
            const auto at = [&](QPointF share) {
                return QPointF(box.left() + share.x() * box.width(), box.top() + share.y() * box.height());
            };
            QLinearGradient whole(at(linear->start()), at(linear->finalStop()));
            whole.setStops(gradient->stops());
            whole.setSpread(gradient->spread());
            painter->setBrush(whole);
        }
        painter->setAntialiasing(false);
        constexpr qsizetype kPiece = 48;
        for (qsizetype start = 0; start + 1 < lines->size(); start += kPiece) {
            const qsizetype end = std::min(start + kPiece, lines->size() - 1);
            QPolygonF piece;
            piece.reserve(end - start + 3);
            for (qsizetype i = start; i <= end; ++i) piece << lines->at(i);
            piece << QPointF(lines->at(end).x(), base) << QPointF(lines->at(start).x(), base);
            painter->drawPolygon(piece);
        }
    }
};

bool byValue(const Tick& a, const Tick& b) {
    return a.value < b.value;
}

// The look every axis shares: grid lines and labels only, no base line or tick marks.
void styleAxis(QCPAxis* axis) {
    axis->setBasePen(Qt::NoPen);
    axis->setTickPen(Qt::NoPen);
    axis->setSubTickPen(Qt::NoPen);
    axis->setTickLength(0, 0);
    axis->setSubTicks(false);
    axis->setTickLabelFont(Fonts::ui(kTickFontSize));
    axis->setTickLabelColor(Palette::textTertiary);
    axis->setTickLabelPadding(6);
    axis->setLabelFont(Fonts::ui(kTickFontSize));
    axis->setLabelPadding(2);
    axis->grid()->setSubGridVisible(false);
    axis->grid()->setZeroLinePen(Qt::NoPen);
}

// Sets the axis up and gives the ticks it shows.
std::vector<Tick> setUpAxis(QCPAxis* axis, const Axis& spec, Range range) {
    axis->setVisible(!spec.hidden);
    axis->setScaleType(spec.scale == AxisScale::Logarithmic ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    axis->setRange(range.lo, range.hi);
    std::vector<Tick> ticks;
    if (!spec.hidden) ticks = axisTicks(spec, range, QTimeZone::systemTimeZone());
    auto ticker = QSharedPointer<SpacedTicker>::create(ticks, axis->tickLabelFont());
    ticker->setSubTickCount(0);
    axis->setTicker(ticker);
    axis->grid()->setVisible(spec.grid.has_value() && !spec.hidden);
    axis->grid()->setPen(QPen(spec.grid.value_or(Qt::transparent), 1));
    return ticks;
}

// Whether a tick sits at the end of the range, where half its label reaches past the plot.
bool atEnd(const std::vector<Tick>& ticks, bool last, double end) {
    if (ticks.empty()) return false;
    const double value = last ? std::max_element(ticks.begin(), ticks.end(), byValue)->value
                              : std::min_element(ticks.begin(), ticks.end(), byValue)->value;
    return std::abs(value - end) <= 1e-9 * std::max(1.0, std::abs(end));
}

QCPItemText* addText(QCustomPlot* plot, const QString& text, const QFont& font, const QColor& colour) {
    auto* item = new QCPItemText(plot);
    item->setClipToAxisRect(false);
    item->setFont(font);
    item->setColor(colour);
    item->setText(text);
    return item;
}

}  // namespace

ChartWidget::ChartWidget(QWidget* parent)
    : QWidget(parent), m_plot(new Plot(this)), m_dots(std::make_unique<DotHost>()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plot);
    m_plot->setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_plot->setBackground(Qt::transparent);
    m_plot->setAntialiasedElements(QCP::aeAll);
    // Nothing is drawn on QCustomPlot's own overlay layer (it holds the selection rectangle, which these charts do
    // not use), yet it has a buffer of the chart's size to itself: drawn into the buffer below it, a chart needs one
    // buffer rather than two. A first drawing took 14-23 ms with two buffers and 4-7 ms with one, most of it mapping
    // the new buffers' memory.
    m_plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    m_plot->setMouseTracking(true);
    // QCustomPlot keeps every mouse event from its parents, the wheel included; it accepts the presses, moves and
    // releases it handles anyway, so letting them through changes nothing but the wheel, which the filter below
    // leaves unaccepted for the page.
    m_plot->setAttribute(Qt::WA_NoMousePropagation, false);
    m_plot->installEventFilter(this);
    // The y labels sit on the trailing side.
    m_plot->yAxis->setVisible(false);
    m_plot->yAxis2->setVisible(true);
    m_plot->xAxis2->setVisible(false);
    for (QCPAxis* axis : {m_plot->xAxis, m_plot->yAxis2}) styleAxis(axis);

    // The legend is a row under the plot, starting at its leading edge; an empty element after it takes the rest.
    auto* legendRow = new QCPLayoutGrid;
    m_plot->plotLayout()->addElement(1, 0, legendRow);
    m_plot->plotLayout()->setRowStretchFactor(1, 0.001);
    m_plot->plotLayout()->setRowSpacing(0);
    legendRow->setMargins(QMargins(0, 6, 0, 0));
    legendRow->addElement(0, 0, m_plot->legend);
    legendRow->addElement(0, 1, new QCPLayoutElement(m_plot));
    legendRow->setColumnStretchFactor(0, 0.001);
    QCPLegend* legend = m_plot->legend;
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);
    legend->setFont(Fonts::ui(kTickFontSize));
    legend->setTextColor(Palette::textSecondary);
    legend->setIconSize(kLegendIcon);
    legend->setIconTextPadding(5);
    legend->setColumnSpacing(14);
    legend->setMargins(QMargins(0, 0, 0, 0));
    connect(m_plot, &QCustomPlot::afterLayout, this, &ChartWidget::placeTitles);
}

ChartWidget::~ChartWidget() = default;

void ChartWidget::setSpec(ChartSpec spec) {
    m_spec = std::make_shared<const ChartSpec>(std::move(spec));
    ++m_dots->spec;
    m_dots->drawing = false;
    // The ids now name the new chart's points: the next pointer move reports its point even when the id is the same.
    m_hoveredPoint = kPointUnknown;
    m_plot->clearPlottables();
    m_plot->clearItems();
    const ChartRanges ranges = chartRanges(*m_spec);
    addMarks();
    setUpAxis(m_plot->xAxis, m_spec->x, ranges.x);
    const std::vector<Tick> yTicks = setUpAxis(m_plot->yAxis2, m_spec->y, ranges.y);

    // Axis titles sit at the trailing end: the x title under the tick labels at the right, the y title above the
    // plot at the right. QCustomPlot centres its own axis label, so the x label is kept, invisible, only to reserve
    // the row, and both titles are placed after each layout (placeTitles).
    const bool xTitled = !m_spec->x.hidden && !m_spec->x.title.isEmpty();
    const bool yTitled = !m_spec->y.hidden && !m_spec->y.title.isEmpty();
    m_plot->xAxis->setLabel(xTitled ? m_spec->x.title : QString());
    m_plot->xAxis->setLabelColor(Qt::transparent);
    const QFont titleFont = Fonts::ui(kTickFontSize);
    m_xTitle = xTitled ? addText(m_plot, m_spec->x.title, titleFont, Palette::textTertiary) : nullptr;
    m_yTitle = yTitled ? addText(m_plot, m_spec->y.title, titleFont, Palette::textTertiary) : nullptr;
    for (QCPItemText* title : {m_xTitle, m_yTitle}) {
        if (!title) continue;
        title->position->setType(QCPItemPosition::ptAbsolute);
        title->setPositionAlignment(Qt::AlignRight | Qt::AlignBottom);
    }

    // Room around the plot for what reaches past it: QCustomPlot leaves out a tick label that the widget's edge
    // would cut, so a label on the plot's corner needs half its size; the y title and the annotation of a
    // horizontal rule at the top sit above the plot.
    const QFontMetrics tickMetrics(Fonts::ui(kTickFontSize));
    int top = yTitled ? QFontMetrics(titleFont).height() + kTitleGap : 0;
    if (atEnd(yTicks, true, ranges.y.hi)) top = std::max(top, tickMetrics.height() / 2 + 1);
    for (const Mark& mark : m_spec->marks)
        if (const auto* rule = std::get_if<RuleMark>(&mark);
            rule && rule->orientation == RuleOrientation::Horizontal && !rule->annotation.isEmpty())
            top = std::max(top, QFontMetrics(Fonts::ui(kAnnotationFontSize, Fonts::Weight::semibold)).height() + 2);
    plot()->setMargins(QMargins(0, top, 0, 0));

    // Annotations sit at the top leading corner of their rule: the top of the plot for a vertical one, the plot's
    // leading edge for a horizontal one.
    for (int i = 0; i < m_plot->itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(m_plot->item(i));
        if (!text || text == m_xTitle || text == m_yTitle) continue;
        const bool horizontal = text->property("horizontal").toBool();
        text->position->setCoords(horizontal ? ranges.x.lo : text->position->coords().x(),
                                  horizontal ? text->position->coords().y() : ranges.y.hi);
    }

    // Only named marks have a legend entry.
    for (int i = 0; i < m_plot->plottableCount(); ++i)
        if (m_plot->plottable(i)->name().isEmpty()) m_plot->plottable(i)->removeFromLegend();
    m_plot->legend->setVisible(m_spec->legend.shown && m_plot->legend->itemCount() > 0);
    m_plot->plotLayout()->element(1, 0)->setVisible(m_plot->legend->visible());
    // A hidden chart is drawn when it is shown, at the size it is shown at.
    if (!isVisible() || !drawDotsInPool()) plot()->replotLater();
}

bool ChartWidget::drawDotsInPool() {
    // The pool draws the dots into an image the plot then copies whole: thousands of dots take the GUI thread longer
    // than a frame. It needs the painter the plot draws with, known once the plot has drawn a cloud, and one that
    // only scales (the image is copied pixel for pixel).
    const std::optional<PaintTarget>& target = m_dots->target;
    if (!target || target->device.type() > QTransform::TxScale || target->device.m11() != target->device.m22())
        return false;
    const PointCloud* large = nullptr;
    for (int i = 0; i < m_plot->plottableCount(); ++i) {
        const auto* cloud = dynamic_cast<const PointCloud*>(m_plot->plottable(i));
        if (!cloud || cloud->points()->size() < kPoolDots) continue;
        if (large) return false;  // one drawing per chart
        large = cloud;
    }
    if (!large) return false;

    // Until the dots come back, the plot's buffer keeps the previous drawing, which its paints show.
    plot()->layOut();
    const DotPlace place = large->place(*target);
    m_dots->pool->latest = place.spec;
    m_dots->drawing = true;
    auto work = [pool = m_dots->pool, points = large->points(), place]() -> std::shared_ptr<const DotLayer> {
        if (pool->latest != place.spec) return nullptr;
        QImage image(place.buffer, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setTransform(place.device);
            const std::lock_guard lock(pool->lock);
            drawDots(&painter, *points, place, pool->stamps);
        }
        image.setDevicePixelRatio(place.device.m11());
        return std::make_shared<const DotLayer>(DotLayer{place, std::move(image)});
    };
    runInPool(this, std::move(work), [this](std::shared_ptr<const DotLayer> layer) {
        if (!layer || layer->place.spec != m_dots->spec) return;  // overtaken by a newer description
        m_dots->drawing = false;
        m_dots->layer = std::move(layer);
        plot()->replotLater();
    });
    return true;
}

bool ChartWidget::drawingDots() const {
    return m_dots->drawing;
}

Plot* ChartWidget::plot() const {
    return static_cast<Plot*>(m_plot);
}

void ChartWidget::addMarks() {
    QCPAxis* xAxis = m_plot->xAxis;
    QCPAxis* yAxis = m_plot->yAxis2;
    for (const Mark& mark : m_spec->marks) {
        if (const auto* line = std::get_if<LineMark>(&mark)) {
            auto* curve = new LineCurve(xAxis, yAxis);
            QVector<double> xs;
            QVector<double> ys;
            split(shapedLine(line->xs, line->ys, line->interpolation), xs, ys);
            curve->setData(xs, ys);
            curve->setPen(MiniChart::strokePen(line->colour, line->width, line->dash, Qt::RoundCap));
            curve->setName(line->name);
        } else if (const auto* area = std::get_if<AreaMark>(&mark)) {
            auto* graph = new AreaGraph(xAxis, yAxis);
            QVector<double> xs;
            QVector<double> ys;
            split(shapedLine(area->xs, area->ys, area->interpolation), xs, ys);
            graph->setData(xs, ys, true);
            graph->setPen(Qt::NoPen);
            graph->setBrush(MiniChart::verticalBrush(area->fill));
            graph->setName(area->name);
        } else if (const auto* points = std::get_if<PointMark>(&mark)) {
            // The points stay in the chart's ChartSpec, which the plottable keeps alive.
            auto* cloud = new PointCloud(xAxis, yAxis,
                                         std::shared_ptr<const std::vector<Point>>(m_spec, &points->points), *m_dots);
            cloud->setName(points->name);
        } else if (const auto* bars = std::get_if<BarMark>(&mark)) {
            auto* plottable = new RoundedBars(xAxis, yAxis, bars->cornerRadius);
            QVector<double> xs;
            for (double x : bars->xs) xs << x + bars->offset;
            plottable->setData(xs, QVector<double>(bars->ys.begin(), bars->ys.end()), true);
            plottable->setWidth(bars->width);
            plottable->setBrush(MiniChart::verticalBrush(bars->fill));
            plottable->setName(bars->name);
        } else if (const auto* rule = std::get_if<RuleMark>(&mark)) {
            auto* item = new QCPItemStraightLine(m_plot);
            item->setClipAxisRect(m_plot->axisRect());
            const bool horizontal = rule->orientation == RuleOrientation::Horizontal;
            for (auto* position : {item->point1, item->point2}) position->setAxes(xAxis, yAxis);
            item->point1->setCoords(horizontal ? 0 : rule->value, horizontal ? rule->value : 0);
            item->point2->setCoords(horizontal ? 1 : rule->value, horizontal ? rule->value : 1);
            item->setPen(MiniChart::strokePen(rule->colour, rule->width, rule->dash, Qt::FlatCap));
            if (rule->annotation.isEmpty()) continue;
            QColor colour = rule->colour;
            colour.setAlphaF(1);
            auto* text =
                addText(m_plot, rule->annotation, Fonts::ui(kAnnotationFontSize, Fonts::Weight::semibold), colour);
            text->position->setAxes(xAxis, yAxis);
            text->position->setType(QCPItemPosition::ptPlotCoords);
            text->setPositionAlignment(Qt::AlignLeft | (horizontal ? Qt::AlignBottom : Qt::AlignTop));
            text->setPadding(QMargins(3, 1, 3, 1));
            text->setProperty("horizontal", horizontal);
            text->position->setCoords(horizontal ? 0 : rule->value, rule->value);
        }
    }
}

void ChartWidget::placeTitles() {
    const QRect plot = m_plot->axisRect()->rect();
    if (m_xTitle) {
        const QRect outer = m_plot->axisRect()->outerRect();
        m_xTitle->position->setCoords(plot.right() + 1, outer.bottom() + 1 - m_plot->xAxis->padding());
    }
    if (m_yTitle) m_yTitle->position->setCoords(m_plot->axisRect()->outerRect().right() + 1, plot.top() - kTitleGap);
    // A vertical rule's annotation reads from the rule to the right; one that would run past the plot, as at a
    // rule on the last date, reads to the left of its rule instead. Annotations that would overlap go down a line.
    std::vector<std::pair<double, QCPItemText*>> annotations;
    for (int i = 0; i < m_plot->itemCount(); ++i) {
        auto* text = qobject_cast<QCPItemText*>(m_plot->item(i));
        if (!text || text == m_xTitle || text == m_yTitle || text->property("horizontal").toBool()) continue;
        annotations.emplace_back(m_plot->xAxis->coordToPixel(text->position->coords().x()), text);
    }
    std::stable_sort(annotations.begin(), annotations.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<double> lineEnds;  // the right end of the last annotation on each line
    for (const auto& [x, text] : annotations) {
        // The box QCustomPlot draws the text in.
        const QRect box = QFontMetrics(text->font())
                              .boundingRect(0, 0, 0, 0, Qt::TextDontClip | text->textAlignment(), text->text())
                              .marginsAdded(text->padding());
        const bool before = x + box.width() > plot.right() + 1;
        const double left = before ? x - box.width() : x;
        size_t line = 0;
        while (line < lineEnds.size() && lineEnds[line] > left) ++line;
        if (line == lineEnds.size()) lineEnds.push_back(0);
        lineEnds[line] = left + box.width();
        text->setPositionAlignment((before ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        text->position->setTypeY(QCPItemPosition::ptAbsolute);
        text->position->setCoords(text->position->coords().x(), plot.top() + static_cast<double>(line) * box.height());
    }
}

QPointF ChartWidget::pixelForValue(QPointF value) const {
    plot()->layOutIfStale();
    return QPointF(m_plot->pos()) +
           QPointF(m_plot->xAxis->coordToPixel(value.x()), m_plot->yAxis2->coordToPixel(value.y()));
}

QPointF ChartWidget::valueForPixel(QPointF pixel) const {
    plot()->layOutIfStale();
    const QPointF local = pixel - QPointF(m_plot->pos());
    return {m_plot->xAxis->pixelToCoord(local.x()), m_plot->yAxis2->pixelToCoord(local.y())};
}

std::optional<int> ChartWidget::pointAt(QPointF at) const {
    const auto* nearest = std::get_if<NearestPoint>(&m_spec->interaction);
    if (!nearest) return std::nullopt;
    std::vector<QPointF> pixels;
    std::vector<int> ids;
    for (const Mark& mark : m_spec->marks) {
        if (const auto* points = std::get_if<PointMark>(&mark)) {
            for (const Point& p : points->points) {
                pixels.push_back(pixelForValue({p.x, p.y}));
                ids.push_back(p.id);
            }
        }
    }
    const std::optional<size_t> found = nearestWithin(pixels, at, nearest->radius, nearest->inclusive);
    return found ? std::optional<int>(ids[*found]) : std::nullopt;
}

void ChartWidget::hover(QPointF at) {
    const int point = pointAt(at).value_or(-1);
    if (point != m_hoveredPoint) {
        m_hoveredPoint = point;
        emit hoveredPointChanged(point);
    }
    int index = -1;
    if (const auto* pointer = std::get_if<PointerIndex>(&m_spec->interaction)) {
        const std::optional<size_t> found = pointer->xs ? indexForX(*pointer->xs, valueForPixel(at).x()) : std::nullopt;
        index = found ? static_cast<int>(*found) : -1;
    }
    if (index != m_hoveredIndex) {
        m_hoveredIndex = index;
        emit hoveredIndexChanged(index);
    }
}

bool ChartWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_plot) {
        switch (event->type()) {
            case QEvent::MouseMove:
                hover(static_cast<QMouseEvent*>(event)->position() + QPointF(m_plot->pos()));
                break;
            case QEvent::Leave:
                hover({-1e9, -1e9});
                break;
            case QEvent::MouseButtonRelease:
                if (const std::optional<int> id =
                        pointAt(static_cast<QMouseEvent*>(event)->position() + QPointF(m_plot->pos())))
                    emit pointClicked(*id);
                break;
            case QEvent::Wheel:
                // The charts do not zoom, yet QCustomPlot takes every wheel event: kept from it and left unaccepted,
                // the wheel goes on to the page, which scrolls past the chart.
                event->ignore();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace plovik::charts

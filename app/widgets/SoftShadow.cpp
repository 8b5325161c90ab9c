#include "app/widgets/SoftShadow.h"

#include <QAbstractScrollArea>
#include <QCache>
#include <QEvent>
#include <QHashFunctions>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRegion>
#include <QSplitter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace plovik::SoftShadow {
namespace {

// Everything that changes a shadow's pixels, in device pixels (hundredths where fractions matter).
struct Key {
    int width = 0;
    int height = 0;
    int cornerRadius = 0;
    int blurRadius = 0;
    QRgb colour = 0;
    bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
    return qHashMulti(seed, key.width, key.height, key.cornerRadius, key.blurRadius, key.colour);
}

int hundredths(qreal value) {
    return static_cast<int>(std::lround(value * 100));
}

int margin(qreal sigma) {
    return static_cast<int>(std::ceil(3 * sigma)) + 1;  // the Gaussian's tail beyond 3 sigma is invisible
}

std::vector<float> gaussianKernel(qreal sigma) {
    const int half = margin(sigma) - 1;
    std::vector<float> kernel(static_cast<size_t>(2 * half + 1));
    float sum = 0;
    for (int i = -half; i <= half; ++i) {
        const auto weight = static_cast<float>(std::exp(-(i * i) / (2 * sigma * sigma)));
        kernel[static_cast<size_t>(i + half)] = weight;
        sum += weight;
    }
    for (float& weight : kernel) weight /= sum;
    return kernel;
}

// One pass of the separable Gaussian over `from` (width × height, row-major), along x when `step` is 1 and along y
// when it is `width`; samples beyond the edge are 0, which the margin guarantees anyway.
void blurPass(const std::vector<float>& from, std::vector<float>& to, int width, int height, bool alongX,
              const std::vector<float>& kernel) {
    const int half = static_cast<int>(kernel.size() / 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int k = -half; k <= half; ++k) {
                const int sx = alongX ? x + k : x;
                const int sy = alongX ? y : y + k;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height) continue;
                sum += kernel[static_cast<size_t>(k + half)] * from[static_cast<size_t>(sy * width + sx)];
            }
            to[static_cast<size_t>(y * width + x)] = sum;
        }
}

uint64_t& madeCount() {
    static uint64_t count = 0;
    return count;
}

QImage makeImage(const Key& key) {
    const qreal sigma = key.blurRadius / 100.0;
    const int border = margin(sigma);
    const int width = key.width + 2 * border;
    const int height = key.height + 2 * border;

    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter shape(&mask);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.setPen(Qt::NoPen);
        shape.setBrush(Qt::black);
        const qreal radius = key.cornerRadius / 100.0;
        shape.drawRoundedRect(QRectF(border, border, key.width, key.height), radius, radius);
    }
    std::vector<float> alpha(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) alpha[static_cast<size_t>(y * width + x)] = line[x] / 255.0f;
    }
    std::vector<float> across(alpha.size());
    const std::vector<float> kernel = gaussianKernel(sigma);
    blurPass(alpha, across, width, height, true, kernel);
    blurPass(across, alpha, width, height, false, kernel);

    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    const QColor colour = QColor::fromRgba(key.colour);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float a = std::clamp(alpha[static_cast<size_t>(y * width + x)], 0.0f, 1.0f) * colour.alphaF();
            line[x] =
                qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), static_cast<int>(a * 255 + 0.5f)));
        }
    }
    ++madeCount();
    return image;
}

// Shadows of the shapes on screen; a few megapixels hold every shadow of several windows, and a slide that makes
// one per frame only pushes out the oldest.
QCache<Key, QImage>& cache() {
    static QCache<Key, QImage> images(4 * 1024 * 1024);
    return images;
}

// The shadow image of a shape of `size` (device-independent pixels), from the cache or made now; `uncached` holds
// one larger than the whole cache.
const QImage& shadowImage(qreal ratio, const QSizeF& size, qreal cornerRadius, qreal blurRadius, const QColor& colour,
                          QImage& uncached) {
    const Key key{
        std::max(1, static_cast<int>(std::lround(size.width() * ratio))),
        std::max(1, static_cast<int>(std::lround(size.height() * ratio))),
        hundredths(std::min(cornerRadius, std::min(size.width(), size.height()) / 2) * ratio),
        std::max(1, hundredths(blurRadius * ratio)),
        colour.rgba(),
    };
    if (const QImage* image = cache().object(key)) return *image;
    auto made = std::make_unique<QImage>(makeImage(key));
    made->setDevicePixelRatio(ratio);
    const qsizetype cost = static_cast<qsizetype>(made->width()) * made->height();
    if (cost > cache().maxCost()) {
        uncached = std::move(*made);  // larger than the whole cache: drawn once, not kept
        return uncached;
    }
    const QImage* image = made.get();
    cache().insert(key, made.release(), cost);
    return *image;
}

}  // namespace

void draw(QPainter& painter, const QRectF& shape, qreal cornerRadius, qreal blurRadius, const QColor& colour,
          QPointF offset) {
    drawStretched(painter, shape, shape.size(), cornerRadius, blurRadius, colour, offset);
}

void drawStretched(QPainter& painter, const QRectF& shape, const QSizeF& madeFor, qreal cornerRadius, qreal blurRadius,
                   const QColor& colour, QPointF offset) {
    if (shape.isEmpty() || madeFor.isEmpty() || colour.alpha() == 0) return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage uncached;
    const QImage& image = shadowImage(ratio, madeFor, cornerRadius, blurRadius, colour, uncached);
    // The image is the shape's size plus the blur's margin on every side: centring it centres the shape. Stretched,
    // the margins keep their size and the shape's part takes the new one.
    QSizeF size(image.width() / ratio, image.height() / ratio);
    if (madeFor != shape.size()) size += shape.size() - madeFor;
    const QPointF centre = shape.center() + offset;
    painter.drawImage(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size), image);
}

namespace {

QMargins spreadBy(int spread, QPointF offset) {
    const int dx = static_cast<int>(std::ceil(std::abs(offset.x())));
    const int dy = static_cast<int>(std::ceil(std::abs(offset.y())));
    return {spread + (offset.x() < 0 ? dx : 0), spread + (offset.y() < 0 ? dy : 0), spread + (offset.x() > 0 ? dx : 0),
            spread + (offset.y() > 0 ? dy : 0)};
}

}  // namespace

QMargins reach(qreal blurRadius, QPointF offset) {
    return spreadBy(margin(blurRadius), offset);
}

QMargins visibleReach(qreal blurRadius, QPointF offset) {
    return spreadBy(static_cast<int>(std::ceil(2.5 * blurRadius)), offset);
}

uint64_t imagesMade() {
    return madeCount();
}

}  // namespace plovik::SoftShadow

namespace plovik {
namespace {

bool isViewport(const QWidget& widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget;
}

// The child of `host` on the way up from `widget`.
QWidget* branchOf(QWidget* widget, const QWidget* host) {
    while (widget && widget->parentWidget() != host) widget = widget->parentWidget();
    return widget;
}

}  // namespace

ShadowHalo::ShadowHalo(QWidget* owner, QMargins reach, QMargins visible, PaintShadow paintShadow, bool overOwner)
    : m_owner(owner),
      m_reach(reach),
      m_visible(visible),
      m_paintShadow(std::move(paintShadow)),
      m_overOwner(overOwner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    place();
}

QWidget* ShadowHalo::chooseHost() const {
    if (!m_owner || m_owner->isWindow()) return nullptr;
    const QRect needed = m_owner->rect().marginsAdded(m_visible);
    for (QWidget* host = m_owner->parentWidget(); host; host = host->parentWidget()) {
        if (qobject_cast<QSplitter*>(host)) return nullptr;  // it would take the halo for a pane
        const QRect inHost(m_owner->mapTo(host, needed.topLeft()), needed.size());
        if (host->rect().contains(inHost) || host->isWindow() || isViewport(*host)) return host;
    }
    return nullptr;
}

void ShadowHalo::watch(QWidget* host) {
    std::vector<QPointer<QWidget>> chain;
    for (QWidget* widget = m_owner; widget && widget != host; widget = widget->parentWidget())
        chain.emplace_back(widget);
    if (chain.size() == m_watched.size() && std::equal(chain.begin(), chain.end(), m_watched.begin())) return;
    for (const QPointer<QWidget>& widget : m_watched)
        if (widget) widget->removeEventFilter(this);
    m_watched = std::move(chain);
    for (const QPointer<QWidget>& widget : m_watched) widget->installEventFilter(this);
}

void ShadowHalo::place() {
    // Moving to another host sends events to the widgets watched, which ask for a place again: a nested move to the
    // same host would enter the halo twice in the host's list of children, and the host would delete it twice.
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    m_placeAgain = true;
    // Placing settles at once; the bound only keeps a halo that keeps being asked from looping.
    for (int pass = 0; pass < 3 && m_placeAgain; ++pass) {
        m_placeAgain = false;
        placeOnce();
    }
    m_placing = false;
}

void ShadowHalo::placeOnce() {
    QWidget* host = chooseHost();
    // The halo's place is asked again whenever the owner or an ancestor moves, resizes or shows, as a page's layout
    // does to all of them when any view in it changes size: it draws again only when it has moved, and what it
    // draws over (the owner and the backdrop under it) with it.
    const QRect geometryBefore = geometry();
    const QWidget* parentBefore = parentWidget();
    const bool visibleBefore = isVisible();
    if (m_owner) watch(host);  // without a host, the owner and all its ancestors: one may gain a parent
    if (!host) {
        if (parentWidget()) setParent(nullptr);
        hide();
        return;
    }
    if (parentWidget() != host) setParent(host);
    setGeometry(QRect(m_owner->mapTo(host, QPoint(0, 0)), m_owner->size()).marginsAdded(m_reach));
    // Just above the branch that holds the owner: what the host stacks later still covers the glow.
    QWidget* branch = branchOf(m_owner, host);
    const QObjectList& siblings = host->children();
    const qsizetype branchAt = siblings.indexOf(branch);
    QWidget* above = nullptr;
    for (qsizetype i = branchAt + 1; i < siblings.size() && !above; ++i)
        if (siblings[i]->isWidgetType()) above = static_cast<QWidget*>(siblings[i]);
    bool restacked = false;
    if (above != this) {
        if (above)
            stackUnder(above);
        else
            raise();
        restacked = true;
    }
    setVisible(m_owner->isVisibleTo(host));
    if (restacked || geometry() != geometryBefore || parentWidget() != parentBefore || isVisible() != visibleBefore)
        update();
}

bool ShadowHalo::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            place();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowHalo::paintEvent(QPaintEvent* /*event*/) {
    if (!m_owner || !parentWidget()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect ownerArea(m_owner->mapTo(parentWidget(), QPoint(0, 0)) - pos(), m_owner->size());
    if (!m_overOwner) painter.setClipRegion(QRegion(rect()).subtracted(QRegion(ownerArea)));
    painter.translate(ownerArea.topLeft());
    m_paintShadow(painter);
}

}  // namespace plovik

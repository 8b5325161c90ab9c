#pragma once

#include <QColor>
#include <QMargins>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

// Soft shadows and glows under rounded shapes. Each is a blurred alpha image of the shape, made once per shape size,
// corner radius, blur radius, colour and screen density and then reused, so a repaint draws images and blurs nothing.
namespace plovik::SoftShadow {

// Draws the shadow of the rounded rectangle `shape` (painter coordinates), moved by `offset`, in `colour`. The blur
// radius is the Gaussian's standard deviation, as in Core Animation: a shadow fades out about twice its radius
// beyond the shape.
void draw(QPainter& painter, const QRectF& shape, qreal cornerRadius, qreal blurRadius, const QColor& colour,
          QPointF offset = {});
// As draw, with the shadow made for a shape of `madeFor`'s size, stretched to `shape`: for a shape that changes size
// on every frame of an animation, which would otherwise blur a new shadow on each frame.
void drawStretched(QPainter& painter, const QRectF& shape, const QSizeF& madeFor, qreal cornerRadius,
                   qreal blurRadius, const QColor& colour, QPointF offset = {});

// How far a shadow of that blur and offset reaches beyond its shape, on each side: its image, and the part of it
// that can be seen (beyond 2.5 blur radii what is left is under 1 % of the colour).
QMargins reach(qreal blurRadius, QPointF offset = {});
QMargins visibleReach(qreal blurRadius, QPointF offset = {});

// The number of shadow images made since the program started: a repaint that makes none hit the cache.
uint64_t imagesMade();

}  // namespace plovik::SoftShadow

namespace plovik {

// The part of a widget's shadow that falls outside the widget. A widget draws only inside its own rectangle, but a
// glow spills past it (a primary pill's, the segment highlight's), and a container that fits the widget tightly
// would cut it off. The halo is a widget of its own, transparent to the mouse, placed in the nearest ancestor that
// has room for the visible glow (never beyond a window or a scroll area's viewport, which should clip it), stacked
// just above the branch holding the widget. It calls the widget's shadow painter in the widget's coordinates and
// keeps only what lies outside the widget, which draws the rest itself in its proper layer. It follows the widget
// and its ancestors as they move, resize, show, hide or change parent; the widget deletes it. It is never placed in a
// QSplitter, which would take it for a pane: a widget with no room for it below one has no halo.
//
// With `overOwner`, the halo keeps all it draws, over the widget as well: for a mark that runs partly inside the
// widget's rectangle and partly outside it, such as a focus ring round rounded corners.
class ShadowHalo final : public QWidget {
    Q_OBJECT

public:
    using PaintShadow = std::function<void(QPainter&)>;

    // `reach`: how far the shadow image extends past the widget; `visible`: how far it can be seen (a host with
    // that much room around the widget is enough).
    ShadowHalo(QWidget* owner, QMargins reach, QMargins visible, PaintShadow paintShadow, bool overOwner = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* chooseHost() const;
    void watch(QWidget* host);
    void place();
    void placeOnce();

    QPointer<QWidget> m_owner;
    QMargins m_reach;
    QMargins m_visible;
    PaintShadow m_paintShadow;
    bool m_overOwner;
    std::vector<QPointer<QWidget>> m_watched;  // the owner and its ancestors below the host
    bool m_placing = false;
    bool m_placeAgain = false;  // asked to place while placing
};

}  // namespace plovik

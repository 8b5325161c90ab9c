#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace plovik {

namespace DrawingCopyPlace {

// Where a drawing's image stands: its corner a whole device pixel a few pixels before the bounds' corner (for
// antialiased edges reaching past them), and the painter's transform into it. None under a rotation, a shear or
// unequal scales, where a copy would not land on whole device pixels.
struct Place {
    QTransform device;
    QTransform local;
    QPointF origin;
    double scale = 1;
};
std::optional<Place> of(const QPainter& painter, const QRectF& bounds);
// A transparent image that holds the drawing over `bounds` at `place`.
QImage blankImage(const Place& place, const QRectF& bounds);

}  // namespace DrawingCopyPlace

// Drawings made once into images and copied after, for what a widget paints again and again unchanged (a tile's
// card and sparkline on every frame of its fade). A drawing is kept for its key, its bounds and the painter's
// transform less its whole device pixels, so a copy looks as the drawing it stands for; the last `kept` are kept.
// Under a rotation, a shear or unequal scales nothing is kept: the drawing is made in place. `Key` is what the drawing
// shows, compared with ==.
template <typename Key>
class DrawingCopies {
public:
    explicit DrawingCopies(size_t kept) : m_kept(kept) {}

    // Paints the drawing of `key` over `bounds`: a copy of an earlier one, or `draw(painter)` made now.
    template <typename Draw>
    void paint(QPainter& painter, const QRectF& bounds, const Key& key, const Draw& draw) {
        const std::optional<DrawingCopyPlace::Place> place = DrawingCopyPlace::of(painter, bounds);
        if (!place) {
            draw(painter);
            return;
        }
        auto found = m_drawn.begin();
        while (found != m_drawn.end() && !(found->local == place->local && found->bounds == bounds && found->key == key))
            ++found;
        if (found == m_drawn.end()) {
            if (m_drawn.size() >= m_kept) m_drawn.erase(m_drawn.begin());
            QImage image = DrawingCopyPlace::blankImage(*place, bounds);
            {
                QPainter onImage(&image);
                onImage.setRenderHints(painter.renderHints());
                onImage.setTransform(place->local);
                draw(onImage);
            }
            image.setDevicePixelRatio(place->scale);
            m_drawn.push_back(Drawn{key, bounds, place->local, std::move(image)});
            found = std::prev(m_drawn.end());
        }
        painter.drawImage(place->device.inverted().map(place->origin), found->image);
    }

private:
    struct Drawn {
        Key key;
        QRectF bounds;
        QTransform local;
        QImage image;
    };
    size_t m_kept;
    std::vector<Drawn> m_drawn;
};

}  // namespace plovik

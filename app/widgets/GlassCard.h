#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace plovik {

// The panel look of the screens: the content padded by 22 pixels at the top left of a faint white rounded
// rectangle with a thin white edge; a tint turns the edge into a coloured, slightly heavier line (the tint at 0.7,
// 1.5 pixels, inside the edge, so the card's size does not change). The card takes all the width and height it is
// given, with empty surface to the right of and below its content: cards in one row share the row's height. No
// shadow, no material, and the content is not clipped to the rounded shape.
class GlassCard : public QWidget {
    Q_OBJECT

public:
    explicit GlassCard(QWidget* content, std::optional<QColor> tint = std::nullopt, qreal cornerRadius = 22,
                       QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    void setTint(std::optional<QColor> tint);
    std::optional<QColor> tint() const { return m_tint; }

    // Draws a card's surface and edge over `area`, for views that paint it themselves.
    static void paint(QPainter& painter, const QRectF& area, const std::optional<QColor>& tint, qreal cornerRadius);

    static constexpr int kPadding = 22;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
    std::optional<QColor> m_tint;
    qreal m_cornerRadius;
};

}  // namespace plovik

#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

namespace plovik {

// The window's close, minimise and zoom buttons, drawn by the app because the main window has no title bar: three
// 12-pixel circles in 14 × 16 cells at x 0, 20 and 40. Red, amber and green while the window is active or the
// pointer is over the group, grey otherwise; with the pointer over the group each shows its glyph (×, −, +).
// Close closes the window, minimise minimises it, zoom fills or restores it (WindowFrame; maximise or restore in
// a window without one).
class TrafficLights : public QWidget {
    Q_OBJECT

public:
    enum class Light { close, minimize, zoom };
    Q_ENUM(Light)
    static constexpr int kCellWidth = 14;
    static constexpr int kHeight = 16;
    static constexpr int kPitch = 20;
    static constexpr int kDiameter = 12;
    static constexpr int kWidth = 2 * kPitch + kCellWidth;  // 54

    struct Look {
        QColor fill;
        bool glyph = false;
        bool operator==(const Look&) const = default;
    };
    static Look look(Light light, bool windowActive, bool hovered, bool pressed);
    // Draws the group with its left edge at `origin`, as the widget does.
    static void paint(QPainter& painter, QPointF origin, bool windowActive, bool hovered,
                      std::optional<Light> pressed = std::nullopt);
    // The cell of each light, in the widget's coordinates.
    static QRect cell(Light light);

    explicit TrafficLights(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void triggered(plovik::TrafficLights::Light light);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::optional<Light> lightAt(QPoint position) const;
    void act(Light light);

    bool m_hovered = false;
    std::optional<Light> m_pressed;
};

}  // namespace plovik

#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;

namespace plovik {

// The square tile that stands for a topic: its white symbol, half the side tall, on a rounded square (corners
// 0.26 of the side) filled with a gradient of the topic's colour, lighter at the top.
class HelpIconTile : public QWidget {
    Q_OBJECT

public:
    HelpIconTile(const QString& icon, const QColor& colour, int size, QWidget* parent = nullptr);

    // Draws a tile into `square`, for lists that paint their rows themselves.
    static void paint(QPainter& painter, const QRectF& square, const QString& icon, const QColor& colour);

    const QString& icon() const { return m_icon; }
    const QColor& colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_icon;
    QColor m_colour;
};

}  // namespace plovik

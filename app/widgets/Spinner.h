#pragma once

#include <QWidget>

namespace plovik {

// A small indeterminate spinner: a quarter arc on a faint ring, at the angle its owner's animation gives it (the
// owner runs the animation only while the spinner can be seen).
class Spinner : public QWidget {
    Q_OBJECT

public:
    explicit Spinner(int side, QWidget* parent = nullptr);

    void setAngle(qreal angle);
    qreal angle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_angle = 0;
};

}  // namespace plovik

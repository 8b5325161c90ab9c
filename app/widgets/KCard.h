#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

class QSlider;

namespace plovik {

// A threshold card: the title in small tinted capitals, the value as a big number with its unit, a slider over the
// range in the tint, and a line of detail, on a faint rounded card with a tint bar along its top edge.
//
// The card writes only when the user moves its slider: the slider's position, rounded to the nearest multiple of
// the step (halves away from zero), becomes the value and is sent with valueEdited. A value set from outside is
// shown as it is, even one outside the range (the slider then rests at the nearer end), and is never sent back.
class KCard : public QWidget {
    Q_OBJECT

public:
    struct Range {
        int lower = 0;
        int upper = 0;
    };

    KCard(const QString& title, const QString& detail, int64_t value, Range range, const QColor& tint,
          const QString& unit, int step, QWidget* parent = nullptr);

    // Shows `value` without sending it.
    void setValue(int64_t value);
    int64_t value() const { return m_value; }
    QString valueText() const;
    // The title in the capitals it is shown in, and as drawn at the card's width.
    QString title() const;
    QString shownTitle() const;
    QSlider* slider() const { return m_slider; }

    // `position` rounded to the nearest multiple of `step`, halves away from zero; saturates at the 64-bit limits.
    // A step below 1 counts as 1.
    static int64_t snap(double position, int step);

    static constexpr int kPadding = 16;
    static constexpr qreal kCornerRadius = 16;

signals:
    // The value the user chose with the slider, once per change.
    void valueEdited(int64_t value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sliderMoved(int position);
    void showValue();
    void placeSlider();

    int64_t m_value;
    Range m_range;
    QColor m_tint;
    QString m_unit;
    int m_step;
    QWidget* m_row;  // the title, number and unit
    QSlider* m_slider;
};

}  // namespace plovik

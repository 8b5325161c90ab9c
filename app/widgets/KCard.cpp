#include "app/widgets/KCard.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/Spring.h"
#include "app/widgets/TextLabels.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plovik {
namespace {

constexpr int kSpacing = 10;
constexpr qreal kBarHeight = 3;
constexpr qreal kTitleGap = 12;  // the least space between the title and the number

QFont titleFont() {
    QFont font = Fonts::ui(11, Fonts::Weight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

QFont numberFont() {
    return Fonts::ui(30, Fonts::Weight::heavy);  // Plovik Inter's digits are all one width
}

QFont unitFont() {
    return Fonts::ui(16, Fonts::Weight::bold);
}

// The first row: the title on the left, the number and its unit on the right, all on one baseline.
class ValueRow : public QWidget {
public:
    ValueRow(const QString& title, const QString& unit, const QColor& tint, QWidget* parent)
        : QWidget(parent), m_title(title.toUpper()), m_unit(unit), m_tint(tint) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // A changed number rolls in: the old one slides up and fades while the new one rises into place, on the card's
    // spring. The first number, and one set while hidden, just appear.
    void setNumber(const QString& number) {
        if (number == m_number) return;
        const bool animate = !m_number.isEmpty() && isVisible();
        m_previous = m_number;
        m_number = number;
        if (animate) {
            if (!m_roll) {
                m_roll = new QVariantAnimation(this);
                m_roll->setStartValue(0.0);
                m_roll->setEndValue(1.0);
                m_roll->setDuration(static_cast<int>(Springs::kThresholdCard.duration().count()));
                m_roll->setEasingCurve(Springs::kThresholdCard.easingCurve());
                connect(m_roll, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                    m_progress = value.toDouble();
                    update();
                });
            }
            m_roll->stop();
            m_progress = 0;
            m_roll->start();
        } else {
            m_progress = 1;
        }
        updateGeometry();
        update();
    }

    // The numbers the row must have room for besides the one it shows: the ends of the card's range.
    void setRangeNumbers(const QStringList& numbers) {
        m_rangeNumbers = numbers;
        updateGeometry();
    }

    QString title() const { return m_title; }
    // The title as drawn at the current width.
    QString shownTitle() const {
        return QFontMetricsF(titleFont()).elidedText(m_title, Qt::ElideRight, std::max(0.0, numberLeft() - kTitleGap));
    }

    QSize sizeHint() const override {
        const QFontMetricsF number(numberFont());
        qreal widest = number.horizontalAdvance(m_number);
        for (const QString& other : m_rangeNumbers) widest = std::max(widest, number.horizontalAdvance(other));
        const qreal width = QFontMetricsF(titleFont()).horizontalAdvance(m_title) + kTitleGap + widest +
                            QFontMetricsF(unitFont()).horizontalAdvance(m_unit);
        return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(number.height()))};
    }
    // The title is never cut: the row keeps room for it beside any number of the range.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF number(numberFont());
        const QFontMetricsF unit(unitFont());
        const qreal baseline = number.ascent();
        const qreal unitLeft = width() - unit.horizontalAdvance(m_unit);
        const qreal numberLeft = this->numberLeft();

        painter.setFont(titleFont());
        painter.setPen(m_tint);
        painter.drawText(QPointF(0, baseline), shownTitle());
        painter.setFont(numberFont());
        painter.setPen(Palette::textPrimary);
        if (m_progress < 1) {
            // The spring overshoots a little past 1; the texts follow it, their opacity stays within [0, 1].
            const qreal travel = number.height() * 0.5;
            const qreal shown = std::clamp(m_progress, 0.0, 1.0);
            painter.save();
            painter.setClipRect(QRectF(0, 0, width(), height()));
            painter.setOpacity(1 - shown);
            painter.drawText(QPointF(unitLeft - number.horizontalAdvance(m_previous), baseline - travel * m_progress),
                             m_previous);
            painter.setOpacity(shown);
            painter.drawText(QPointF(numberLeft, baseline + travel * (1 - m_progress)), m_number);
            painter.restore();
        } else {
            painter.drawText(QPointF(numberLeft, baseline), m_number);
        }
        painter.setFont(unitFont());
        painter.setPen(Palette::textSecondary);
        painter.drawText(QPointF(unitLeft, baseline), m_unit);
    }

private:
    qreal numberLeft() const {
        return width() - QFontMetricsF(unitFont()).horizontalAdvance(m_unit) -
               QFontMetricsF(numberFont()).horizontalAdvance(m_number);
    }

    QString m_title;
    QString m_unit;
    QColor m_tint;
    QString m_number;
    QStringList m_rangeNumbers;
    QString m_previous;
    qreal m_progress = 1;
    QVariantAnimation* m_roll = nullptr;
};

}  // namespace

KCard::KCard(const QString& title, const QString& detail, int64_t value, Range range, const QColor& tint,
             const QString& unit, int step, QWidget* parent)
    : QWidget(parent), m_value(value), m_range(range), m_tint(tint), m_unit(unit), m_step(std::max(step, 1)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSpacing);

    auto* row = new ValueRow(title, unit, tint, this);
    row->setRangeNumbers({QString::number(range.lower), QString::number(range.upper)});
    m_row = row;
    column->addWidget(m_row);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(std::min(range.lower, range.upper), std::max(range.lower, range.upper));
    m_slider->setSingleStep(m_step);
    m_slider->setPageStep(m_step);
    QPalette colours = m_slider->palette();
    colours.setColor(QPalette::Highlight, tint);
    m_slider->setPalette(colours);
    FocusRing::follow(*m_slider, [slider = m_slider] {
        return FocusRing::Shape{QRectF(slider->rect()), slider->height() / 2.0};
    });
    column->addWidget(m_slider);
    connect(m_slider, &QSlider::valueChanged, this, &KCard::sliderMoved);

    auto* detailLabel = new PlainLabel(detail, this);
    detailLabel->setFont(Fonts::ui(12));
    detailLabel->setWordWrap(true);
    TextLabels::setTextColour(*detailLabel, Palette::textTertiary);
    column->addWidget(detailLabel);

    showValue();
    placeSlider();
}

int64_t KCard::snap(double position, int step) {
    const double unit = std::max(step, 1);
    const double snapped = std::round(position / unit) * unit;  // std::round takes halves away from zero
    // Beyond what an int64_t holds (or not a number at all) the value saturates; 2^63 itself is already too big.
    if (std::isnan(snapped)) return 0;
    if (snapped >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    if (snapped < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(snapped);
}

void KCard::setValue(int64_t value) {
    if (value == m_value) return;
    m_value = value;
    showValue();
    placeSlider();
}

QString KCard::valueText() const {
    return QString::number(m_value);  // plain digits, no grouping, whatever the locale
}

QString KCard::title() const {
    return static_cast<ValueRow*>(m_row)->title();
}

QString KCard::shownTitle() const {
    return static_cast<ValueRow*>(m_row)->shownTitle();
}

void KCard::showValue() {
    static_cast<ValueRow*>(m_row)->setNumber(valueText());
}

void KCard::placeSlider() {
    // QSlider clamps into its range and reports the clamped value as a change: that is not the user's doing.
    const QSignalBlocker quiet(m_slider);
    const int64_t clamped = std::clamp<int64_t>(m_value, m_slider->minimum(), m_slider->maximum());
    m_slider->setValue(static_cast<int>(clamped));
}

void KCard::sliderMoved(int position) {
    const int64_t snapped = snap(position, m_step);
    const bool changed = snapped != m_value;
    m_value = snapped;
    placeSlider();  // the slider rests on the value it chose: the snapping is the slider's only stepping
    if (!changed) return;
    showValue();
    emit valueEdited(m_value);
}

void KCard::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card(rect());
    const QPainterPath shape = Shapes::roundedRect(card, kCornerRadius);
    painter.fillPath(shape, Palette::white(0.04));
    // The tint bar runs along the top edge; the card's rounded corners cut its ends.
    painter.setClipPath(shape);
    const QRectF bar(kPadding, 0, std::max(0.0, card.width() - 2 * kPadding), kBarHeight);
    painter.fillPath(Shapes::capsule(bar), Palette::faded(m_tint, 0.8));
}

}  // namespace plovik

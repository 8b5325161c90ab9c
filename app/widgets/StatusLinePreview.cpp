#include "app/widgets/StatusLinePreview.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "core/common/Saturating.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plovik {
namespace {

// Qt sizes fonts in whole pixels: the line is laid out at twice its size and drawn at half scale, which gives
// exactly 12.5 pixels.
constexpr int kDoubledPixelSize = 25;
constexpr qreal kScale = 0.5;

QFont doubledFont() {
    return Fonts::mono(kDoubledPixelSize);
}

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

StatusLineSample sampleAt(const NudgeConfig& config, int64_t k) {
    return {qtext(config.statusLineText(k)), config.level(k), config.colors};
}

}  // namespace

std::vector<StatusLineSample> statusLineSamples(const NudgeConfig& config) {
    std::vector<StatusLineSample> samples{
        sampleAt(config, std::max<int64_t>(satSub(config.amberK, 40), 10)),
        sampleAt(config, satAdd(config.amberK, 10)),
        sampleAt(config, satAdd(config.redK, 10)),
    };
    if (config.idleWarn) {
        const int64_t k = satAdd(std::max(config.redK, config.comebackK), 50);
        samples.push_back(
            {qtext(config.statusLineText(k)) +
                 QStringLiteral(" | saved chat expired (75m): next reply re-saves\u2026 Hand off instead?"),
             NudgeConfig::Level::red, config.colors});
    }
    return samples;
}

StatusLinePreview::StatusLinePreview(const StatusLineSample& sample, QWidget* parent)
    : QWidget(parent), m_sample(sample) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatusLinePreview::setSample(const StatusLineSample& sample) {
    if (sample == m_sample) return;
    m_sample = sample;
    updateGeometry();
    update();
}

QColor StatusLinePreview::colourOf(NudgeConfig::Level level, bool colors) {
    if (!colors) return Palette::textPrimary;
    switch (level) {
        case NudgeConfig::Level::ok:
            return Palette::accentGreen;
        case NudgeConfig::Level::amber:
            return Palette::accentAmber;
        case NudgeConfig::Level::red:
            return Palette::accentRed;
    }
    return Palette::textPrimary;
}

QSize StatusLinePreview::sizeHint() const {
    const QFontMetricsF metrics(doubledFont());
    const qreal width = metrics.horizontalAdvance(prefix() + m_sample.text) * kScale;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() * kScale))};
}

QSize StatusLinePreview::minimumSizeHint() const {
    const QFontMetricsF metrics(doubledFont());
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(prefix()) * kScale)), sizeHint().height()};
}

void StatusLinePreview::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(kScale, kScale);
    const QFont font = doubledFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const qreal available = width() / kScale;
    const qreal baseline = (height() / kScale + metrics.ascent() - metrics.descent()) / 2;

    painter.setPen(Palette::textSecondary);
    painter.drawText(QPointF(0, baseline), prefix());
    const qreal left = metrics.horizontalAdvance(prefix());
    painter.setPen(colourOf(m_sample.level, m_sample.colors));
    painter.drawText(QPointF(left, baseline),
                     metrics.elidedText(m_sample.text, Qt::ElideRight, std::max(0.0, available - left)));
}

}  // namespace plovik

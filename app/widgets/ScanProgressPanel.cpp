#include "app/widgets/ScanProgressPanel.h"

#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/Spinner.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace plovik {
namespace {

constexpr int kSymbolSize = 30;
constexpr int kPadY = 40;
constexpr qreal kCornerRadius = 22;
constexpr int kBarHeight = 6;
constexpr int kSpinnerSide = 18;
constexpr int kCycleMs = 1000;
constexpr qreal kPulseLow = 0.4;

// A determinate bar: a faint capsule track, filled from the left in accentGreen.
class ProgressBar : public QWidget {
public:
    explicit ProgressBar(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(kBarHeight);
    }

    void setValue(double value) {
        if (value == m_value) return;
        m_value = value;
        update();
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        painter.fillPath(Shapes::capsule(track), Palette::white(0.1));
        if (m_value <= 0) return;
        // A sliver narrower than the bar is high still shows as a round dot, not a sharp slice.
        const QRectF fill(track.left(), track.top(), std::max(track.height(), track.width() * m_value), track.height());
        painter.fillPath(Shapes::capsule(fill), Palette::accentGreen);
    }

private:
    double m_value = 0;
};

PlainLabel* label(const QString& text, const QFont& font, const QColor& colour, Qt::Alignment alignment,
                  QWidget* parent) {
    auto* shown = new PlainLabel(text, parent);
    shown->setFont(font);
    shown->setAlignment(alignment);
    TextLabels::setTextColour(*shown, colour);
    return shown;
}

}  // namespace

QString formatBytes(int64_t bytes) {
    return userLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

ScanProgressView ScanProgressView::of(bool scanning, const std::optional<ScanProgress>& progress) {
    ScanProgressView view;
    if (scanning) {
        view.symbol = QStringLiteral("doc.text.magnifyingglass");
        view.title = QStringLiteral("Reading your chats\u2026");
        view.explanation = QStringLiteral(
            "Only the first read takes this long. After that Plovik reads just what changed, in a second or two.");
    } else {
        view.symbol = QStringLiteral("function");
        view.title = QStringLiteral("Working out your numbers\u2026");
        view.explanation = QStringLiteral("Adding up cost, habits and findings. Almost there.");
    }
    if (!scanning || !progress) return view;
    const ScanProgress& p = *progress;
    double fraction = 0;
    if (p.bytesToRead > 0)
        fraction = static_cast<double>(p.bytesRead) / static_cast<double>(p.bytesToRead);
    else if (p.filesToRead > 0)
        fraction = static_cast<double>(p.filesRead) / static_cast<double>(p.filesToRead);
    else
        return view;
    view.determinate = true;
    view.barValue = std::clamp(fraction, 0.0, 1.0);
    view.countLine = formatInteger(p.filesRead) + QStringLiteral(" of ") + formatInteger(p.filesToRead) +
                     u' ' + countNoun(p.filesToRead, u"chat file", u"chat files") + QStringLiteral(" \u00b7 ") +
                     formatBytes(p.bytesRead) + QStringLiteral(" of ") +
                     formatBytes(p.bytesToRead);
    return view;
}

ScanProgressPanel::ScanProgressPanel(bool compact, QWidget* parent) : QWidget(parent), m_compact(compact) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* content = compact ? static_cast<QWidget*>(this) : new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(compact ? 8 : 12);
    column->setContentsMargins(0, compact ? 0 : kPadY, 0, compact ? 0 : kPadY);

    const Qt::Alignment textAlignment = compact ? Qt::AlignLeft | Qt::AlignTop : Qt::AlignHCenter | Qt::AlignTop;
    if (!compact) {
        m_symbol = new SymbolIcon({}, kSymbolSize, Palette::accentMint, kSymbolSize + 6, content);
        column->addWidget(m_symbol, 0, Qt::AlignHCenter);
        m_title = label({}, Fonts::ui(18, Fonts::Weight::bold), Palette::textPrimary, textAlignment, content);
        column->addWidget(m_title, 0, Qt::AlignHCenter);
    }

    auto* bar = new ProgressBar(content);
    m_bar = bar;
    if (compact)
        column->addWidget(bar);
    else
        column->addLayout(TextLabels::centredRow(bar, kBarMaxWidth));
    m_count = label({}, Fonts::ui(13), Palette::textSecondary, textAlignment, content);
    column->addWidget(m_count, 0, compact ? Qt::AlignLeft : Qt::AlignHCenter);
    auto* spinner = new Spinner(kSpinnerSide, content);
    m_spinner = spinner;
    column->addWidget(spinner, 0, compact ? Qt::AlignLeft : Qt::AlignHCenter);

    m_explanation = compact ? label({}, Fonts::ui(12), Palette::textTertiary, textAlignment, content)
                            : label({}, Fonts::ui(14), Palette::textSecondary, textAlignment, content);
    m_explanation->setWordWrap(true);
    if (compact)
        column->addWidget(m_explanation);
    else
        column->addLayout(TextLabels::centredRow(m_explanation, kTextMaxWidth));

    if (!compact) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(new GlassCard(content, std::nullopt, kCornerRadius, this));
    }

    m_pulse.setDuration(kCycleMs);
    m_pulse.setStartValue(1.0);
    m_pulse.setKeyValueAt(0.5, kPulseLow);
    m_pulse.setEndValue(1.0);
    m_pulse.setEasingCurve(QEasingCurve::InOutSine);
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& opacity) {
        if (m_symbol) m_symbol->setOpacity(opacity.toReal());
    });
    m_spin.setDuration(kCycleMs);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this,
            [spinner](const QVariant& angle) { spinner->setAngle(angle.toReal()); });

    m_view = ScanProgressView::of(false, std::nullopt);
    apply();
}

void ScanProgressPanel::setState(bool scanning, const std::optional<ScanProgress>& progress) {
    m_view = ScanProgressView::of(scanning, progress);
    apply();
}

void ScanProgressPanel::apply() {
    if (m_symbol) m_symbol->setSymbol(m_view.symbol);
    if (m_title) m_title->setText(m_view.title);
    static_cast<ProgressBar*>(m_bar)->setValue(m_view.barValue);
    m_bar->setVisible(m_view.determinate);
    m_count->setText(m_view.countLine);
    m_count->setVisible(m_view.determinate);
    m_spinner->setVisible(!m_view.determinate);
    m_explanation->setText(m_view.explanation);
    followAnimations();
}

void ScanProgressPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followAnimations();
}

void ScanProgressPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followAnimations();
}

// The animations run only while what they move can be seen.
void ScanProgressPanel::followAnimations() {
    const bool shown = isVisible();
    const auto follow = [](QVariantAnimation& animation, bool run) {
        if (run && animation.state() != QAbstractAnimation::Running) animation.start();
        if (!run && animation.state() != QAbstractAnimation::Stopped) animation.stop();
    };
    follow(m_pulse, shown && m_symbol);
    follow(m_spin, shown && !m_view.determinate);
    if (m_symbol && !shown) m_symbol->setOpacity(1);
}

}  // namespace plovik

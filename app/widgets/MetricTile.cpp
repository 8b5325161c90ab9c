#include "app/widgets/MetricTile.h"

#include "app/charts/Sparkline.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/TrailingShare.h"
#include "app/widgets/UnknownText.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace plovik {

namespace {

constexpr int kIconSize = 13;
constexpr double kIconBox = 16;
constexpr double kHeaderSpacing = 8;
constexpr double kMinLinkGap = kHeaderSpacing + 4;  // the item spacing and the spacer's least width
constexpr int kLabelFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
constexpr double kSubRowSpacing = 4;
constexpr double kGlowRadius = 220;
constexpr int kFadeMilliseconds = 250;
constexpr int kIdealWidth = 280;
constexpr int kMinimumWidth = 160;
constexpr qsizetype kKeptLayouts = 16;
const TrailingShare kValueAndSpark{0.4, 12, 44};

QFont linkFont() {
    return Fonts::ui(11, Fonts::Weight::semibold);
}
QFont valueFont() {
    return Fonts::ui(34, Fonts::Weight::heavy);
}
QFont unknownFont() {
    return Fonts::ui(30, Fonts::Weight::heavy, true);
}
QFont deltaFont() {
    return Fonts::ui(12, Fonts::Weight::semibold);
}
QFont noteFont() {
    return Fonts::ui(12);
}

struct FittedValue {
    QString text;
    double scale = 1;
};

// The value shrinks to fit its width, down to 60 % of its size; beyond that it is cut at that size.
FittedValue fitValue(const QString& value, double width) {
    const QFontMetricsF metrics(valueFont());
    const double natural = metrics.horizontalAdvance(value);
    if (natural <= width) return {value, 1};
    const double scale = std::max(width / natural, MetricTileLayout::kMinValueScale);
    if (natural * scale <= width) return {value, scale};
    return {metrics.elidedText(value, Qt::ElideRight, width / scale), scale};
}

double valueRowHeight(bool unknown) {
    return QFontMetricsF(unknown ? unknownFont() : valueFont()).height();
}

// The height of a text wrapped at word breaks within a width; 0 for no text.
double wrappedHeight(const QFont& font, const QString& text, double width) {
    if (text.isEmpty()) return 0;
    return QFontMetricsF(font)
        .boundingRect(QRectF(0, 0, std::max(width, 1.0), 1e6), Qt::AlignLeft | Qt::TextWordWrap, text)
        .height();
}

}  // namespace

QFont metricTileLabelFont() {
    QFont font = Fonts::ui(11, Fonts::Weight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

MetricTileLayout layoutMetricTile(const MetricTileSpec& spec, double width) {
    MetricTileLayout layout;
    const double pad = MetricTileLayout::kPadding;
    const double content = std::max(width - 2 * pad, 0.0);
    const double right = pad + content;

    // Header: icon, label and, pushed to the right, the link. A label too long for its room wraps; a link that does
    // not fit beside the label goes to a row of its own under it. Neither is cut at any width a tile takes.
    const QFontMetricsF labelMetrics(metricTileLabelFont());
    const QFontMetricsF linkMetrics(linkFont());
    const double header = std::max({labelMetrics.height(), linkMetrics.height(), static_cast<double>(kIconSize)});
    double x = pad;
    if (!spec.icon.isEmpty()) {
        layout.icon = QRectF(x, pad, kIconBox, header);
        x += kIconBox + kHeaderSpacing;
    }
    const QString label = spec.label.toUpper();
    double labelRight = right;
    bool linkBelow = false;
    double linkWidth = 0;
    if (spec.link) {
        const QString text = *spec.link + QStringLiteral(" ›");
        const double wanted = linkMetrics.horizontalAdvance(text);
        linkBelow = labelMetrics.horizontalAdvance(label) + kMinLinkGap + wanted > right - x;
        // Only a tile narrower than any layout gives it would cut the link.
        linkWidth = std::min(wanted, content);
        layout.linkText = linkMetrics.elidedText(text, Qt::ElideRight, linkWidth);
        if (!linkBelow) {
            layout.link = QRectF(right - linkWidth, pad, linkWidth, header);
            labelRight = right - linkWidth - kMinLinkGap;
        }
    }
    const double labelWidth = std::max(labelRight - x, 1.0);
    const double labelHeight = labelMetrics.boundingRect(QRectF(0, 0, labelWidth, 1e6), kLabelFlags, label).height();
    layout.label = QRectF(x, pad, labelWidth, std::max(header, labelHeight));
    layout.labelText = label;
    double headerBottom = layout.label.bottom();
    if (linkBelow) {
        layout.link = QRectF(right - linkWidth, headerBottom + kSubRowSpacing, linkWidth, linkMetrics.height());
        headerBottom = layout.link.bottom();
    }

    // The value column beside the trend line.
    layout.unknown = spec.unknownReason.has_value();
    if (spec.delta)
        if (const std::optional<QString> text = spec.delta->text()) {
            layout.deltaText = *text;
            layout.deltaColour = spec.delta->colour();
        }
    const double valueHeight = valueRowHeight(layout.unknown);
    // A tile that compares keeps its change line's room when there is nothing to tell (a period with none before
    // it), empty under the note: its row then stands as tall in every period, and what is below does not jump. A
    // change line too long for a narrow tile (six in a row) wraps whole onto a second line rather than being cut:
    // "vs before" read as "vs bef…" loses what the figure is compared with.
    const double deltaLine = spec.delta ? QFontMetricsF(deltaFont()).height() : 0;
    const auto deltaRoom = [&](double columnWidth) {
        return std::max(deltaLine, wrappedHeight(deltaFont(), layout.deltaText, columnWidth));
    };
    TrailingShare::Leading leading;
    leading.heightForWidth = [&](double columnWidth) {
        const double note = wrappedHeight(noteFont(), spec.note, columnWidth);
        const double delta = deltaRoom(columnWidth);
        const double below = delta + note + (delta > 0 && note > 0 ? kSubRowSpacing : 0);
        return valueHeight + (below > 0 ? MetricTileLayout::kRowSpacing + below : 0);
    };
    const bool hasSpark = spec.spark.size() >= 2;
    const double top = headerBottom + MetricTileLayout::kRowSpacing;
    const QSizeF share = kValueAndSpark.size(&leading, hasSpark, content);
    const TrailingShare::Placement placed =
        kValueAndSpark.place(QRectF(pad, top, content, share.height()), leading, hasSpark);
    const double column = placed.leading.width();
    layout.value = QRectF(pad, top, column, valueHeight);
    if (layout.unknown) {
        const double markWidth = QFontMetricsF(unknownFont()).horizontalAdvance(UnknownText::mark());
        layout.unknownMark = QRectF(pad, top, std::min(markWidth, column), valueHeight);
    } else {
        const FittedValue fitted = fitValue(spec.value, column);
        layout.valueText = fitted.text;
        layout.valueScale = fitted.scale;
    }
    double y = top + valueHeight + MetricTileLayout::kRowSpacing;
    if (!layout.deltaText.isEmpty()) {
        const double deltaHeight = wrappedHeight(deltaFont(), layout.deltaText, column);
        layout.delta = QRectF(pad, y, column, deltaHeight);
        y += deltaHeight + kSubRowSpacing;
    }
    if (const double note = wrappedHeight(noteFont(), spec.note, column); note > 0)
        layout.note = QRectF(pad, y, column, note);
    if (hasSpark) layout.spark = placed.trailing;
    layout.height = top + share.height() + pad;
    return layout;
}

MetricTile::MetricTile(MetricTileSpec spec, QWidget* parent) : QAbstractButton(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may give this tile a new spec.
        if (const std::function<void()> action = m_spec.action) action();
    });
    setSpec(std::move(spec));
    FocusRing::follow(*this, [this] { return FocusRing::Shape{QRectF(rect()), MetricTileLayout::kCornerRadius}; });
}

MetricTile::~MetricTile() = default;

void MetricTile::setSpec(MetricTileSpec spec) {
    const bool valueChanged =
        spec.value != m_spec.value || spec.unknownReason.has_value() != m_spec.unknownReason.has_value();
    if (valueChanged && isVisible()) {
        m_previousText = m_spec.value;
        m_previousUnknown = m_spec.unknownReason.has_value();
        if (!m_fade) {
            m_fade = new QVariantAnimation(this);
            m_fade->setStartValue(0.0);
            m_fade->setEndValue(1.0);
            m_fade->setDuration(kFadeMilliseconds);
            connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
            connect(m_fade, &QVariantAnimation::finished, this, [this] {
                m_fade->deleteLater();
                m_fade = nullptr;
                update();
            });
        }
        m_fade->setCurrentTime(0);
        m_fade->start();
    }
    m_spec = std::move(spec);
    m_layouts.clear();
    setFocusPolicy(m_spec.action ? Qt::TabFocus : Qt::NoFocus);
    setAccessibleName(m_spec.label);
    updateGeometry();
    update();
}

QString MetricTile::toolTipAt(QPointF at) const {
    const MetricTileLayout layout = currentLayout();
    if (layout.unknown && layout.unknownMark.contains(at)) return *m_spec.unknownReason;
    if (m_spec.action && m_spec.link) return *m_spec.link;
    return {};
}

int MetricTile::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(layoutAt(width).height));
}

const MetricTileLayout& MetricTile::layoutAt(int width) const {
    if (const auto found = m_layouts.constFind(width); found != m_layouts.constEnd()) return *found;
    if (m_layouts.size() >= kKeptLayouts) m_layouts.clear();  // a window resized through many widths
    return *m_layouts.insert(width, layoutMetricTile(m_spec, width));
}

QSize MetricTile::sizeHint() const {
    return {kIdealWidth, heightForWidth(kIdealWidth)};
}

QSize MetricTile::minimumSizeHint() const {
    return {kMinimumWidth, heightForWidth(kMinimumWidth)};
}

bool MetricTile::hitButton(const QPoint& pos) const {
    return m_spec.action && Shapes::roundedRect(rect(), MetricTileLayout::kCornerRadius).contains(pos);
}

// Without an action the tile is no button: keys that would press one pass to the parent.
void MetricTile::keyPressEvent(QKeyEvent* event) {
    if (m_spec.action)
        QAbstractButton::keyPressEvent(event);
    else
        QWidget::keyPressEvent(event);
}

void MetricTile::keyReleaseEvent(QKeyEvent* event) {
    if (m_spec.action)
        QAbstractButton::keyReleaseEvent(event);
    else
        QWidget::keyReleaseEvent(event);
}

bool MetricTile::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            TextLabels::showToolTip(help->globalPos(), tip, this, rect());
        return true;
    }
    return QAbstractButton::event(event);
}

void MetricTile::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_layouts.clear();
    QAbstractButton::changeEvent(event);
}

void MetricTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QColor& tint = m_spec.tint;
    paintCard(painter);

    const MetricTileLayout& layout = currentLayout();
    paintTexts(painter, layout);

    const qreal progress = m_fade ? m_fade->currentValue().toReal() : 1;
    if (progress < 1) {
        const FittedValue previous = fitValue(m_previousText, layout.value.width());
        paintValue(painter, layout, previous.text, previous.scale, m_previousUnknown, 1 - progress);
    }
    paintValue(painter, layout, layout.valueText, layout.valueScale, layout.unknown, progress);

    if (!layout.spark.isEmpty()) m_sparkline.paint(painter, layout.spark, Sparkline{m_spec.spark, tint});
}

void MetricTile::paintCard(QPainter& painter) {
    // The card is filled through a rounded clip, with a gradient, and outlined: most of the tile's drawing, and the
    // same on every frame of a fade. Drawn once per size and tint, then copied.
    const QRectF bounds = rect();
    m_card.paint(painter, bounds, m_spec.tint, [&](QPainter& on) {
        on.save();
        on.setClipPath(Shapes::roundedRect(bounds, MetricTileLayout::kCornerRadius));
        on.fillRect(bounds, Palette::white(0.035));
        QRadialGradient glow(bounds.topLeft(), kGlowRadius);
        glow.setColorAt(0, Palette::faded(m_spec.tint, 0.18));
        glow.setColorAt(1, Palette::faded(m_spec.tint, 0));
        on.fillRect(bounds, glow);
        on.restore();
        Shapes::strokeInside(on, bounds, MetricTileLayout::kCornerRadius, Palette::faded(m_spec.tint, 0.25), 1);
    });
}

void MetricTile::paintTexts(QPainter& painter, const MetricTileLayout& layout) {
    const Texts texts{.icon = m_spec.icon,
                      .tint = m_spec.tint,
                      .iconBox = layout.icon,
                      .label = layout.label,
                      .link = layout.link,
                      .delta = layout.delta,
                      .note = layout.note,
                      .labelText = layout.labelText,
                      .linkText = layout.linkText,
                      .deltaText = layout.deltaText,
                      .noteText = layout.note.isEmpty() ? QString() : m_spec.note,
                      .deltaColour = layout.deltaColour};
    // Each copy is only as large as what it draws: a switch of period makes new ones for every tile in one turn, and
    // an image of the whole tile for each text and value was most of that turn's memory to page in.
    QRectF reach;
    for (const QRectF& part : {texts.iconBox, texts.label, texts.link, texts.delta, texts.note})
        if (!part.isEmpty()) reach |= part;
    m_texts.paint(painter, reach, texts, [&](QPainter& on) {
        if (!texts.iconBox.isEmpty()) Symbols::draw(on, texts.iconBox, texts.icon, kIconSize, texts.tint);
        on.setFont(metricTileLabelFont());
        on.setPen(texts.tint);
        on.drawText(texts.label, kLabelFlags, texts.labelText);
        if (!texts.link.isEmpty()) {
            on.setFont(linkFont());
            on.setPen(Palette::textSecondary);
            on.drawText(texts.link, Qt::AlignRight | Qt::AlignVCenter, texts.linkText);
        }
        if (!texts.delta.isEmpty()) {
            on.setFont(deltaFont());
            on.setPen(texts.deltaColour);
            on.drawText(texts.delta, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, texts.deltaText);
        }
        if (!texts.note.isEmpty()) {
            on.setFont(noteFont());
            on.setPen(Palette::textTertiary);
            on.drawText(texts.note, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, texts.noteText);
        }
    });
}

void MetricTile::paintValue(QPainter& painter, const MetricTileLayout& layout, const QString& text, double scale,
                            bool unknown, qreal opacity) {
    if (opacity <= 0) return;
    painter.save();
    painter.setOpacity(opacity);
    const Value value{unknown ? QString() : text, unknown ? 1 : scale, unknown, layout.value};
    m_values.paint(painter, value.row, value, [&](QPainter& on) {
        if (value.unknown) {
            on.setFont(unknownFont());
            on.setPen(Palette::textTertiary);
            on.drawText(value.row, Qt::AlignLeft | Qt::AlignVCenter, UnknownText::mark());
        } else {
            on.setFont(valueFont());
            on.setPen(Palette::textPrimary);
            on.translate(value.row.left(), value.row.center().y());
            on.scale(value.scale, value.scale);
            const double height = value.row.height();
            on.drawText(QRectF(0, -height / 2, value.row.width() / value.scale, height),
                        Qt::AlignLeft | Qt::AlignVCenter, value.text);
        }
    });
    painter.restore();
}

}  // namespace plovik

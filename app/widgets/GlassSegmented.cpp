/*
 * Lays out, paints and drives a row of capsule segments, one per option. relayout turns the
 * options, text size and label setting into m_segments and the track size, and each setter that
 * changes the layout stops the slide before calling it. setSelection marks the matching segments
 * and, while visible and leaving an existing highlight, runs m_slide between the two rectangles.
 * highlightRect reads that animation while it runs, so the painting, the shadow halo and the text
 * colours all follow the same frame. Clicks and keys both end in choose, which sets the selection
 * and then emits activated.
 */
#include "app/widgets/GlassSegmented.h"

#include "app/look/FadedLayer.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/SoftShadow.h"
#include "app/widgets/Spring.h"
#include "app/widgets/TextLabels.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace plovik {
namespace {

// Inset between the track's edge and the segments on every side; relayout adds it at the left, the
// top and twice to each dimension of the track.
constexpr qreal kTrackPadding = 4;
// Gap between neighbouring segment rectangles; it lies outside every capsule, so a press there
// hits no segment.
constexpr qreal kSegmentSpacing = 2;
constexpr qreal kSymbolTextGap = 6;
// Used both for the halo's reach in the constructor and by paintShadow, so the halo spans what the
// shadow draws.
constexpr qreal kShadowBlur = 8;
constexpr QPointF kShadowOffset{0, 2};
// The opacity the whole control is faded to while disabled.
constexpr qreal kDisabledOpacity = 0.45;

// Selected text is bold and the rest semibold; relayout measures every label in bold so widths do
// not depend on the selection.
QFont textFont(int size, bool selected) {
    return Fonts::ui(size, selected ? Fonts::Weight::bold : Fonts::Weight::semibold);
}

using Shapes::capsule;

// Linear blend of each channel, alpha included: t 0 gives `from`, t 1 gives `to`, and at t 0.5 a
// red of 0.2 and one of 1.0 give 0.6.
QColor mix(const QColor& from, const QColor& to, qreal t) {
    const auto channel = [t](float a, float b) { return a + static_cast<float>(t) * (b - a); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

}  // namespace

GlassSegmented::GlassSegmented(QWidget* parent) : QWidget(parent) {
    // The size comes from the texts alone through sizeHint, so layouts may neither stretch nor
    // squeeze the control.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    m_slide.setObjectName(QStringLiteral("slide"));
    m_slide.setParent(this);
    // Duration and easing both come from the shared spring preset for segment slides.
    m_slide.setDuration(static_cast<int>(Springs::kSegmentSlide.duration().count()));
    m_slide.setEasingCurve(Springs::kSegmentSlide.easingCurve());
    // Every frame of the slide repaints the control and the halo, because both the highlight and
    // its shadow move.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] {
        update();
        if (m_halo) m_halo->update();
    });
    // The halo paints paintShadow where the shadow spills past the control's own bounds.
    m_halo = new ShadowHalo(this, SoftShadow::reach(kShadowBlur, kShadowOffset),
                            SoftShadow::visibleReach(kShadowBlur, kShadowOffset),
                            [this](QPainter& painter) { paintShadow(painter); });
    // The ring hugs the keyboard's segment, or the whole track when the keyboard index is -1 or
    // past the last segment.
    FocusRing::follow(*this, [this] {
        if (m_keyboard < 0 || m_keyboard >= static_cast<int>(m_segments.size()))
            return FocusRing::Shape{QRectF(QPointF(0, 0), m_track), m_track.height() / 2};
        const QRectF segment = m_segments[static_cast<size_t>(m_keyboard)].rect;
        return FocusRing::Shape{segment, segment.height() / 2};
    });
    // Laid out at once so sizeHint is valid before any options arrive; with none the track is 2 ×
    // kTrackPadding square, 8 by 8.
    relayout();
}

GlassSegmented::~GlassSegmented() {
    // A QPointer reads null once the halo is destroyed elsewhere, and deleting null does nothing.
    delete m_halo;
}

void GlassSegmented::setOptions(std::vector<Option> options) {
    // Old slide rectangles belong to the old layout, so the slide stops and the highlight snaps to
    // the new segment.
    m_slide.stop();
    m_options = std::move(options);
    relayout();
}

void GlassSegmented::setTextSize(int size) {
    if (size == m_textSize) return;
    m_slide.stop();
    m_textSize = size;
    relayout();
}

void GlassSegmented::setShowLabels(bool show) {
    if (show == m_showLabels) return;
    m_slide.stop();
    m_showLabels = show;
    relayout();
}

void GlassSegmented::setSelection(const QVariant& value) {
    if (value == m_selection) return;  // the same value again: nothing moves
    // Taken before the marks change, so a highlight caught mid-slide starts its new slide from
    // where it is drawn.
    const QRectF from = highlightRect();
    const int previous = selectedIndex();
    m_selection = value;
    // relayout keeps m_segments and m_options the same length and order; if two options share the
    // value, selectedIndex takes the first.
    for (size_t i = 0; i < m_segments.size(); ++i) m_segments[i].selected = m_options[i].value == value;
    const int index = selectedIndex();
    m_slide.stop();
    // The highlight slides from where it is now; it appears or goes at once when there was or is none.
    if (isVisible() && !from.isNull() && index >= 0) {
        m_slide.setStartValue(from);
        m_slide.setEndValue(m_segments[static_cast<size_t>(index)].rect);
        // foreground fades this segment's text from white while the slide runs.
        m_slideFrom = previous;
        m_slide.start();
    }
    update();
    if (m_halo) m_halo->update();
}

int GlassSegmented::selectedIndex() const {
    for (size_t i = 0; i < m_segments.size(); ++i)
        if (m_segments[i].selected) return static_cast<int>(i);
    return -1;
}

QRectF GlassSegmented::highlightRect() const {
    // While the slide runs, the rectangle is the animation's current frame rather than the
    // selected segment's.
    if (m_slide.state() != QAbstractAnimation::Stopped) return m_slide.currentValue().toRectF();
    const int index = selectedIndex();
    return index < 0 ? QRectF() : m_segments[static_cast<size_t>(index)].rect;
}

void GlassSegmented::relayout() {
    // Each text is measured in bold, the weight it takes when selected, so a segment keeps its width whatever is
    // selected and the control never changes size under the pointer.
    const QFontMetricsF bold(textFont(m_textSize, true));
    // At the default size 13: symbols are 11, padX 14.95 and padY 7.15.
    const qreal symbolSize = m_textSize - 2;
    const qreal padX = 1.15 * m_textSize;
    const qreal padY = 0.55 * m_textSize;

    m_segments.clear();
    qreal x = kTrackPadding;
    qreal tallest = 0;
    for (const Option& option : m_options) {
        Segment segment;
        segment.showsSymbol = !option.symbol.isEmpty();
        // Labels hidden still leave the text on a segment without a symbol, so such a segment
        // shows its label.
        segment.showsText = m_showLabels || !segment.showsSymbol;
        segment.selected = option.value == m_selection;
        // The tooltip only stands in for a label that is not drawn.
        if (!m_showLabels && segment.showsSymbol) segment.toolTip = option.label;
        qreal width = 0;
        qreal height = 0;
        if (segment.showsSymbol) {
            width += symbolSize;
            height = symbolSize;
        }
        if (segment.showsText) {
            width += (segment.showsSymbol ? kSymbolTextGap : 0) + bold.horizontalAdvance(option.label);
            height = std::max(height, bold.height());
        }
        // Example at size 13, a 40-wide label and no symbol: width 40 + 2 × 14.95 = 69.9, height
        // the bold line height plus 14.3.
        segment.rect = QRectF(x, 0, width + 2 * padX, height + 2 * padY);
        tallest = std::max(tallest, segment.rect.height());
        x = segment.rect.right() + kSegmentSpacing;
        m_segments.push_back(segment);
    }
    for (Segment& segment : m_segments)  // the row centres its segments vertically
        segment.rect.moveTop(kTrackPadding + (tallest - segment.rect.height()) / 2);
    // Keeps the keyboard index inside the new count; with no segments it becomes -1, and -1 stays
    // -1.
    m_keyboard = std::min(m_keyboard, static_cast<int>(m_segments.size()) - 1);
    // From the first segment's left (kTrackPadding) to the last one's right: segments 70 and 50
    // wide end at 4 + 70 + 2 + 50 = 126, so the row is 122 and the track 130.
    const qreal rowWidth = m_segments.empty() ? 0 : m_segments.back().rect.right() - kTrackPadding;
    m_track = QSizeF(rowWidth + 2 * kTrackPadding, tallest + 2 * kTrackPadding);
    updateGeometry();
    update();
    if (m_halo) m_halo->update();
}

QSize GlassSegmented::sizeHint() const {
    // Rounded up so a fractional track is never clipped.
    return {static_cast<int>(std::ceil(m_track.width())), static_cast<int>(std::ceil(m_track.height()))};
}

int GlassSegmented::segmentAt(QPointF point) const {
    for (size_t i = 0; i < m_segments.size(); ++i)
        if (capsule(m_segments[i].rect).contains(point)) return static_cast<int>(i);
    return -1;
}

void GlassSegmented::mousePressEvent(QMouseEvent* event) {
    // Only a left press records a segment; any other button clears it.
    m_pressed = event->button() == Qt::LeftButton ? segmentAt(event->position()) : -1;
    event->accept();
}

void GlassSegmented::mouseReleaseEvent(QMouseEvent* event) {
    const int index = segmentAt(event->position());
    // A click needs the release on the same segment as the press; sliding off it or onto another
    // cancels.
    const bool clicked = event->button() == Qt::LeftButton && index >= 0 && index == m_pressed;
    m_pressed = -1;
    event->accept();
    if (clicked) choose(index);
}

void GlassSegmented::choose(int index) {
    // setSelection returns early for the current value, but activated is still emitted, so a click
    // on the selected segment reaches the caller.
    const QVariant value = m_options[static_cast<size_t>(index)].value;
    setSelection(value);
    emit activated(value);
}

void GlassSegmented::focusInEvent(QFocusEvent* event) {
    // The keyboard starts on the selected segment, or the first when none is.
    const int selected = selectedIndex();
    // Without a selection the keyboard starts on segment 0.
    moveKeyboard(selected >= 0 ? selected : 0);
    QWidget::focusInEvent(event);
}

void GlassSegmented::moveKeyboard(int index) {
    const int last = static_cast<int>(m_segments.size()) - 1;
    // With no segments last is -1, the bounds are -1 to -1 and the index stays -1; otherwise it is
    // held between 0 and last.
    const int moved = std::clamp(index, std::min(0, last), last);
    if (moved == m_keyboard) return;
    m_keyboard = moved;
    FocusRing::reshape(*this);
}

bool GlassSegmented::isOwnKey(const QKeyEvent& key) const {
    return FocusRing::isRowKey(key, *this);
}

void GlassSegmented::keyPressEvent(QKeyEvent* event) {
    if (!isOwnKey(*event)) return QWidget::keyPressEvent(event);
    // rowStep returns a new index for walking keys; any other own key chooses, and auto-repeat is
    // ignored so holding it chooses only once.
    if (const std::optional<int> step = FocusRing::rowStep(*event, m_keyboard, static_cast<int>(m_segments.size())))
        moveKeyboard(*step);
    else if (!event->isAutoRepeat() && m_keyboard >= 0)  // Space, Return, Enter
        choose(m_keyboard);
    event->accept();
}

bool GlassSegmented::event(QEvent* event) {
    // The keys that walk and choose are the control's while it holds focus, before a window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && isOwnKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = segmentAt(help->pos());
        // Outside a segment with a tooltip, an empty text is passed and the event is ignored, yet
        // still reported as handled.
        if (index < 0 || m_segments[static_cast<size_t>(index)].toolTip.isEmpty()) {
            TextLabels::showToolTip(help->globalPos(), QString(), this, QRect());
            event->ignore();
            return true;
        }
        const Segment& segment = m_segments[static_cast<size_t>(index)];
        // The segment's rectangle is passed with its text, tying the tip to that area.
        TextLabels::showToolTip(help->globalPos(), segment.toolTip, this, segment.rect.toAlignedRect());
        return true;
    }
    return QWidget::event(event);
}

void GlassSegmented::changeEvent(QEvent* event) {
    // Enabling or disabling swaps gradient for white capsule and fades the whole control, so both
    // the control and the halo repaint.
    if (event->type() == QEvent::EnabledChange) {
        update();
        if (m_halo) m_halo->update();
    }
    QWidget::changeEvent(event);
}

void GlassSegmented::paintShadow(QPainter& painter) const {
    const QRectF highlight = highlightRect();
    // No shadow without a highlight or while disabled, matching paintControl's plain white
    // capsule.
    if (highlight.isNull() || !isEnabled()) return;
    // A sliding highlight changes size on every frame: its shadow is the one of where it ends, stretched.
    const QSizeF madeFor =
        m_slide.state() != QAbstractAnimation::Stopped ? m_slide.endValue().toRectF().size() : highlight.size();
    SoftShadow::drawStretched(painter, highlight, madeFor, highlight.height() / 2, kShadowBlur,
                              Palette::faded(Palette::accentGreen, 0.35), kShadowOffset);
}

void GlassSegmented::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Enabled, the control paints straight onto the widget without a layer.
    if (isEnabled()) {
        paintControl(painter);
        return;
    }
    // Faded as one picture, as a disabled pill is: no text is seen through its own highlight.
    paintFaded(painter, size(), kDisabledOpacity, [this](QPainter& layer) { paintControl(layer); });
}

void GlassSegmented::paintControl(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // The track: white at 0.05, the material over it, then the segments, then the edge.
    const QRectF track(QPointF(0, 0), m_track);
    const QPainterPath trackShape = capsule(track);
    painter.fillPath(trackShape, Palette::white(0.05));
    // Two fills stacked on one capsule: a faint white, then the panel colour at 0.3.
    painter.fillPath(trackShape, Palette::faded(Palette::surfacePanel, 0.5 * 0.6));

    const QRectF highlight = highlightRect();
    if (!highlight.isNull() && isEnabled()) {
        // The shadow is painted here under the highlight inside the control; the halo covers the
        // part outside.
        paintShadow(painter);
        painter.fillPath(capsule(highlight), Palette::accentGradient(highlight));
    } else if (!highlight.isNull()) {
        painter.fillPath(capsule(highlight), Palette::white(0.14));
    }
    for (size_t i = 0; i < m_segments.size(); ++i)
        paintSegment(painter, m_options[i], m_segments[i], foreground(static_cast<int>(i)));

    // The edge is stroked last so it lies over the segments and the highlight.
    Shapes::strokeCapsuleInside(painter, track, Palette::white(0.08), 1);
}

QColor GlassSegmented::foreground(int index) const {
    const bool selected = m_segments[static_cast<size_t>(index)].selected;
    // Disabled colours skip the slide; the fade to 45 % is applied over the whole picture.
    if (!isEnabled()) return selected ? Palette::textPrimary : Palette::textSecondary;
    const bool sliding = m_slide.state() != QAbstractAnimation::Stopped && m_slide.duration() > 0;
    // Segments not involved in a slide, or any segment with no slide running, take fixed colours;
    // the duration check keeps the progress division below off zero.
    if (!sliding || (!selected && index != m_slideFrom)) return selected ? QColor(Qt::white) : Palette::textSecondary;
    // While the highlight moves, the old segment's text fades to grey and the new one's to white with it.
    const qreal progress = std::clamp(
        m_slide.easingCurve().valueForProgress(static_cast<qreal>(m_slide.currentTime()) / m_slide.duration()), 0.0,
        1.0);
    return selected ? mix(Palette::textSecondary, Qt::white, progress)
                    : mix(Qt::white, Palette::textSecondary, progress);
}

void GlassSegmented::paintSegment(QPainter& painter, const Option& option, const Segment& segment,
                                  const QColor& colour) const {
    // The label is measured again in its own weight, so semibold text is centred within a width
    // measured in bold.
    const QFont font = textFont(m_textSize, segment.selected);
    const QFontMetricsF metrics(font);
    const int symbolSize = m_textSize - 2;
    const qreal textWidth = segment.showsText ? metrics.horizontalAdvance(option.label) : 0;
    const qreal contentWidth = (segment.showsSymbol ? symbolSize : 0) +
                               (segment.showsSymbol && segment.showsText ? kSymbolTextGap : 0) + textWidth;
    // Symbol, gap and text are centred together as one run.
    qreal x = segment.rect.center().x() - contentWidth / 2;
    const qreal middle = segment.rect.center().y();
    if (segment.showsSymbol) {
        Symbols::draw(painter, QRectF(x, middle - symbolSize / 2.0, symbolSize, symbolSize), option.symbol, symbolSize,
                      colour);
        x += symbolSize + kSymbolTextGap;
    }
    if (segment.showsText) {
        painter.setFont(font);
        painter.setPen(colour);
        // The baseline sits (ascent − descent) / 2 below the middle: with ascent 12 and descent 3
        // it is 4.5 below.
        painter.drawText(QPointF(x, middle + (metrics.ascent() - metrics.descent()) / 2), option.label);
        painter.setPen(Qt::NoPen);
    }
}

}  // namespace plovik

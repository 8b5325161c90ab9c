#include "app/widgets/GlassPillButton.h"

#include "app/look/FadedLayer.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/SoftShadow.h"
#include "app/widgets/Spring.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace plovik {
namespace {

constexpr qreal kPadX = 18;
constexpr qreal kPadY = 9;
constexpr qreal kShadowBlur = 8;
constexpr QPointF kShadowOffset{0, 2};
constexpr int kSymbolSize = 15;
constexpr qreal kSymbolGap = 6;

QFont labelFont() {
    return Fonts::ui(14, Fonts::Weight::bold);
}

}  // namespace

GlassPillButton::Look GlassPillButton::look(Kind kind, bool enabled, qreal pressed) {
    const Kind shown = enabled ? kind : Kind::secondary;
    const qreal down = enabled ? pressed : 0;
    Look result;
    result.scale = 1 - 0.03 * down;
    result.opacity = enabled ? 1 : 0.45;
    switch (shown) {
        case Kind::primary:
            result.gradient = true;
            result.text = Qt::white;
            break;
        case Kind::secondary:
        case Kind::danger:
            result.fill = Palette::white(0.07 + 0.07 * down);
            result.border = Palette::white(0.09);
            result.text = shown == Kind::danger ? Palette::accentRed : Palette::textPrimary;
            break;
    }
    return result;
}

GlassPillButton::GlassPillButton(const QString& text, Kind kind, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    m_press.setObjectName(QStringLiteral("press"));
    m_press.setParent(this);
    m_press.setDuration(static_cast<int>(Springs::kPillPress.duration().count()));
    m_press.setEasingCurve(Springs::kPillPress.easingCurve());
    connect(&m_press, &QVariantAnimation::valueChanged, this, [this] {
        update();
        if (m_halo) m_halo->update();
    });
    m_halo = new ShadowHalo(this, SoftShadow::reach(kShadowBlur, kShadowOffset),
                            SoftShadow::visibleReach(kShadowBlur, kShadowOffset),
                            [this](QPainter& painter) { paintShadow(painter); });
    FocusRing::follow(*this, [this] { return FocusRing::Shape{QRectF(rect()), height() / 2.0}; });
}

GlassPillButton::~GlassPillButton() {
    delete m_halo;
}

void GlassPillButton::setKind(Kind kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    update();
    if (m_halo) m_halo->update();
}

void GlassPillButton::setSymbol(const QString& name) {
    if (name == m_symbol) return;
    m_symbol = name;
    updateGeometry();
    update();
}

qreal GlassPillButton::symbolWidth() const {
    return m_symbol.isEmpty() ? 0 : kSymbolSize + kSymbolGap;
}

QSize GlassPillButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    return {static_cast<int>(std::ceil(symbolWidth() + metrics.horizontalAdvance(text()) + 2 * kPadX)),
            static_cast<int>(std::ceil(metrics.height() + 2 * kPadY))};
}

bool GlassPillButton::hitButton(const QPoint& pos) const {
    return Shapes::capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void GlassPillButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
        if (m_halo) m_halo->update();
    }
    QAbstractButton::changeEvent(event);
}

qreal GlassPillButton::pressedAmount() const {
    if (m_press.state() != QAbstractAnimation::Stopped) return m_press.currentValue().toReal();
    return m_down ? 1 : 0;
}

void GlassPillButton::followPress() {
    // QAbstractButton says nothing when its down state changes, but repaints: the press is picked up here. A pill
    // that starts out down (never painted before) shows it at once.
    if (isDown() == m_down) return;
    const qreal from = pressedAmount();
    m_down = isDown();
    m_press.stop();
    if (!m_everPainted) return;
    m_press.setStartValue(from);
    m_press.setEndValue(m_down ? 1.0 : 0.0);
    m_press.start();
}

void GlassPillButton::paintShadow(QPainter& painter) const {
    const Look shown = look(m_kind, isEnabled(), pressedAmount());
    if (!shown.gradient) return;
    const QRectF pill(rect());
    painter.save();
    painter.translate(pill.center());
    painter.scale(shown.scale, shown.scale);
    painter.translate(-pill.center());
    SoftShadow::draw(painter, pill, pill.height() / 2, kShadowBlur, Palette::faded(Palette::accentGreen, 0.35),
                     kShadowOffset);
    painter.restore();
}

void GlassPillButton::paintPill(QPainter& painter, const Look& shown) const {
    const QRectF pill(rect());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(pill.center());
    painter.scale(shown.scale, shown.scale);
    painter.translate(-pill.center());
    if (shown.gradient) {
        SoftShadow::draw(painter, pill, pill.height() / 2, kShadowBlur, Palette::faded(Palette::accentGreen, 0.35),
                         kShadowOffset);
        painter.fillPath(Shapes::capsule(pill), Palette::accentGradient(pill));
    } else {
        painter.fillPath(Shapes::capsule(pill), shown.fill);
        Shapes::strokeCapsuleInside(painter, pill, shown.border, 1);
    }
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(shown.text);
    qreal x = pill.center().x() - (symbolWidth() + metrics.horizontalAdvance(text())) / 2;
    if (!m_symbol.isEmpty()) {
        Symbols::draw(painter, QRectF(x, pill.center().y() - kSymbolSize / 2.0, kSymbolSize, kSymbolSize), m_symbol,
                      kSymbolSize, shown.text);
        x += symbolWidth();
    }
    painter.drawText(QPointF(x, pill.center().y() + (metrics.ascent() - metrics.descent()) / 2), text());
}

void GlassPillButton::paintEvent(QPaintEvent* /*event*/) {
    followPress();
    m_everPainted = true;
    const Look shown = look(m_kind, isEnabled(), pressedAmount());
    QPainter painter(this);
    if (shown.opacity >= 1) {
        paintPill(painter, shown);
        return;
    }
    // The opacity applies to the pill as one picture: the text is not seen through its own capsule.
    paintFaded(painter, size(), shown.opacity, [&](QPainter& layer) { paintPill(layer, shown); });
}

}  // namespace plovik

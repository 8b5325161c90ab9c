/*
 * Builds a fixed-size question-mark button whose click writes its topic to the helpPage preference
 * and then asks the command bus to open the help at it. setTopic keeps the stored id, the tooltip
 * and the accessible name together, and open reads m_topic at click time, so a later setTopic
 * changes what a click opens. Painting is the symbol alone, sized and coloured by `large`.
 */
#include "app/widgets/HelpButton.h"

#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/models/HelpTopic.h"
#include "app/platform/CommandBus.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/TextLabels.h"

#include <QPainter>

namespace plovik {
namespace {

constexpr int kLargeSide = 34;
constexpr int kSmallSide = 24;
constexpr int kLargeSymbol = 19;
constexpr int kSmallSymbol = 15;

}  // namespace

HelpButton::HelpButton(const QString& topic, bool large, Preferences& preferences, CommandBus& commands,
                       QWidget* parent)
    : QAbstractButton(parent), m_large(large), m_preferences(preferences), m_commands(commands) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setTopic(topic);
    // Keyboard activation of a QAbstractButton also emits clicked, so keys and mouse both reach
    // open.
    connect(this, &QAbstractButton::clicked, this, &HelpButton::open);
    // The ring circles the symbol, not the larger square that takes the clicks.
    FocusRing::follow(*this, [this] {
        // Large form: a 19-pixel ring centred in the 34-pixel square, starting 7.5 in with radius
        // 9.5.
        const qreal side = m_large ? kLargeSymbol : kSmallSymbol;
        const QPointF centre = QRectF(rect()).center();
        return FocusRing::Shape{QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), side / 2};
    });
}

void HelpButton::setTopic(const QString& topic) {
    m_topic = topic;
    const QString tip = toolTipFor(topic);
    TextLabels::setToolTip(*this, tip);
    setAccessibleName(tip);
}

QString HelpButton::toolTipFor(const QString& topic) {
    // A found topic names its title; any other id, empty included, gets the general text.
    if (const HelpTopic* found = HelpTopic::find(topic)) return QStringLiteral("Help: ") + found->title;
    return QStringLiteral("Plovik Help");
}

QSize HelpButton::sizeHint() const {
    const int side = m_large ? kLargeSide : kSmallSide;
    return {side, side};
}

void HelpButton::open() {
    // The preference is written first, so it already holds the topic when the help is asked for.
    m_preferences.set(PreferenceKeys::helpPage, PreferenceValue::text(m_topic));
    m_commands.openHelp(m_topic);
}

void HelpButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Small buttons use the dimmer tertiary colour to sit quietly beside titles.
    const QColor colour = m_large ? Palette::textPrimary : Palette::textTertiary;
    // A plain button: no bezel, only the symbol, a little dimmer while pressed.
    Symbols::draw(painter, QRectF(rect()), QStringLiteral("questionmark.circle"), m_large ? kLargeSymbol : kSmallSymbol,
                  isDown() ? Palette::faded(colour, 0.6) : colour);
}

}  // namespace plovik

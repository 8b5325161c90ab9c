#include "app/widgets/PathPill.h"

#include "app/look/Fonts.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace plovik {
namespace {

constexpr int kSymbolSize = 13;
constexpr qreal kGap = 8;
constexpr qreal kPadX = 16;
constexpr qreal kPadY = 10;

QFont pathFont() {
    return Fonts::mono(13);
}

}  // namespace

PathPill::PathPill(std::optional<QString> path, const QString& placeholder, QWidget* parent)
    : QWidget(parent), m_path(std::move(path)), m_placeholder(placeholder) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PathPill::setPath(std::optional<QString> path) {
    if (path == m_path) return;
    m_path = std::move(path);
    updateGeometry();
    update();
}

QString PathPill::fullText() const {
    // A path is drawn on one line, as the screen shows text from the user's folders and logs.
    return LogText::line(m_path ? *m_path : m_placeholder);
}

QColor PathPill::textColour() const {
    return m_path ? Palette::textSecondary : Palette::textTertiary;
}

qreal PathPill::textWidth() const {
    return std::max(0.0, width() - 2 * kPadX - kSymbolSize - kGap);
}

QString PathPill::shownText() const {
    return QFontMetricsF(pathFont()).elidedText(fullText(), Qt::ElideMiddle, textWidth());
}

QSize PathPill::sizeHint() const {
    const QFontMetricsF metrics(pathFont());
    const qreal width = 2 * kPadX + kSymbolSize + kGap + metrics.horizontalAdvance(fullText());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height() + 2 * kPadY))};
}

QSize PathPill::minimumSizeHint() const {
    const QFontMetricsF metrics(pathFont());
    const qreal width = 2 * kPadX + kSymbolSize + kGap + metrics.horizontalAdvance(QStringLiteral("/\u2026/"));
    return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

void PathPill::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill(rect());
    painter.fillPath(Shapes::capsule(pill), Palette::faded(QColor(Qt::black), 0.25));
    Shapes::strokeCapsuleInside(painter, pill, Palette::white(0.06), 1);

    const QRectF symbol(kPadX, 0, kSymbolSize, pill.height());
    Symbols::draw(painter, symbol, QStringLiteral("folder.fill"), kSymbolSize, Palette::textTertiary);

    const QFont font = pathFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(textColour());
    // drawText with a point draws the characters as they are: no markup is ever interpreted.
    painter.drawText(QPointF(symbol.right() + kGap, pill.center().y() + (metrics.ascent() - metrics.descent()) / 2),
                     shownText());
}

}  // namespace plovik

/*
 * Draws the settings index as a fixed-width column of section rows in one paintEvent, and turns
 * clicks into jumpRequested. All row geometry comes from rowRect, so painting, the hover cursor
 * and hit tests agree on where each row is. The current section is set from outside; it changes
 * only that row's fill, font weight and text colour.
 */
#include "app/screens/setup/SettingsIndex.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"

#include <QMouseEvent>
#include <QPainter>

namespace plovik {

namespace {

constexpr int kSideMargin = 12;
constexpr int kTopMargin = 18;
constexpr int kRowSpacing = 2;
// The 22-pixel symbol square plus 7 pixels above it and 7 below.
constexpr int kRowHeight = 7 + 22 + 7;
constexpr int kLabelPadding = 10;
constexpr int kSquare = 22;

QColor withAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

}  // namespace

SettingsIndex::SettingsIndex(QWidget* parent) : QWidget(parent) {
    setFixedWidth(kWidth);
    setMouseTracking(true);
}

QSize SettingsIndex::sizeHint() const {
    const int rows = static_cast<int>(kAllSettingsSections.size());
    // The top and bottom margins, the rows, and the gaps between rows: five rows give 36 + 180 + 8
    // = 224.
    return {kWidth, 2 * kTopMargin + rows * kRowHeight + (rows - 1) * kRowSpacing};
}

QRect SettingsIndex::rowRect(SettingsSection section) const {
    const int index = static_cast<int>(section);
    // A section's position in the enum is its row: index 2 starts at 18 + 2 × 38 = 94, and every
    // row is 220 − 24 = 196 wide.
    return {kSideMargin, kTopMargin + index * (kRowHeight + kRowSpacing), kWidth - 2 * kSideMargin, kRowHeight};
}

void SettingsIndex::setCurrent(std::optional<SettingsSection> current) {
    // Setting the same section again skips the repaint.
    if (m_current == current) return;
    m_current = current;
    update();
}

void SettingsIndex::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const SettingsSection section : kAllSettingsSections) {
        const SectionLook look = sectionLook(section);
        const QRect row = rowRect(section);
        const bool current = m_current == section;
        if (current) painter.fillPath(Shapes::roundedRect(row, 8), Palette::white(0.07));
        // The square is centred vertically in the row, (36 − 22) / 2 = 7 pixels below its top.
        const QRectF square(row.left() + kLabelPadding, row.top() + (row.height() - kSquare) / 2.0, kSquare, kSquare);
        painter.fillPath(Shapes::roundedRect(square, 6), withAlpha(look.tint, 0.15));
        Symbols::draw(painter, square, look.symbol, 12, look.tint);
        painter.setFont(Fonts::ui(13, current ? Fonts::Weight::bold : Fonts::Weight::medium));
        painter.setPen(current ? Palette::textPrimary : Palette::textSecondary);
        // The label starts 10 pixels right of the square and stops kLabelPadding short of the
        // row's right edge; longer titles are elided.
        const QRect text(static_cast<int>(square.right()) + 10, row.top(),
                         row.right() - kLabelPadding - static_cast<int>(square.right()) - 10, row.height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(look.title, Qt::ElideRight, text.width()));
    }
}

void SettingsIndex::mouseMoveEvent(QMouseEvent* event) {
    bool onRow = false;
    for (const SettingsSection section : kAllSettingsSections)
        onRow = onRow || rowRect(section).contains(event->position().toPoint());
    setCursor(onRow ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Taken, so that the release comes here too.
void SettingsIndex::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void SettingsIndex::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release counts. Because every press is taken, a release over a row emits
    // even when the press started elsewhere, and the current row emits too.
    if (event->button() != Qt::LeftButton) return;
    for (const SettingsSection section : kAllSettingsSections)
        if (rowRect(section).contains(event->position().toPoint())) emit jumpRequested(section);
}

}  // namespace plovik

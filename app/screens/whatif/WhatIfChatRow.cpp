/*
 * Draws one WhatIf::ChatRow as a clickable row that lights up under the pointer. setRow cleans the
 * name and detail, skips a row equal to the one shown, and asks for a new layout only when the
 * saving text changes, because that width is the only text that sizeHint measures. paintEvent
 * works from the right edge inward: chevron, then the saving, then name over detail in whatever
 * width is left, cut with an ellipsis.
 */
#include "app/screens/whatif/WhatIfChatRow.h"

#include "app/look/Fonts.h"
#include "app/look/LogText.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"

#include <QFontMetrics>
#include <QPainter>

#include <utility>

namespace plovik {
namespace {

constexpr int kLineGap = 2;
constexpr int kChevronSide = 12;

QFont nameFont() {
    return Fonts::ui(13, Fonts::Weight::semibold);
}
QFont detailFont() {
    return Fonts::ui(11);
}
QFont savingFont() {
    return Fonts::ui(13, Fonts::Weight::heavy);
}

}  // namespace

WhatIfChatRow::WhatIfChatRow(WhatIf::ChatRow row, QWidget* parent) : HoverButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRow(std::move(row));
}

void WhatIfChatRow::setRow(WhatIf::ChatRow row) {
    // The texts are cleaned before the comparison, so a row that only differs before cleaning
    // causes no repaint.
    row.name = LogText::line(row.name);
    row.detail = LogText::line(row.detail);
    if (row == m_row) return;
    const bool newSaving = row.saving != m_row.saving;  // the size hint follows the saving's width
    m_row = std::move(row);
    setAccessibleName(m_row.name);
    if (newSaving) updateGeometry();
    update();
}

QSize WhatIfChatRow::sizeHint() const {
    // Two paddings of 7 plus the name line, a 2-px gap and the detail line.
    const int height =
        2 * kPaddingY + QFontMetrics(nameFont()).height() + kLineGap + QFontMetrics(detailFont()).height();
    const int saving = QFontMetrics(savingFont()).horizontalAdvance(m_row.saving);
    // 20 px of padding, a 240-px text column, two 12-px gaps, the saving and the 12-px chevron: a
    // 60-px saving gives 356 px.
    return {2 * kPaddingX + 240 + 2 * kSpacing + saving + kChevronSide, height};
}

QSize WhatIfChatRow::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // The text column may shrink from 240 to 80 px before the layout squeezes the row further;
    // name and detail are elided to fit.
    return {hint.width() - 160, hint.height()};
}

void WhatIfChatRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hovered()) painter.fillPath(Shapes::roundedRect(QRectF(rect()), kCornerRadius), Palette::white(0.05));

    const QRect inner = rect().adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    // QRect::right() is left + width - 1, so the +1 puts the chevron's last column on the inner
    // edge.
    const QRect chevron(inner.right() - kChevronSide + 1, inner.top(), kChevronSide, inner.height());
    Symbols::draw(painter, QRectF(chevron), QStringLiteral("chevron.right"), 10, Palette::textTertiary);

    const QFontMetrics savingMetrics(savingFont());
    const int savingWidth = savingMetrics.horizontalAdvance(m_row.saving);
    const QRect saving(chevron.left() - kSpacing - savingWidth, inner.top(), savingWidth, inner.height());
    painter.setFont(savingFont());
    painter.setPen(m_row.costlier ? Palette::accentRed : Palette::accentGreen);
    painter.drawText(saving, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_row.saving);

    // Held at 0 so that a row narrower than the saving and chevron gets no negative text width.
    const int textWidth = std::max(0, saving.left() - kSpacing - inner.left());
    const QFontMetrics nameMetrics(nameFont());
    const QFontMetrics detailMetrics(detailFont());
    const QRect name(inner.left(), inner.top(), textWidth, nameMetrics.height());
    // QRect::bottom() is inclusive, so the detail starts one past the name's last row plus the
    // gap.
    const QRect detail(inner.left(), name.bottom() + 1 + kLineGap, textWidth, detailMetrics.height());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(nameFont());
    painter.setPen(Palette::textPrimary);
    painter.drawText(name, flags, nameMetrics.elidedText(m_row.name, Qt::ElideRight, textWidth));
    painter.setFont(detailFont());
    painter.setPen(Palette::textTertiary);
    painter.drawText(detail, flags, detailMetrics.elidedText(m_row.detail, Qt::ElideRight, textWidth));
}

}  // namespace plovik

#include "app/widgets/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace plovik {

FlowPlacement flowLayout(const std::vector<QSize>& sizes, int spacing, std::optional<int> width) {
    FlowPlacement placement;
    if (sizes.empty()) return placement;
    int x = 0;
    int y = 0;
    int rowHeight = 0;
    int widest = 0;
    for (const QSize& size : sizes) {
        if (x > 0 && width && x + size.width() > *width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        placement.origins.emplace_back(x, y);
        widest = std::max(widest, x + size.width());
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    placement.size = QSize(width ? std::min(*width, widest) : widest, y + rowHeight);
    return placement;
}

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

std::vector<QSize> FlowLayout::sizes() const {
    std::vector<QSize> sizes;
    for (const QLayoutItem* item : m_items) sizes.push_back(item->sizeHint());
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    return flowLayout(sizes(), m_spacing, width).size.height();
}

QSize FlowLayout::sizeHint() const {
    return flowLayout(sizes(), m_spacing, std::nullopt).size;
}

// Any width will do: an item wider than the layout reaches past its edge rather than widen what holds it.
QSize FlowLayout::minimumSize() const {
    return {0, 0};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const FlowPlacement placement = flowLayout(sizes(), m_spacing, rect.width());
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setGeometry(QRect(rect.topLeft() + placement.origins[static_cast<size_t>(i)], m_items[i]->sizeHint()));
}

}  // namespace plovik

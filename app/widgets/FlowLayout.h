#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

#include <optional>
#include <vector>

namespace plovik {

// Items in reading order, wrapped into rows: a row breaks only when an item would end strictly beyond the right
// edge, and never before a row's first item, so an item wider than the width sits alone on its row and reaches past
// the edge. Spacing counts between items only.
struct FlowPlacement {
    std::vector<QPoint> origins;  // each item's top-left corner, from (0, 0)
    QSize size{0, 0};             // min(width, widest row) by the rows' height; 0 by 0 without items
    bool operator==(const FlowPlacement&) const = default;
};
// `width` none: the width is open and every item stands on one row.
FlowPlacement flowLayout(const std::vector<QSize>& sizes, int spacing, std::optional<int> width);

// A QLayout over flowLayout: its items at their size hints, wrapped into the width it is given, its height following
// its width.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSize> sizes() const;
    QList<QLayoutItem*> m_items;
    int m_spacing;
};

}  // namespace plovik

#pragma once

#include "app/charts/ChartSpec.h"
#include "app/screens/chats/ChatsTableModel.h"

#include <QRectF>
#include <QStyledItemDelegate>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace plovik {

// Where the cells of a chats table row (and of its header) stand at a width: the chat cell takes what the fixed
// columns leave; the growth graph comes last.
namespace ChatRowGeometry {

inline constexpr int kPaddingX = 16;
inline constexpr int kSpacing = 12;
inline constexpr int kRowPaddingY = 9;
inline constexpr int kRowHeight = 52;

// One rectangle per ChatsTableModel column, growth included, inside `row`.
std::array<QRectF, ChatsTableModel::kColumnCount> cells(const QRectF& row);

}  // namespace ChatRowGeometry

// The growth graph of a row: the sizes as a mint area and line over 0 to the larger of the largest size, the red
// line and 1, with the red line dashed.
charts::ChartSpec growthSpec(const std::vector<int64_t>& values, int64_t redLine);

// Paints a whole row of the chats table from its model row: the red dot, title, helper count and second line, the
// number cells and the growth graph; a faint highlight under the pointer. One delegate draws every row, so a table of
// thousands of chats has no widget per row.
class ChatRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ChatRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The list asks its one column for help; each cell gives its own: the title's prompt, the raw project key, the
    // money's meaning, and none for the others.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The column of the row's cell at `point` (in the view's coordinates) for a row drawn in `row`; none in the
    // padding and between cells.
    static std::optional<int> columnAt(const QRectF& row, QPointF point);

    // How many rows have been painted since made: a repaint paints only the rows in view.
    int paintedRows() const { return m_painted; }

private:
    mutable int m_painted = 0;
};

}  // namespace plovik

/*
 * Paints each row of the chats table by hand and gives each cell its own tooltip.
 * ChatRowGeometry::cells splits a row into fixed-width columns, one column that takes what is
 * left, and the growth column at the end; paint, columnAt and helpEvent all use that split, so
 * what is drawn and what the pointer hits agree. paint reads ready texts from the model, draws the
 * chat cell's dot, title, helper count and second line, right-aligns the numbers, and draws a
 * small growth chart against the red line. Every text is drawn on one line and cut at its end with
 * an ellipsis when too long.
 */
#include "app/screens/chats/ChatRowDelegate.h"

#include "app/charts/MiniChart.h"
#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/FocusRing.h"

#include <QAbstractItemView>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace plovik {

namespace {

constexpr double kDot = 7;
constexpr double kDotGap = 8;
constexpr double kLineGap = 2;
constexpr double kHelperGap = 8;
constexpr double kSecondLineGap = 6;
constexpr double kHoverOpacity = 0.05;
constexpr double kGrowthAreaOpacity = 0.4;
constexpr double kGrowthLine = 1.2;
constexpr double kRedOpacity = 0.6;
constexpr double kRedWidth = 0.8;

// Draws `text` in one line inside `box`, cut at its end when longer; gives the text drawn. Measuring it shapes the
// text once more, so only the cells that place something after it do.
QString drawLine(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& colour,
                 Qt::Alignment alignment) {
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    QString line = text;
    // Newlines become spaces so a text of several lines still draws as one before it is cut.
    line.replace(u'\n', u' ');
    const QString shown = metrics.elidedText(line, Qt::ElideRight, box.width());
    // Vertical centring is always added to the given horizontal alignment.
    painter.drawText(box, static_cast<int>(alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    return shown;
}

// The width of a line drawLine drew in `box`.
double drawnWidth(const QString& shown, const QFont& font, const QRectF& box) {
    // Capped at the box width, so whatever is placed after the text starts no further than the
    // box's end.
    return std::min(QFontMetricsF(font).horizontalAdvance(shown), box.width());
}

void paintChatCell(QPainter& painter, const QRectF& cell, const ChatRowTexts& t) {
    const QFont titleFont = Fonts::ui(13, Fonts::Weight::bold);
    const QFont small = Fonts::ui(11);
    const double first = QFontMetricsF(titleFont).height();
    const double second = QFontMetricsF(small).height();
    // Centres both lines as one block in the cell: e.g. heights of 17 and 14 with the gap of 2
    // give a block 33 high, starting 16.5 above the centre.
    const double top = cell.center().y() - (first + kLineGap + second) / 2;
    // Both lines start after the dot and its gap, 15 pixels in from the cell's left.
    const QRectF line1(cell.left() + kDot + kDotGap, top, cell.width() - kDot - kDotGap, first);
    const QRectF line2(line1.left(), top + first + kLineGap, line1.width(), second);

    painter.setPen(Qt::NoPen);
    painter.setBrush(t.over ? Palette::accentRed : Palette::accentGreen);
    // The dot is centred on the title line, red when the chat is over the red line, else green.
    painter.drawEllipse(QRectF(cell.left(), line1.center().y() - kDot / 2, kDot, kDot));

    // The helper count is never cut: the title gives way to it.
    double helperWidth = 0;
    const QFont helperFont = Fonts::ui(11, Fonts::Weight::semibold);
    // One pixel more than the measured width, so the count's own elision does not cut it.
    if (t.helpers) helperWidth = QFontMetricsF(helperFont).horizontalAdvance(*t.helpers) + 1;
    // The title gets the line's width less the count and its gap, never below zero.
    const double titleRoom = std::max(0.0, line1.width() - (t.helpers ? helperWidth + kHelperGap : 0));
    const QRectF titleBox(line1.left(), line1.top(), titleRoom, line1.height());
    const double titleWidth =
        drawnWidth(drawLine(painter, titleBox, t.title, titleFont, Palette::textPrimary, Qt::AlignLeft), titleFont,
                   titleBox);
    // The count starts right after the title as drawn, so a short title keeps it close instead of
    // at the line's end.
    if (t.helpers)
        drawLine(painter, QRectF(line1.left() + titleWidth + kHelperGap, line1.top(), helperWidth, line1.height()),
                 *t.helpers, helperFont, Palette::accentPurple, Qt::AlignLeft);

    double x = line2.left();
    // Each part takes what is left of the second line and moves x past what it drew plus the gap;
    // once x reaches the line's end, the parts after it are skipped.
    const auto part = [&](const QString& text, const QFont& font) {
        if (x >= line2.right()) return;
        const QRectF box(x, line2.top(), line2.right() - x, line2.height());
        x += drawnWidth(drawLine(painter, box, text, font, Palette::textTertiary, Qt::AlignLeft), font, box) +
             kSecondLineGap;
    };
    part(t.chatID, Fonts::mono(11));
    part(t.firstDay, small);
    if (t.edited) part(*t.edited, small);
}

}  // namespace

std::array<QRectF, ChatsTableModel::kColumnCount> ChatRowGeometry::cells(const QRectF& row) {
    std::array<QRectF, ChatsTableModel::kColumnCount> out;
    const std::vector<ChatsSort::Column>& columns = ChatsSort::columns();
    double fixed = ChatsSort::kGrowthWidth;
    for (const ChatsSort::Column& column : columns) fixed += column.width;
    const double inner = row.width() - 2 * kPaddingX;
    // The column of width 0 takes the inner width less every fixed width, the growth width and one
    // spacing per column, never below zero. E.g. an inner width of 900, fixed widths summing to
    // 500 and 8 columns spaced 10 apart leave 320.
    const double flexible = std::max(0.0, inner - fixed - kSpacing * static_cast<double>(columns.size()));
    double x = row.left() + kPaddingX;
    for (size_t i = 0; i < columns.size(); ++i) {
        const double width = columns[i].width == 0 ? flexible : columns[i].width;
        out[i] = QRectF(x, row.top(), width, row.height());
        x += width + kSpacing;
    }
    // The growth cell is placed after the last column and its spacing, outside the loop over the
    // sortable columns.
    out[ChatsTableModel::growth] = QRectF(x, row.top(), ChatsSort::kGrowthWidth, row.height());
    return out;
}

charts::ChartSpec growthSpec(const std::vector<int64_t>& values, int64_t redLine) {
    using namespace charts;
    ChartSpec spec;
    std::vector<double> xs;
    std::vector<double> ys;
    // The top is at least the red line and at least 1, so the red rule shows even when every value
    // is below it, and an empty or all-zero series still gets a range.
    double top = std::max<double>(static_cast<double>(redLine), 1);
    for (size_t i = 0; i < values.size(); ++i) {
        // x is the value's index, so the points are evenly spaced whatever their times.
        xs.push_back(static_cast<double>(i));
        ys.push_back(static_cast<double>(values[i]));
        top = std::max(top, ys.back());
    }
    spec.marks.emplace_back(AreaMark{xs, ys,
                                     VerticalGradient{Palette::faded(Palette::accentMint, kGrowthAreaOpacity),
                                                      Palette::faded(Palette::accentMint, 0)},
                                     Interpolation::Straight, QString()});
    spec.marks.emplace_back(LineMark{xs, ys, Palette::accentMint, kGrowthLine, {}, Interpolation::Straight, {}});
    spec.marks.emplace_back(RuleMark{RuleOrientation::Horizontal,
                                     static_cast<double>(redLine),
                                     kRedWidth,
                                     {2, 2},
                                     Palette::faded(Palette::accentRed, kRedOpacity),
                                     QString()});
    spec.x.hidden = true;
    spec.y.hidden = true;
    spec.y.min = 0;
    spec.y.max = top;
    return spec;
}

ChatRowDelegate::ChatRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

std::optional<int> ChatRowDelegate::columnAt(const QRectF& row, QPointF point) {
    const auto cells = ChatRowGeometry::cells(row);
    for (size_t column = 0; column < cells.size(); ++column) {
        // Cells are as tall as the row: the help follows the pointer across the row's whole height.
        const QRectF& cell = cells[column];
        // Edges are half-open, so two neighbouring cells never both match; a point in the spacing
        // between cells matches none.
        if (point.x() >= cell.left() && point.x() < cell.right() && point.y() >= row.top() && point.y() < row.bottom())
            return static_cast<int>(column);
    }
    return std::nullopt;
}

bool ChatRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    // Only tooltip events are handled; every other help event is left to the view.
    if (!event || !view || event->type() != QEvent::ToolTip) return false;
    const std::optional<int> column = index.isValid() ? columnAt(QRectF(option.rect), event->pos()) : std::nullopt;
    const QString tip = column ? index.sibling(index.row(), *column).data(Qt::ToolTipRole).toString() : QString();
    // Hides any tip already shown, so a tip from another cell does not stay up over a cell with
    // none.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    const QRect cell = ChatRowGeometry::cells(QRectF(option.rect))[static_cast<size_t>(*column)].toAlignedRect();
    // Already rich text that shows the characters as typed (TextLabels::toolTip); kept up while the pointer stays
    // in the cell.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), cell);
    return true;
}

QSize ChatRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row is the same height, whatever its content.
    return {option.rect.width(), ChatRowGeometry::kRowHeight};
}

void ChatRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const ChatsTableModel*>(index.model());
    // Rows from any other model are left unpainted.
    if (!model) return;
    // Counts every row painted.
    ++m_painted;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF row(option.rect);
    if (option.state & QStyle::State_MouseOver) painter->fillRect(row, Palette::white(kHoverOpacity));
    const ChatRowTexts& t = model->texts(index.row());
    // Cells are laid in the row less its vertical padding, while the hover fill and the focus ring
    // use the whole row.
    const auto cells =
        ChatRowGeometry::cells(row.adjusted(0, ChatRowGeometry::kRowPaddingY, 0, -ChatRowGeometry::kRowPaddingY));
    paintChatCell(*painter, cells[ChatsTableModel::chat], t);
    drawLine(*painter, cells[ChatsTableModel::project], t.project, Fonts::ui(12), Palette::textSecondary,
             Qt::AlignLeft);
    const QFont number = Fonts::mono(12);
    drawLine(*painter, cells[ChatsTableModel::replies], t.replies, number, Palette::textPrimary, Qt::AlignRight);
    drawLine(*painter, cells[ChatsTableModel::peak], t.peak, number, t.over ? Palette::accentRed : Palette::textPrimary,
             Qt::AlignRight);
    drawLine(*painter, cells[ChatsTableModel::median], t.median, number, Palette::textPrimary, Qt::AlignRight);
    drawLine(*painter, cells[ChatsTableModel::usd], t.dollars, Fonts::mono(12, Fonts::Weight::bold),
             Palette::textPrimary, Qt::AlignRight);
    drawLine(*painter, cells[ChatsTableModel::typed], t.typed, number, Palette::textPrimary, Qt::AlignRight);
    drawLine(*painter, cells[ChatsTableModel::last], t.last, number, Palette::textSecondary, Qt::AlignRight);
    const QRectF growth = cells[ChatsTableModel::growth];
    const QRectF graph(growth.left(), growth.center().y() - ChatsSort::kGrowthHeight / 2.0, growth.width(),
                       ChatsSort::kGrowthHeight);
    charts::MiniChart::paint(*painter, graph, growthSpec(model->row(index.row()).chat->growth, model->redLine()));
    // The focus ring is inset 4 pixels on every side of the row.
    FocusRing::paintRow(*painter, option, {row.adjusted(4, 4, -4, -4), 8});
    painter->restore();
}

}  // namespace plovik

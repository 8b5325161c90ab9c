/*
 * Serves the period table's rows to a QTableView. setRows swaps in the whole row vector inside a
 * model reset. data and headerData answer each role from the held rows and from Trend's column
 * list, choosing colour, font and alignment by column. An index or section outside the rows or
 * Trend::kColumnCount gets an empty QVariant.
 */
#include "app/screens/trend/TrendTableModel.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"

#include <QBrush>

#include <utility>

namespace plovik {

namespace {

constexpr int kTextSize = 12;
constexpr int kHeaderSize = 11;

QVariant alignment(int column) {
    // Column 0, the period, sits at the left and every other column sits at the right, so the
    // numbers line up on their last digit; all are centred vertically.
    return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter | (column == 0 ? Qt::AlignLeft : Qt::AlignRight)));
}

}  // namespace

TrendTableModel::TrendTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TrendTableModel::setRows(std::vector<Trend::TableRow> rows) {
    // The reset tells attached views to drop every cached row and size, so a new set of any
    // length, empty included, needs no per-row insert or remove.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int TrendTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table has no children: any valid parent gets zero rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TrendTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Trend::kColumnCount;
}

QVariant TrendTableModel::data(const QModelIndex& index, int role) const {
    // The row bound checks m_rows, so an index kept from before a reset that shrank the rows reads
    // nothing.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= Trend::kColumnCount) return {};
    const Trend::TableRow& row = m_rows[static_cast<size_t>(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return row.cells[static_cast<size_t>(column)];
        case Qt::ForegroundRole:
            // Only the red-line and comebacks columns carry a per-row colour; every other column
            // uses the primary text colour.
            if (column == kRedLineColumn) return QBrush(row.redLineColour);
            if (column == kComebacksColumn) return QBrush(row.comebacksColour);
            return QBrush(Palette::textPrimary);
        case Qt::FontRole:
            // The period column uses the semibold UI font, and the numbers use the monospaced font
            // so their digits line up.
            return column == 0 ? Fonts::ui(kTextSize, Fonts::Weight::semibold) : Fonts::mono(kTextSize);
        case Qt::TextAlignmentRole:
            return alignment(column);
        default:
            return {};
    }
}

QVariant TrendTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= Trend::kColumnCount) return {};
    switch (role) {
        case Qt::DisplayRole:
            return Trend::columns()[static_cast<size_t>(section)].title;
        case Qt::ForegroundRole:
            return QBrush(Palette::textTertiary);
        case Qt::FontRole:
            return Fonts::ui(kHeaderSize, Fonts::Weight::bold);
        case Qt::TextAlignmentRole:
            return alignment(section);
        default:
            return {};
    }
}

}  // namespace plovik

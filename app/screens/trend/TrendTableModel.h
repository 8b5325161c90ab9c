#pragma once

#include "app/screens/trend/Trend.h"

#include <QAbstractTableModel>

#include <vector>

namespace plovik {

// The period table's rows for a QTableView: the cells' texts, their colours (ForegroundRole), fonts and alignments
// (the period leading in semibold, the numbers trailing in the monospaced font), and the column titles.
class TrendTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TrendTableModel(QObject* parent = nullptr);

    void setRows(std::vector<Trend::TableRow> rows);
    const std::vector<Trend::TableRow>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static constexpr int kRedLineColumn = 5;
    static constexpr int kComebacksColumn = 6;

private:
    std::vector<Trend::TableRow> m_rows;
};

}  // namespace plovik

#pragma once

#include "app/screens/start/StartingWeight.h"

#include <QAbstractTableModel>

#include <vector>

namespace plovik {

// The by-project table of the Starting-weight screen: one line per project and month with main chats, read-only.
// Every text is shown as typed (the delegate draws display text plainly); each line's tooltip is its raw project
// key, escaped.
class StartingWeightTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { project, month, chats, median, change, columnCount_ };

    explicit StartingWeightTableModel(QObject* parent = nullptr);

    void setRows(std::vector<StartingWeightScreen::ProjectRow> rows);
    const std::vector<StartingWeightScreen::ProjectRow>& rows() const { return m_rows; }

    // The line whose text in `column` is the widest in the column's font, or -1 without lines: the one line a
    // column's width needs measuring on.
    int widestRow(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<StartingWeightScreen::ProjectRow> m_rows;
};

}  // namespace plovik

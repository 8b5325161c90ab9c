#pragma once

#include "app/screens/start/StartingWeight.h"

#include <QAbstractTableModel>

#include <array>
#include <memory>
#include <vector>

namespace plovik {

// The by-project table of the Starting-weight screen: one line per project and month with main chats, read-only.
// Every text is shown as typed (the delegate draws display text plainly); each line's tooltip is its raw project
// key, escaped.
class StartingWeightTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { project, month, chats, median, change, columnCount_ };

    using Rows = std::vector<StartingWeightScreen::ProjectRow>;
    // Per column, the line whose text is the widest in the column's font, or -1 without lines: the one line a
    // column's width needs measuring on.
    using Widest = std::array<int, columnCount_>;

    explicit StartingWeightTableModel(QObject* parent = nullptr);

    // Measures every line's text: a history of a few thousand lines takes longer than a frame, so it is meant for
    // the work pool, beside the rows it measures.
    static Widest widestRows(const Rows& rows);

    // The rows are shared with the numbers they come from rather than copied; `widest` is widestRows(*rows).
    void setRows(std::shared_ptr<const Rows> rows, const Widest& widest);
    const Rows& rows() const { return *m_rows; }
    int widestRow(int column) const { return m_widest[static_cast<size_t>(column)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::shared_ptr<const Rows> m_rows = std::make_shared<const Rows>();
    Widest m_widest = widestRows({});
};

}  // namespace plovik

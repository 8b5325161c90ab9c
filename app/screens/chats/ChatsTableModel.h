#pragma once

#include "app/models/Money.h"
#include "app/screens/chats/ChatsSort.h"
#include "core/analysis/ChatSummary.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace plovik {

// What one row of the chats table says, worked out from the chat, the red line and the chat's money.
struct ChatRowTexts {
    bool over = false;  // the peak is strictly above the red line: red dot and red peak
    QString title;
    QString titleToolTip;            // the first prompt, else the title
    std::optional<QString> helpers;  // "+1 helper", "+3 helpers"
    QString chatID;
    QString firstDay;
    std::optional<QString> edited;  // "· " and the edited files' names, when they are not the title
    QString project;
    QString projectToolTip;  // the raw key
    QString replies;         // grouped
    QString peak;
    QString median;
    QString dollars;
    QString dollarsToolTip;
    QString typed;  // plain digits
    QString last;

    static ChatRowTexts of(const ChatSummary& chat, int64_t redLine, const Money& money);
};

// The sorted main chats as a table: one row per chat, one column per sortable key and the growth graph. The rows
// are a snapshot replaced whole by setRows, which only moves the vector in: the rows come sorted from the pool, and
// each row's texts are worked out when first asked for, so only the rows in view ever have them.
class ChatsTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { chat, project, replies, peak, median, usd, typed, last, growth };
    static constexpr int kColumnCount = growth + 1;
    enum Role { ChatRole = Qt::UserRole + 1, IdRole };

    explicit ChatsTableModel(QObject* parent = nullptr);

    // The chats behind the rows stay alive with `owner`; the owner replaced is let go on the work pool, since the
    // last reference to tens of thousands of chats takes the GUI thread too long to free.
    void setRows(std::shared_ptr<const void> owner, std::vector<ChatsSort::Row> rows, int64_t redLine);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const ChatsSort::Row& row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    const ChatRowTexts& texts(int row) const;
    int64_t redLine() const { return m_redLine; }

private:
    std::shared_ptr<const void> m_owner;
    std::vector<ChatsSort::Row> m_rows;
    mutable std::unordered_map<int, ChatRowTexts> m_texts;  // by row
    int64_t m_redLine = 0;
};

}  // namespace plovik

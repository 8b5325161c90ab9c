/*
 * Turns each sorted chat row into the texts the chats table shows, and serves them through Qt's
 * table-model interface. setRows swaps in a whole new snapshot of rows, together with the owner
 * that keeps their chats alive, and empties the text cache. data reads the id and chat roles
 * straight off the row. For display and tooltip roles it calls texts(row), which builds a row's
 * ChatRowTexts with ChatRowTexts::of on the first request and keeps it by row number until the
 * next setRows.
 */
#include "app/screens/chats/ChatsTableModel.h"

#include "app/look/Formatters.h"
#include "app/look/LogText.h"
#include "app/platform/PoolWork.h"
#include "app/widgets/TextLabels.h"

#include <utility>

namespace plovik {

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

constexpr int64_t kEditedNames = 3;

}  // namespace

ChatRowTexts ChatRowTexts::of(const ChatSummary& chat, int64_t redLine, const Money& money) {
    ChatRowTexts t;
    // Strictly above: with a red line of 100000, a peak of exactly 100000 is not over and 100001
    // is.
    t.over = chat.maxContext > redLine;
    // Every text from the logs is drawn as the screen shows log text (LogText), the tooltips as the labels do.
    const std::string title = chat.title();
    t.title = LogText::line(title);
    // The tooltip takes the raw prompt or title, while the visible title goes through LogText.
    t.titleToolTip = chat.firstPrompt ? qs(*chat.firstPrompt) : qs(title);
    if (chat.helpers >= 1)
        t.helpers = u'+' + QString::number(chat.helpers) + u' ' + countNoun(chat.helpers, u"helper", u"helpers");
    t.chatID = LogText::line(chat.chatID);
    t.firstDay = formatDay(chat.first.micros);
    // The edited-files line is set only when a name comes back and it differs from the title, so a
    // chat titled after its files does not say the same thing twice.
    if (const std::optional<std::string> edited = ChatName::fromEditedFiles(chat.editedFiles, kEditedNames);
        edited && *edited != title)
        t.edited = QStringLiteral("· ") + LogText::line(*edited);
    t.project = LogText::line(ProjectName::displayName(chat.project));
    t.projectToolTip = qs(chat.project);
    t.replies = formatInteger(chat.replies);
    t.peak = formatTokens(chat.maxContext);
    t.median = formatTokens(chat.medianContext);
    const std::optional<double> dollars = chat.usdWithHelpers();
    t.dollars = money.planDollarText(dollars);
    const std::optional<QString> share = money.monthShareText(dollars);
    // A chat priced on a plan without a rate reads "—": its help says why.
    const std::optional<QString> noRate = dollars ? money.noRateText() : std::nullopt;
    // Precedence: the month share with the API-equivalent dollars, else the no-rate help, else the
    // bare "API-equivalent". The no-rate text is only asked for when the chat has dollars at all.
    t.dollarsToolTip = share    ? *share + QStringLiteral(" · ") + formatUSD(dollars) + QStringLiteral(" API-equivalent")
                       : noRate ? *noRate
                                : QStringLiteral("API-equivalent");
    t.typed = QString::number(chat.typedMessages);
    t.last = formatDateTime(chat.last.micros);
    return t;
}

ChatsTableModel::ChatsTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ChatsTableModel::setRows(std::shared_ptr<const void> owner, std::vector<ChatsSort::Row> rows, int64_t redLine) {
    beginResetModel();
    // The old owner and rows are moved out inside the reset bracket, so the view never sees rows
    // whose chats could already be gone. They are released on the pool only after endResetModel.
    std::shared_ptr<const void> old = std::exchange(m_owner, std::move(owner));
    std::vector<ChatsSort::Row> oldRows = std::exchange(m_rows, std::move(rows));
    // The cache is keyed by row number, and after a reset each number names a different chat, so
    // every cached text is dropped.
    m_texts.clear();
    m_redLine = redLine;
    endResetModel();
    releaseInPool(std::move(oldRows), std::move(old));
}

int ChatsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ChatsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// A const method that fills the mutable cache. The returned reference stays valid across later
// insertions, because unordered_map does not move its elements on rehash, but only until the next
// setRows clears it. `row` must be within m_rows: it is not checked here.
const ChatRowTexts& ChatsTableModel::texts(int row) const {
    const auto found = m_texts.find(row);
    if (found != m_texts.end()) return found->second;
    const ChatsSort::Row& r = m_rows[static_cast<size_t>(row)];
    return m_texts.emplace(row, ChatRowTexts::of(*r.chat, m_redLine, r.money)).first->second;
}

QVariant ChatsTableModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid indexes and child indexes before m_rows is indexed by row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const ChatsSort::Row& row = m_rows[static_cast<size_t>(index.row())];
    if (role == IdRole) return qs(row.chat->id);
    // A bare pointer into the current snapshot: it is valid only while the owner passed to setRows
    // lives, that is, until the next setRows.
    if (role == ChatRole) return QVariant::fromValue(static_cast<const void*>(row.chat));
    // Only the chat, project and "$" columns have tooltips; every other column gets an empty
    // QVariant.
    if (role == Qt::ToolTipRole) {
        const ChatRowTexts& t = texts(index.row());
        switch (index.column()) {
            case Column::chat:
                return TextLabels::toolTip(t.titleToolTip);
            case Column::project:
                return TextLabels::toolTip(t.projectToolTip);
            case Column::usd:
                return TextLabels::toolTip(t.dollarsToolTip);
            default:
                return {};
        }
    }
    if (role != Qt::DisplayRole) return {};
    const ChatRowTexts& t = texts(index.row());
    switch (index.column()) {
        case Column::chat:
            return t.title;
        case Column::project:
            return t.project;
        case Column::replies:
            return t.replies;
        case Column::peak:
            return t.peak;
        case Column::median:
            return t.median;
        case Column::usd:
            return t.dollars;
        case Column::typed:
            return t.typed;
        case Column::last:
            return t.last;
        // The growth column and any other column get no display text.
        default:
            return {};
    }
}

}  // namespace plovik

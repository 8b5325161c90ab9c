#pragma once

#include "app/screens/chats/ChatsListing.h"

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QListView;

namespace plovik {

class ChatDetailView;
class ChatRowDelegate;
class ChatsTableModel;
class EmptyPanel;
class InsightsModel;
class Navigator;
class PlainLabel;
class Preferences;
class ScreenHero;
class ScreenPage;
struct ScreenEnvironment;

// A project chip of the filter bar: a check when selected, the title in bold and the count, in a capsule.
class FilterChip final : public QAbstractButton {
    Q_OBJECT

public:
    FilterChip(const ChatsSort::Chip& chip, QWidget* parent = nullptr);
    const ChatsSort::Chip& chip() const { return m_chip; }
    // A new count or tooltip for the same project: the chip is redrawn rather than made again.
    void setChip(const ChatsSort::Chip& chip);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatsSort::Chip m_chip;
};

// The header of the chats table: the eight sortable titles over their columns, the sort column in mint with its
// chevron, then "Growth". A click on a title asks for that key.
//
// From the keyboard: Tab reaches the header on the sort column's title, Left and Right (Home, End) move among the
// titles with the focus ring round the one the keyboard is on, and Space asks for its key as a click does (Return and
// Enter too while the ring shows).
class ChatsHeader final : public QWidget {
    Q_OBJECT

public:
    explicit ChatsHeader(QWidget* parent = nullptr);
    void set(ChatsSort::Sort sort, Plan plan);
    // The key whose cell holds the point, if any.
    std::optional<ChatsSort::SortKey> keyAt(QPointF point) const;
    QRectF cellRect(ChatsSort::SortKey key) const;
    // Where the key's title (and its chevron when sorted) is drawn.
    QRectF titleRect(ChatsSort::SortKey key) const;
    // The title the keyboard is on.
    ChatsSort::SortKey keyboardKey() const;
    QSize sizeHint() const override;

signals:
    void sortChosen(plovik::ChatsSort::SortKey key);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isOwnKey(const QKeyEvent& key) const;
    void moveKeyboard(int column);

    ChatsSort::Sort m_sort;
    Plan m_plan = Plan::api;
    int m_keyboard = 0;  // the column (in display order) the keyboard is on
};

// The Chats screen: every main chat in one table, sortable by each column and narrowed to one project; a chat's
// page in the table's place while the navigator holds a chat open. The project lives as long as the screen; the sort
// is stored.
//
// Tens of thousands of chats take tens of milliseconds to count into chips and sort, so the listing is worked out on
// the work pool from snapshots of the numbers and handed to the table in one move; a listing overtaken by a newer
// request is dropped. Until the first listing lands only the hero shows; later ones replace the rows in place.
class ChatsView final : public QWidget {
    Q_OBJECT

public:
    explicit ChatsView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~ChatsView() override;

    ChatsSort::Sort sort() const { return m_sort; }
    const std::optional<std::string>& project() const { return m_project; }
    // What a header click does: stores the new sort and shows it.
    void chooseSort(ChatsSort::SortKey key);
    // What a chip does: only "All projects" (no project) clears the choice.
    void chooseProject(std::optional<std::string> project);

    ScreenPage* page() const { return m_page; }
    // Null while a chat is open.
    ChatDetailView* chatPage() const { return m_chatPage; }
    // True from a change of the numbers, sort or project until its listing is in the table.
    bool refreshing() const { return m_refreshQueued || m_refreshing; }
    EmptyPanel* loadingPanel() const { return m_loading; }
    std::vector<FilterChip*> chipButtons() const;
    ChatsHeader* header() const { return m_header; }
    QListView* table() const { return m_table; }
    ChatsTableModel* model() const { return m_model; }
    ChatRowDelegate* delegate() const { return m_delegate; }
    PlainLabel* emptyLabel() const { return m_empty; }

private:
    void followOpenChat();
    ChatsSort::Reading reading() const;
    // Refreshes when the screen stops or starts waiting for numbers.
    void followReading();
    void scheduleRefresh();
    void refresh();
    void apply(ChatsSort::Listing listing, int64_t redLine);
    void showListed(bool ready);
    void rebuildChips(std::vector<ChatsSort::Chip> chips);
    void open(const QModelIndex& index);

    Navigator& m_navigator;
    InsightsModel& m_insights;
    Preferences& m_preferences;
    ScreenEnvironment& m_environment;

    ChatsSort::Sort m_sort;
    std::optional<std::string> m_project;
    bool m_refreshQueued = false;
    bool m_refreshing = false;
    bool m_listed = false;  // a listing has been applied
    bool m_reading = true;  // "Reading your chats…" shows
    uint64_t m_generation = 0;
    // The chats the chips were counted from; weak, so that no last reference to old chats is dropped here.
    std::weak_ptr<const std::vector<ChatSummary>> m_chipsChats;
    std::optional<std::string> m_chipsProject;

    ChatDetailView* m_chatPage = nullptr;
    ScreenPage* m_page;
    ScreenHero* m_hero;
    EmptyPanel* m_loading;
    QWidget* m_chips;
    std::vector<ChatsSort::Chip> m_shownChips;
    QWidget* m_card;
    ChatsHeader* m_header;
    QListView* m_table;
    ChatsTableModel* m_model;
    ChatRowDelegate* m_delegate;
    PlainLabel* m_empty;
};

}  // namespace plovik

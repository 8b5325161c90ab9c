#pragma once

#include "app/models/Money.h"
#include "core/findings/Finding.h"

#include "app/widgets/HoverButton.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace plovik {

class AdviceNumberBadge;
class AppContext;
class ClampedLabel;
class ElidedLabel;
class IndicativeNote;

// One advice item as a card of the Dashboard's grid: number badge, action (two lines at most), reason and saving.
// The whole card is one button; it lightens under the pointer.
class AdviceCard : public HoverButton {
    Q_OBJECT

public:
    AdviceCard(int number, const Advice::Item& item, const Money& money, std::function<void()> open,
               QWidget* parent = nullptr);

    // Another item of the same number, in the widgets the card has.
    void set(const Advice::Item& item, const Money& money, std::function<void()> open);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_open;
    AdviceNumberBadge* m_badge;
    ClampedLabel* m_action;
    ElidedLabel* m_why;
    QVBoxLayout* m_stack;
    QWidget* m_saving;
};

// One advice item as a row of the Findings screen: badge, action and reason in full, saving and a chevron.
class AdviceRow : public HoverButton {
    Q_OBJECT

public:
    AdviceRow(int number, const Advice::Item& item, const Money& money, std::function<void()> open,
              QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The period's advice: a headline and the ranked items, as cards side by side (`columns` 2 or more) or as rows
// (`columns` below 2, in `rowColumns` columns), then the note that the figures are indicative. A click on an item
// calls `open` with its kind.
class AdvicePanel : public QWidget {
    Q_OBJECT

public:
    AdvicePanel(AppContext& context, const Advice& advice, const Money& money, int columns, int rowColumns,
                const std::optional<QString>& note, std::function<void(Finding::Kind)> open, QWidget* parent = nullptr);

    // Another period's advice: the headline and the items' texts in the widgets already made. Cards are kept whatever
    // the count (those beyond it hidden) and only laid out in a new grid when the count changes; rows are made again.
    void set(const Advice& advice, const Money& money);

    int columns() const { return m_columns; }
    // The items' entries in the advice's order: AdviceCards or AdviceRows.
    const std::vector<QAbstractButton*>& entries() const { return m_entries; }
    // Null without items.
    QGridLayout* grid() const { return m_grid; }
    QLabel* headline() const { return m_headline; }
    // Why the savings read "—", under the headline; hidden when they don't.
    QLabel* moneyNote() const { return m_moneyNote; }
    IndicativeNote* note() const { return m_note; }

    static bool usesCards(int columns) { return columns >= 2; }
    // The grid's column count for `items` entries.
    static int gridColumns(int columns, int rowColumns, int items);
    // Why the items' savings can't be shown (Money::noRateText) when any item has one; nothing otherwise.
    static std::optional<QString> moneyNoteText(const Advice& advice, const Money& money);

    static constexpr const char* kUnknownReason = "The logs can't tell how much this would save.";

private:
    void setMoneyNote(const Advice& advice, const Money& money);
    void setItems(const Advice& advice, const Money& money);
    void setCards(const Advice& advice, const Money& money);
    std::function<void()> opener(Finding::Kind kind) const;

    // Where the items' grid stands in the panel: under the header, the headline and the money's note.
    static constexpr int kGridIndex = 3;

    int m_columns;
    int m_rowColumns;
    std::function<void(Finding::Kind)> m_open;
    QVBoxLayout* m_stack;
    QWidget* m_gridHolder = nullptr;
    std::vector<QAbstractButton*> m_entries;
    // Every card made so far, the shown ones first: a switch of period between counts of items makes none again.
    std::vector<AdviceCard*> m_cards;
    QGridLayout* m_grid = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_moneyNote = nullptr;
    IndicativeNote* m_note = nullptr;
};

}  // namespace plovik

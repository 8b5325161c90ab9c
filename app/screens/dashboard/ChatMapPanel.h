#pragma once

#include "app/charts/ChartSpec.h"
#include "app/models/Money.h"
#include "core/analysis/ChatSummary.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QKeyEvent;
class QLabel;

namespace plovik {

class AppContext;
class ElidedLabel;
namespace charts {
class ChartWidget;
}

// "Chat map": the period's chats as dots of replies against peak context, sized by dollars and coloured against
// the red line. Hovering a dot names its chat under the chart; clicking one opens it. The hovered chat is its only
// state: it stays named across a new list of chats until the pointer moves.
//
// From the keyboard: Tab reaches the chart on a dot, which the focus ring circles and the caption names as a hover
// does; Left and Right (Home, End) walk the dots by replies (ChatMap::keyboardDot), and Space opens the dot's chat as
// a click does (Return and Enter too while the ring shows). The ring is drawn over the chart, never a widget per dot.
class ChatMapPanel : public QWidget {
    Q_OBJECT

public:
    using MoneyFor = std::function<Money(const std::string& chat)>;
    using Open = std::function<void(const QString& chat)>;

    // The title row's help button writes the context's preferences and sends its help command.
    ChatMapPanel(AppContext& context, std::vector<ChatSummary> chats, int64_t redLine, int chartHeight, MoneyFor money,
                 Open open, QWidget* parent = nullptr);

    using Chats = std::shared_ptr<const std::vector<ChatSummary>>;

    void setChats(std::vector<ChatSummary> chats);
    // Shares the list rather than copying it: a period's chats can be tens of thousands. The chart of a list of
    // kChatsOnPool chats or more is worked out on the work pool, the panel showing the previous list until it comes
    // back; a newer list overtakes it.
    void setChats(Chats chats);
    static constexpr size_t kChatsOnPool = 2000;
    // True while the chart of the latest list is being worked out.
    bool updating() const { return m_updating; }

    const std::optional<ChatSummary>& hovered() const { return m_hover; }
    // The chat of the dot the keyboard is on, if any.
    const std::optional<std::string>& keyboardChat() const { return m_keyboardChat; }
    charts::ChartWidget* chart() const { return m_chart; }
    QLabel* emptyLabel() const { return m_empty; }
    QWidget* captionRow() const { return m_caption; }
    QLabel* explanationLabel() const { return m_explanation; }
    ElidedLabel* hoverTitle() const { return m_hoverTitle; }
    QLabel* hoverNumbers() const { return m_hoverNumbers; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hoverPoint(int id);
    std::optional<size_t> keyboardIndex() const;
    void moveKeyboard(std::optional<size_t> index);
    bool isOwnKey(const QKeyEvent& key) const;
    bool keyPressed(const QKeyEvent& key);
    void refresh();
    // Shows the chart, or the empty text without one, and the caption.
    void showChart(std::optional<charts::ChartSpec> spec);
    std::optional<std::string> hoveredId() const;

    Chats m_chats;  // never null
    int64_t m_redLine;
    MoneyFor m_money;
    Open m_open;
    std::optional<ChatSummary> m_hover;
    std::optional<std::string> m_keyboardChat;
    bool m_keyboardHover = false;  // the caption names the keyboard's dot, not one under the pointer
    uint64_t m_lists = 0;          // the lists given so far: work for an older one is dropped
    bool m_updating = false;

    charts::ChartWidget* m_chart;
    QLabel* m_empty;
    QWidget* m_caption;
    QLabel* m_explanation;
    ElidedLabel* m_hoverTitle;
    QLabel* m_hoverNumbers;
    QLabel* m_openHint;
};

}  // namespace plovik

#pragma once

#include "app/models/Money.h"
#include "app/screens/chats/Timeline.h"
#include "core/analysis/ChatDetail.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace plovik {

class AppContext;
class PlainLabel;

namespace charts {
class ChartWidget;
}

// "Size over the chat": the chat's size reply by reply with the red line and the re-saves, compactions and model
// switches, and under it the read-out of the reply under the pointer or, with none, the legend.
class TimelinePanel : public QWidget {
    Q_OBJECT

public:
    // The title row's help button writes the context's preferences and sends its help command.
    explicit TimelinePanel(AppContext& context, QWidget* parent = nullptr);

    // Shows the detail's replies, drawn from `chart`, which was worked out from them; the hovered reply stays until
    // the pointer moves.
    void set(std::shared_ptr<const ChatDetail> detail, std::shared_ptr<const Timeline::Chart> chart, int64_t redLine,
             Money money);

    charts::ChartWidget* chart() const { return m_chart; }
    std::optional<size_t> hover() const { return m_hover; }
    // The bottom row's two faces: one of them shows.
    QWidget* readOut() const { return m_readOut; }
    QWidget* legend() const { return m_legend; }
    PlainLabel* readOutReply() const { return m_reply; }
    PlainLabel* readOutDetails() const { return m_details; }
    PlainLabel* readOutCause() const { return m_cause; }

private:
    void setHover(int index);
    void showBottomRow();

    charts::ChartWidget* m_chart;
    QWidget* m_readOut;
    PlainLabel* m_reply;
    PlainLabel* m_details;
    PlainLabel* m_cause;
    QWidget* m_legend;

    std::shared_ptr<const ChatDetail> m_detail;
    std::shared_ptr<const Timeline::Chart> m_drawn;
    int64_t m_redLine = 0;
    Money m_money;
    std::optional<size_t> m_hover;
};

}  // namespace plovik

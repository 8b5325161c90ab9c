#pragma once

#include "app/models/Money.h"
#include "app/screens/chats/ChatSideRows.h"
#include "core/analysis/ChatDetail.h"

#include <QWidget>

#include <map>
#include <vector>

namespace plovik {

class AppContext;

// The four panels beside a chat's timeline. Each is made for one detail and money and shown in a glass card under
// its header (whose help button opens the chat page's topic); the page makes new ones when either changes. They
// hold no state and take no clicks.

// "Re-saves by cause": the five causes, each with its count, tokens and dollars.
class ResavesPanel : public QWidget {
    Q_OBJECT

public:
    ResavesPanel(AppContext& context, const std::map<ResaveCause, PeriodSummary::Amount>& resaves, const Money& money,
                 QWidget* parent = nullptr);
};

// "What the chat is made of": up to seven shares of its text, then up to five tools of its tool output.
class CompositionPanel : public QWidget {
    Q_OBJECT

public:
    CompositionPanel(AppContext& context, const ChatDetail& detail, QWidget* parent = nullptr);
};

// A share drawn as a capsule from the leading edge of its row, 7 high.
class ShareBar : public QWidget {
    Q_OBJECT

public:
    ShareBar(double share, const QColor& colour, QWidget* parent = nullptr);
    double share() const { return m_share; }
    // The capsule's width at the bar's current width.
    double filledWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_share;
    QColor m_colour;
};

// "Images": the images by source, their estimated tokens and the tokens of reading them again.
class ImagesPanel : public QWidget {
    Q_OBJECT

public:
    ImagesPanel(AppContext& context, const std::vector<ChatDetail::ImageGroup>& images, QWidget* parent = nullptr);
};

// "Helper agents": one line per helper chat the chat started.
class HelpersPanel : public QWidget {
    Q_OBJECT

public:
    HelpersPanel(AppContext& context, const std::vector<ChatSummary>& helpers, const Money& money,
                 QWidget* parent = nullptr);
};

}  // namespace plovik

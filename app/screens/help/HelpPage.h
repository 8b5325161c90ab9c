#pragma once

#include "app/models/HelpTopic.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace plovik {

class CommandBus;
class HelpPartView;

// The page of one topic: its tile, title and summary; its parts as cards, in one column or, from a width of
// 1100 with two parts or more, in two columns balanced by weight; then "See also" with a link to each related
// topic that exists. Scrolls vertically over a glow of the topic's colour. A page shows one topic for its whole
// life: the help window makes a new one for each page, so the scroll position and the measured width start over.
class HelpPage : public QWidget {
    Q_OBJECT

public:
    // `topics`: where related ids are looked up. `go` is called with a related topic's id when its link is clicked;
    // it may replace this page, so it is called once the click is over. `openWelcome` runs when the welcome card's
    // button is pressed.
    HelpPage(const HelpTopic& topic, const std::vector<HelpTopic>& topics, std::function<void(const QString&)> go,
             std::function<void()> openWelcome, QWidget* parent = nullptr);

    const QString& topicId() const { return m_topicId; }
    // The width the layout follows: 800 until the page is first resized, then its own width.
    double measuredWidth() const { return m_width; }
    // The part cards of each column; all of them are left in one column.
    QList<HelpPartView*> leftColumn() const;
    QList<HelpPartView*> rightColumn() const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader(const HelpTopic& topic, QWidget* parent);
    QWidget* makeSeeAlso(const HelpTopic& topic, const std::vector<HelpTopic>& topics, QWidget* parent);
    void arrange();

    QString m_topicId;
    QColor m_colour;
    std::function<void(const QString&)> m_go;
    std::vector<int> m_weights;
    QList<HelpPartView*> m_parts;
    QScrollArea* m_scroll;
    QWidget* m_partsHolder = nullptr;
    QWidget* m_left = nullptr;
    QWidget* m_right = nullptr;
    double m_width = 800;
    bool m_twoColumns = false;
    bool m_arranged = false;
};

// Brings the welcome sheet back from the help: asks the main window's root to show it, then brings `mainWindow`
// (unless null) to the front. The help window stays open behind it.
void openWelcomeScreen(CommandBus& commands, QWidget* mainWindow);

}  // namespace plovik

#pragma once

#include "app/models/HelpTopic.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace plovik {

class CommandBus;
class HelpPage;
class HelpSidebar;
class Preferences;

// The help window's content: the sidebar of topics beside the page of the one shown, with Previous and Next at the
// top of the page. The page shown is the "helpPage" preference, which help buttons anywhere write: the window
// follows it at once, and rows, Previous, Next and "See also" links change the page by writing it. A stored id that
// names no topic shows the "welcome" topic with no row highlighted.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    // `mainWindow` gives the window that "Open Welcome Screen" brings forward (null: none). `groups`: the help shown.
    HelpWindow(Preferences& preferences, CommandBus& commands, std::function<QWidget*()> mainWindow,
               std::vector<HelpGroup> groups = HelpGroup::all(), QWidget* parent = nullptr);

    HelpSidebar* sidebar() const { return m_sidebar; }
    HelpPage* page() const { return m_page; }
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }

private:
    void followPage();
    void go(const QString& id);
    void openWelcome();

    Preferences& m_preferences;
    CommandBus& m_commands;
    std::function<QWidget*()> m_mainWindow;
    std::vector<HelpTopic> m_topics;
    HelpSidebar* m_sidebar;
    QWidget* m_pageArea;
    QAbstractButton* m_previous;
    QAbstractButton* m_next;
    HelpPage* m_page = nullptr;  // a child of the page area
    QString m_shown;             // the stored page the page widget was made for
    QString m_previousId;
    QString m_nextId;
};

}  // namespace plovik

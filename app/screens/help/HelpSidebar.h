#pragma once

#include "app/models/HelpTopic.h"

#include <QString>
#include <QWidget>

#include <vector>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QListWidget;

namespace plovik {

// The help window's sidebar: the search field, the "Welcome Screen" entry while the field is empty, and the groups
// and topics the search leaves, the shown page's row highlighted. Searching never changes the page.
class HelpSidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 200;
    static constexpr int kIdealWidth = 230;
    static constexpr int kMaximumWidth = 300;

    explicit HelpSidebar(std::vector<HelpGroup> groups, QWidget* parent = nullptr);

    // Highlights the row of that topic, or none when it is not listed.
    void setPage(const QString& id);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QAbstractButton* welcomeEntry() const { return m_welcome; }
    QLabel* noTopicsLabel() const { return m_noTopics; }
    // The id of the highlighted row, or empty.
    QString highlighted() const;

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // The user picked a topic's row.
    void topicChosen(const QString& id);
    // The user pressed the "Welcome Screen" entry.
    void welcomeRequested();

private:
    void fill();
    void followSelection();
    void revealHighlighted();

    std::vector<HelpGroup> m_groups;
    QString m_page;
    QLineEdit* m_search;
    QAbstractButton* m_welcome;
    QListWidget* m_list;
    QLabel* m_noTopics;
    bool m_filling = false;
};

}  // namespace plovik

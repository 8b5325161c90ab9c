#pragma once

#include <QAbstractButton>
#include <QString>

namespace plovik {

class CommandBus;
class Preferences;

// The question-mark button placed beside titles: a click remembers the topic as the help window's page (the
// "helpPage" preference, which the window follows) and asks the shell to show the help at it. An id that names no
// topic is not an error: it is stored all the same, and the help window falls back to its first page.
class HelpButton : public QAbstractButton {
    Q_OBJECT

public:
    // `large` is the top bar's form: a 19-pixel symbol in textPrimary in a 34-pixel square; otherwise 15 pixels in
    // textTertiary in a 24-pixel square. The whole square takes clicks.
    HelpButton(const QString& topic, bool large, Preferences& preferences, CommandBus& commands,
               QWidget* parent = nullptr);

    void setTopic(const QString& topic);
    QString topic() const { return m_topic; }
    bool large() const { return m_large; }

    // "Help: " and the topic's title, or "Plovik Help" when no topic has that id.
    static QString toolTipFor(const QString& topic);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void open();

    QString m_topic;
    bool m_large;
    Preferences& m_preferences;
    CommandBus& m_commands;
};

}  // namespace plovik

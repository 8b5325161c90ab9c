#pragma once

#include <QObject>
#include <QString>

namespace plovik {

// The requests that buttons and menus anywhere in the app send and that the shell answers: show the help (at a
// topic), the welcome sheet or the settings. Senders need not know which window answers, or whether one does.
class CommandBus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // An empty topic leaves the help on the page it shows.
    void openHelp(const QString& topic = {}) { emit helpRequested(topic); }
    void openWelcome() { emit welcomeRequested(); }
    void openSettings() { emit settingsRequested(); }

signals:
    void helpRequested(const QString& topic);
    void welcomeRequested();
    void settingsRequested();
};

}  // namespace plovik

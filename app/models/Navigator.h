#pragma once

#include "app/models/Screen.h"

#include <QObject>
#include <QString>

#include <optional>

namespace plovik {

class Preferences;

// Where one main window is: the screen under the top bar, the chat page or finding a screen should open, and which
// of the three sheets is up. The screens and sheets read it and write it to move the user around. Every setter
// notifies only when the value really changes. Nothing of it is stored; it only reads two settings when made.
// GUI thread only.
class Navigator : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY showSettingsChanged)
    Q_PROPERTY(bool showPlans READ showPlans WRITE setShowPlans NOTIFY showPlansChanged)
    Q_PROPERTY(bool showWelcome READ showWelcome WRITE setShowWelcome NOTIFY showWelcomeChanged)

public:
    enum class Sheet { settings, plans, welcome };

    // The welcome sheet is up unless "welcomeAtLaunch" holds the Boolean false (a text "false" is no Boolean);
    // the screen is the one "screen" names by its exact raw value, else the Dashboard.
    explicit Navigator(const Preferences& preferences, QObject* parent = nullptr);

    Screen screen() const { return m_screen; }
    // The chat (its summary's id) whose page the Chats screen shows instead of its table.
    const std::optional<QString>& openChat() const { return m_openChat; }
    // The finding ("F1" to "F6") the Findings screen scrolls to, then clears.
    const std::optional<QString>& focusFinding() const { return m_focusFinding; }
    bool showSettings() const { return m_showSettings; }
    bool showPlans() const { return m_showPlans; }
    bool showWelcome() const { return m_showWelcome; }
    bool shows(Sheet sheet) const;

    void setScreen(Screen screen);
    void setOpenChat(std::optional<QString> chat);
    void setFocusFinding(std::optional<QString> finding);
    void setShowSettings(bool show);
    void setShowPlans(bool show);
    void setShowWelcome(bool show);
    void setShows(Sheet sheet, bool show);

    // Opens the chat's page: the Chats screen showing that chat.
    void goToChat(const QString& chat);

signals:
    void screenChanged(plovik::Screen screen);
    void openChatChanged();
    void focusFindingChanged();
    void showSettingsChanged(bool show);
    void showPlansChanged(bool show);
    void showWelcomeChanged(bool show);

private:
    Screen m_screen = Screen::dashboard;
    std::optional<QString> m_openChat;
    std::optional<QString> m_focusFinding;
    bool m_showSettings = false;
    bool m_showPlans = false;
    bool m_showWelcome = true;
};

}  // namespace plovik

/*
 * Keeps one window's navigation state and turns each real change into its own signal, with the
 * setters as the only writers. shows and setShows map a Sheet to its flag, so code can choose a
 * sheet at run time, and goToChat joins two setters into one move.
 */
#include "app/models/Navigator.h"

#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"

#include <utility>

namespace plovik {

// Only the screen and the welcome flag come from preferences, read once here; later changes are
// never written back.
Navigator::Navigator(const Preferences& preferences, QObject* parent)
    : QObject(parent),
      m_screen(preferences.rawValue(PreferenceKeys::screen, kScreenRaw)),
      m_showWelcome(preferences.boolean(PreferenceKeys::welcomeAtLaunch)) {}

bool Navigator::shows(Sheet sheet) const {
    switch (sheet) {
        case Sheet::settings:
            return m_showSettings;
        case Sheet::plans:
            return m_showPlans;
        case Sheet::welcome:
            return m_showWelcome;
    }
    // Reached only for a Sheet outside its three values, such as one made by a cast.
    return false;
}

void Navigator::setScreen(Screen screen) {
    // The early return keeps a binding that writes back the value it just read from looping on its
    // own signal.
    if (screen == m_screen) return;
    m_screen = screen;
    emit screenChanged(screen);
}

void Navigator::setOpenChat(std::optional<QString> chat) {
    if (chat == m_openChat) return;
    m_openChat = std::move(chat);
    emit openChatChanged();
}

void Navigator::setFocusFinding(std::optional<QString> finding) {
    if (finding == m_focusFinding) return;
    m_focusFinding = std::move(finding);
    emit focusFindingChanged();
}

void Navigator::setShowSettings(bool show) {
    if (show == m_showSettings) return;
    m_showSettings = show;
    emit showSettingsChanged(show);
}

void Navigator::setShowPlans(bool show) {
    if (show == m_showPlans) return;
    m_showPlans = show;
    emit showPlansChanged(show);
}

void Navigator::setShowWelcome(bool show) {
    if (show == m_showWelcome) return;
    m_showWelcome = show;
    emit showWelcomeChanged(show);
}

void Navigator::setShows(Sheet sheet, bool show) {
    switch (sheet) {
        case Sheet::settings:
            setShowSettings(show);
            return;
        case Sheet::plans:
            setShowPlans(show);
            return;
        case Sheet::welcome:
            setShowWelcome(show);
            return;
    }
}

void Navigator::goToChat(const QString& chat) {
    // The chat is set before the screen changes, so a screenChanged listener already sees which
    // chat to open.
    setOpenChat(chat);
    setScreen(Screen::chats);
}

}  // namespace plovik

#pragma once

#include <QObject>

class QAction;
class QMenu;
class QWidget;

namespace plovik {

class CommandBus;

// The app's commands, in place of a menu bar: the menu that the brand in the top bar opens. "Plovik Help" (F1, also
// Ctrl+?), "Welcome to Plovik", "Settings…" (Ctrl+,), and "Quit Plovik" (Ctrl+Q). The shortcuts work anywhere in
// the window, with the menu closed. Help, welcome and settings go out through the CommandBus, whose receivers
// decide what opens; Quit closes every window, which ends the program.
class AppMenu : public QObject {
    Q_OBJECT

public:
    // The shortcuts belong to `window`; the menu lives as long as it does.
    AppMenu(CommandBus& commands, QWidget* window);
    ~AppMenu() override;

    QMenu* menu() const { return m_menu; }
    QAction* help() const { return m_help; }
    QAction* welcome() const { return m_welcome; }
    QAction* settings() const { return m_settings; }
    QAction* quit() const { return m_quit; }

    // Opens the menu under `anchor`, aligned with its left edge.
    void popUpBelow(QWidget* anchor);

private:
    QMenu* m_menu;
    QAction* m_help;
    QAction* m_welcome;
    QAction* m_settings;
    QAction* m_quit;
};

}  // namespace plovik

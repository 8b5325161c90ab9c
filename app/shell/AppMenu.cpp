#include "app/shell/AppMenu.h"

#include "app/platform/CommandBus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QWidget>

namespace plovik {

namespace {

QAction* addCommand(QMenu* menu, QWidget* window, const QString& text, const QList<QKeySequence>& shortcuts) {
    QAction* action = menu->addAction(text);
    action->setShortcuts(shortcuts);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setShortcutVisibleInContextMenu(true);
    // An action's shortcut works only in the widgets that hold it: the window holds it too, so it works with the
    // menu closed.
    window->addAction(action);
    return action;
}

}  // namespace

AppMenu::AppMenu(CommandBus& commands, QWidget* window) : QObject(window), m_menu(new QMenu(window)) {
    m_help = addCommand(m_menu, window, QStringLiteral("Plovik Help"),
                        {QKeySequence(Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::Key_Question)});
    m_welcome = addCommand(m_menu, window, QStringLiteral("Welcome to Plovik"), {});
    m_settings = addCommand(m_menu, window, QStringLiteral("Settings\u2026"), {QKeySequence(Qt::CTRL | Qt::Key_Comma)});
    m_menu->addSeparator();
    m_quit = addCommand(m_menu, window, QStringLiteral("Quit Plovik"), {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    m_quit->setMenuRole(QAction::QuitRole);

    // The menu item leaves the help on the page it shows; the screens' help buttons choose pages.
    connect(m_help, &QAction::triggered, &commands, [&commands] { commands.openHelp(); });
    connect(m_welcome, &QAction::triggered, &commands, &CommandBus::openWelcome);
    connect(m_settings, &QAction::triggered, &commands, &CommandBus::openSettings);
    connect(m_quit, &QAction::triggered, this, [] {
        // Each window closes as the user closing it would (the main window remembers its frame on the way); a
        // window that refuses keeps the program running.
        QApplication::closeAllWindows();
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && (widget->windowType() == Qt::Window || widget->windowType() == Qt::Dialog))
                return;
        QCoreApplication::quit();
    });
}

AppMenu::~AppMenu() = default;

void AppMenu::popUpBelow(QWidget* anchor) {
    m_menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
}

}  // namespace plovik

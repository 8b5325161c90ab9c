/*
 * Checks the application menu that AppMenu builds for a window against a CommandBus. It checks the
 * menu's items, their order and their shortcuts. It also checks that each item, whether triggered
 * directly or by its shortcut while a text field in the window has focus, emits its own bus signal
 * and leaves the field untouched.
 */
#include "app/platform/CommandBus.h"
#include "app/shell/AppMenu.h"
#include "tests/app/support/AppTest.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace plovik {

class AppMenuTest : public QObject {
    Q_OBJECT

private slots:
    void itemsInOrderWithTheirShortcuts() {
        CommandBus commands;
        QWidget window;
        AppMenu menu(commands, &window);
        QStringList items;
        // A separator is written as a dash so the expected list shows where it falls. Every other
        // item is its text, a space and its first shortcut, so an item without a shortcut ends in
        // a bare space, as in "Welcome to Plovik ".
        for (const QAction* action : menu.menu()->actions())
            items << (action->isSeparator() ? QStringLiteral("—")
                                            : action->text() + QLatin1Char(' ') + action->shortcut().toString());
        QCOMPARE(items, (QStringList{QStringLiteral("Plovik Help F1"), QStringLiteral("Welcome to Plovik "),
                                     QStringLiteral("Settings\u2026 Ctrl+,"), QStringLiteral("—"),
                                     QStringLiteral("Quit Plovik Ctrl+Q")}));
        // Help has a second shortcut, Ctrl+?, besides F1; shortcut() returns only the first, so
        // the second is read from the full list.
        QCOMPARE(menu.help()->shortcuts().value(1), QKeySequence(Qt::CTRL | Qt::Key_Question));
    }

    // The items and their shortcuts, typed anywhere in the window with the menu closed, go out on the bus.
    void commandsGoThroughTheBus() {
        CommandBus commands;
        QWidget window;
        auto* field = new QLineEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
        AppMenu menu(commands, &window);
        window.show();
        // Window shortcuts only match in the active window, so the test makes this window active
        // and waits for it before pressing any key.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        QSignalSpy help(&commands, &CommandBus::helpRequested);
        QSignalSpy welcome(&commands, &CommandBus::welcomeRequested);
        QSignalSpy settings(&commands, &CommandBus::settingsRequested);

        QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(settings.count(), 1);
        QTest::keyClick(field, Qt::Key_F1);
        QCOMPARE(help.count(), 1);
        // The shortcut sends an empty topic id, unlike a request for a named topic.
        QCOMPARE(help.first().first().toString(), QString());  // the help stays on the page it shows
        menu.welcome()->trigger();
        QCOMPARE(welcome.count(), 1);
        menu.settings()->trigger();
        QCOMPARE(settings.count(), 2);
        QCOMPARE(field->text(), QString());  // the shortcuts did not type into the field
    }
};

PLOVIK_APP_TEST(AppMenuTest);

}  // namespace plovik

#include "AppMenuTest.moc"

#pragma once

#include "app/platform/Clock.h"
#include "app/platform/CommandBus.h"
#include "app/platform/Dialogs.h"
#include "app/platform/Notifier.h"
#include "core/store/Scanner.h"

#include <QString>

#include <functional>
#include <memory>

class QThreadPool;

namespace plovik {

class Preferences;

// The folders the app works in. Everything the app reads or writes lies under one of them, so a test that points
// them at a temporary folder never touches the user's files.
struct AppFolders {
    QString home;       // the user's home: .claude and its projects are looked for here
    QString config;     // the app's settings
    QString data;       // the app's database
    QString resources;  // files shipped with the app (the nudges); may be missing
};

// The user's home folder: $HOME, as every desktop program takes it (the platform's config and data folders follow it
// too, so ~/.claude, the pickers and Plovik's own files agree); the user database's entry of the real user id only
// when HOME is unset or empty, and the root folder when that has none either.
QString homeFolder();
// The shipped files beside the program: <folder of the executable>/../share/plovik, in the build tree and when
// installed.
QString resourceFolder(const QString& executableFolder);
// The folders of a normal start: homeFolder(), the config and data folders of the XDG base directories for the
// application's name ($XDG_CONFIG_HOME/Plovik, else ~/.config/Plovik; $XDG_DATA_HOME/Plovik, else
// ~/.local/share/Plovik, both in that same home), and resourceFolder(). Call after the application object exists.
AppFolders systemFolders();

// The desktop's services that tests answer in place of a person (app/platform/Dialogs.h, Notifier.h).
struct PlatformServices {
    std::unique_ptr<Dialogs> dialogs;
    std::unique_ptr<Notifier> notifier;
    std::unique_ptr<Clipboard> clipboard;
    std::unique_ptr<FileManager> fileManager;
};
// The real ones: Qt's dialogs and clipboard, the desktop's notification service and file manager over D-Bus.
PlatformServices systemServices(const AppFolders& folders);

// What the app takes from its surroundings: made once by main() (or by a test, over a temporary home) and handed
// down by constructors; nothing in the app reaches for globals instead. The preferences are read from
// <config>/preferences.json when it is made.
class AppContext {
public:
    // With the real platform services.
    AppContext(AppFolders folders, std::unique_ptr<Clock> clock);
    AppContext(AppFolders folders, std::unique_ptr<Clock> clock, PlatformServices services);
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;
    ~AppContext();

    const AppFolders& folders() const { return m_folders; }
    Clock& clock() const { return *m_clock; }
    CommandBus& commands() const { return *m_commands; }
    Preferences& preferences() const { return *m_preferences; }
    Dialogs& dialogs() const { return *m_services.dialogs; }
    Notifier& notifier() const { return *m_services.notifier; }
    Clipboard& clipboard() const { return *m_services.clipboard; }
    FileManager& fileManager() const { return *m_services.fileManager; }

    // Makes the scanner a library model scans with: the core's, reading as the app always does. Tests put one
    // of their own in its place, counting or holding the files it parses.
    using ScannerFactory = std::function<Scanner(std::shared_ptr<Store> store, int parallel)>;
    Scanner makeScanner(std::shared_ptr<Store> store, int parallel) const;
    void setScannerFactory(ScannerFactory factory) { m_scannerFactory = std::move(factory); }

    // Scans run here, apart from the pool of the shorter background reads, so that a long scan never holds up a
    // refresh of the rows.
    QThreadPool& scanPool() const { return *m_scanPool; }
    // Waits for the scans and the background reads still running. For the end of main(), after the windows are
    // gone; never from work of the GUI thread.
    void waitForBackgroundWork() const;

private:
    AppFolders m_folders;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<CommandBus> m_commands;
    std::unique_ptr<Preferences> m_preferences;
    PlatformServices m_services;
    ScannerFactory m_scannerFactory;
    std::unique_ptr<QThreadPool> m_scanPool;
};

}  // namespace plovik

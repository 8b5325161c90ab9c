#include "app/shell/PlovikApp.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/platform/AppContext.h"
#include "app/platform/QuitSignals.h"
#include "app/platform/SingleInstance.h"
#include "app/screens/help/HelpWindow.h"
#include "app/shell/AppMenu.h"
#include "app/shell/HelpWindowHost.h"
#include "app/shell/MainWindow.h"

#include <QAction>
#include <QApplication>

#include <cstdio>
#include <memory>

namespace plovik::PlovikApp {

namespace {

void nameApplication() {
    QApplication::setApplicationName(QStringLiteral("Plovik"));
    QApplication::setApplicationVersion(QStringLiteral(PLOVIK_VERSION));
    // The installed plovik.desktop: Wayland's app id, so the desktop shows the window with its entry's icon and name.
    QGuiApplication::setDesktopFileName(QStringLiteral("plovik"));
}

}  // namespace

void prepare() {
    nameApplication();
    Fonts::loadAll();
    Palette::applyToApplication();
    QApplication::setFont(Fonts::ui(13));
    QApplication::setWindowIcon(icon());
}

QIcon icon() {
    return QIcon(QStringLiteral(":/icons/plovik.svg"));
}

int run(const StartHooks& hooks) {
    nameApplication();
    // Before anything else: a second copy only hands its request over.
    SingleInstance instance(SingleInstance::runtimeFolder());
    switch (instance.start()) {
        case SingleInstance::Start::forwarded:
            return 0;
        case SingleInstance::Start::failed:
            std::fprintf(stderr, "plovik: %s\n", qPrintable(instance.errorText()));
            return 1;
        case SingleInstance::Start::first:
            if (!instance.errorText().isEmpty()) std::fprintf(stderr, "plovik: %s\n", qPrintable(instance.errorText()));
            break;
    }
    prepare();
    // From here on a request to stop from the system (a logout, `kill`, a closed terminal) quits as the menu's Quit
    // does, once the event loop runs; while the program is quitting it has nothing more to do.
    QuitSignals stopRequests;

    AppContext context(systemFolders(), std::make_unique<SystemClock>());
    if (hooks.contextMade) hooks.contextMade(context);
    int status = 0;
    {
        std::unique_ptr<QWidget> window;
        // The help is made on first use, when the main window exists; its welcome entry brings that window forward.
        HelpWindowHost help(context, [&window](AppContext& helpContext) -> std::unique_ptr<QWidget> {
            return std::make_unique<HelpWindow>(helpContext.preferences(), helpContext.commands(),
                                                [&window] { return window.get(); });
        });
        window = makeMainWindow(context);
        if (hooks.windowMade) hooks.windowMade(*window);
        QObject::connect(&instance, &SingleInstance::activationRequested, window.get(),
                         [&window] { SingleInstance::bringForward(window.get()); });
        if (auto* main = qobject_cast<MainWindow*>(window.get())) {
            auto quitting = std::make_shared<bool>(false);
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, main, [quitting] { *quitting = true; });
            QObject::connect(&stopRequests, &QuitSignals::quitRequested, main, [main, quitting] {
                main->menu().quit()->trigger();
                // The system's request is not a question: should a window have stayed open, the program ends all the
                // same (its changes are written as it winds down), rather than spending the signal's one handling.
                if (!*quitting) QCoreApplication::exit(0);
            });
        }
        window->show();
        status = QApplication::exec();
        // The window's models ask their scans to stop as they go; the help window goes with them.
    }
    // What still runs in the background ends before the store it uses and the application object do.
    context.waitForBackgroundWork();
    return status;
}

}  // namespace plovik::PlovikApp

// plovik-app-probe MODE
// The program as `plovik` runs it (PlovikApp::run), with one thing held so that a test can act at a known point:
// - quit-in-scan: the scan's second parse chooses "Quit Plovik" and waits until the program is quitting; prints
//   "quit during a scan" when the scan was under way as the quit began.
// - quit-in-rebuild: the first rebuild's load does the same; prints "quit during a rebuild".
// - finish: quits once the scan at start has ended and its numbers are built; prints "scanned".
// - stay: minimises the window once shown, prints "ready", then "raised" each time it comes back from minimised.
// - change-markers: once the stored markers are read, takes every thread of the work pool until the program begins to
//   quit (as long work would), adds a marker "Added before the stop" and removes the first stored one, prints
//   "changed" and runs on until it is told to stop.
// - change-markers-alert: the same, then opens the alert of a folder without chat logs (Qt's own, as the user
//   sees it) and prints "alert" once it shows.
// Exits with the program's status.

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/Dialogs.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PoolWork.h"
#include "app/shell/AppMenu.h"
#include "app/shell/MainWindow.h"
#include "app/shell/PlovikApp.h"
#include "core/common/FileSizeSignal.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/Scanner.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <latch>
#include <memory>
#include <mutex>

namespace {

using namespace plovik;

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

// Work that waits, on its worker, until the program has begun to quit.
class QuitLatch {
public:
    QuitLatch() {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] {
            std::lock_guard lock(m_mutex);
            m_quitting = true;
            m_changed.notify_all();
        });
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_quitting; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_quitting = false;
};

// Chooses "Quit Plovik" on the GUI thread, saying what was under way at that moment.
void quitFromWorker(MainWindow* window, bool rebuild) {
    QMetaObject::invokeMethod(
        window,
        [window, rebuild] {
            if (rebuild ? window->insights().building() : window->library().scanning())
                say(rebuild ? "quit during a rebuild" : "quit during a scan");
            window->menu().quit()->trigger();
        },
        Qt::QueuedConnection);
}

// Takes every thread of the work pool until the program begins to quit: what is handed to the pool meanwhile (the
// markers' stored form) waits, as it would behind a long rebuild.
void holdThePool(QuitLatch& latch) {
    QThreadPool& pool = workPool();
    const int threads = pool.maxThreadCount();
    auto started = std::make_shared<std::latch>(threads);
    for (int i = 0; i < threads; ++i)
        pool.start([&latch, started] {
            started->count_down();
            latch.wait();
        });
    started->wait();
}

// Opens the alert of a folder without chat logs, which runs its own event loop until it is answered or closed, and
// says "alert" from within that loop once the alert shows.
void openAlert(MainWindow* window, Dialogs& dialogs) {
    auto* watch = new QTimer(window);
    QObject::connect(watch, &QTimer::timeout, watch, [watch] {
        const QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) return;
        say("alert");
        watch->deleteLater();
    });
    watch->start(20);
    dialogs.alert(FolderAccess::noChatLogsAlert(QStringLiteral("/tmp/no chats here")));
}

// Once the stored markers are in: the pool held, one marker added and the first removed; then, if asked, an alert.
void changeMarkers(MainWindow* window, QuitLatch& latch, Dialogs* alertFrom) {
    InsightsModel& insights = window->insights();
    auto changed = std::make_shared<bool>(false);
    const auto change = [window, &insights, &latch, changed, alertFrom] {
        if (*changed || !insights.markersRead() || insights.markers().empty()) return;
        *changed = true;
        holdThePool(latch);
        const Date date = insights.markers().back().date;
        insights.removeMarker(insights.markers().front().id);
        insights.appendMarker(Marker::make(date, QStringLiteral("Added before the stop")));
        say("changed");
        if (alertFrom) QTimer::singleShot(0, window, [window, alertFrom] { openAlert(window, *alertFrom); });
    };
    QObject::connect(&insights, &InsightsModel::markersChanged, window, change, Qt::QueuedConnection);
    QTimer::singleShot(0, window, change);
}

class RaiseWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowStateChange && !(window->windowState() & Qt::WindowMinimized) && m_ready)
            say("raised");
        if (event->type() == QEvent::WindowStateChange && (window->windowState() & Qt::WindowMinimized) && !m_ready) {
            m_ready = true;
            say("ready");
        }
        return false;
    }

private:
    bool m_ready = false;
};

}  // namespace

int main(int argc, char** argv) {
    ignoreFileSizeSignal();
    QApplication application(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    QuitLatch latch;
    MainWindow* window = nullptr;
    Dialogs* dialogs = nullptr;
    PlovikApp::StartHooks hooks;

    if (std::strcmp(mode, "quit-in-scan") == 0) {
        hooks.contextMade = [&](AppContext& context) {
            context.setScannerFactory([&](std::shared_ptr<Store> store, int parallel) {
                auto parses = std::make_shared<std::atomic<int>>(0);
                return Scanner(std::move(store), ParseOptions::scanner(), parallel,
                               [&, parses](const std::filesystem::path& file, const std::string& relPath,
                                           const ParseOptions& options) {
                                   if (++*parses == 2) {
                                       quitFromWorker(window, false);
                                       latch.wait();
                                   }
                                   return ClaudeCodeReader(options).parseFile(file, relPath);
                               });
            });
        };
        hooks.windowMade = [&](QWidget& made) { window = qobject_cast<MainWindow*>(&made); };
    } else if (std::strcmp(mode, "quit-in-rebuild") == 0) {
        hooks.windowMade = [&](QWidget& made) {
            window = qobject_cast<MainWindow*>(&made);
            auto loads = std::make_shared<std::atomic<int>>(0);
            window->insights().setChatLoader([&, loads](Store& store) {
                if (++*loads == 1) {
                    quitFromWorker(window, true);
                    latch.wait();
                }
                return store.loadChats();
            });
        };
    } else if (std::strcmp(mode, "finish") == 0) {
        hooks.windowMade = [&](QWidget& made) {
            window = qobject_cast<MainWindow*>(&made);
            auto scanned = std::make_shared<bool>(false);
            const auto check = [window, scanned] {
                LibraryModel& library = window->library();
                InsightsModel& insights = window->insights();
                if (library.scanning()) *scanned = true;
                if (!*scanned || library.scanning() || insights.building() ||
                    insights.builtVersion() != library.dataVersion())
                    return;
                *scanned = false;
                say("scanned");
                QMetaObject::invokeMethod(
                    window, [window] { window->menu().quit()->trigger(); }, Qt::QueuedConnection);
            };
            QObject::connect(&window->library(), &LibraryModel::scanningChanged, window, check);
            QObject::connect(&window->insights(), &InsightsModel::buildingChanged, window, check);
        };
    } else if (std::strcmp(mode, "change-markers") == 0 || std::strcmp(mode, "change-markers-alert") == 0) {
        const bool alert = std::strcmp(mode, "change-markers-alert") == 0;
        hooks.contextMade = [&](AppContext& context) { dialogs = &context.dialogs(); };
        hooks.windowMade = [&, alert](QWidget& made) {
            window = qobject_cast<MainWindow*>(&made);
            changeMarkers(window, latch, alert ? dialogs : nullptr);
        };
    } else if (std::strcmp(mode, "stay") == 0) {
        hooks.windowMade = [&](QWidget& made) {
            made.installEventFilter(new RaiseWatch(&made));
            QTimer::singleShot(0, &made, [&made] { made.showMinimized(); });
        };
    } else {
        std::fprintf(stderr,
                     "usage: plovik-app-probe quit-in-scan|quit-in-rebuild|finish|stay|change-markers[-alert]\n");
        return 2;
    }
    return PlovikApp::run(hooks);
}

// plovik-shots [--out DIR] [NAME[@WIDTHxHEIGHT] ...]
// Opens the main window, or a named widget, over a FixtureHome at the shot's size, waits until it has settled and
// writes DIR/NAME-WIDTHxHEIGHT.png (DIR defaults to build/screenshots). Without names it takes every shot. It exits
// with 1 when any shot fails, 2 for a name it does not know. Run it under a display, or a virtual one:
// scripts/screenshots.sh.

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/platform/AppContext.h"
#include "app/platform/PoolWork.h"
#include "app/shell/PlovikApp.h"
#include "core/common/FileSizeSignal.h"
#include "tests/app/shots/Shots.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/IsolatedEnvironment.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QRegularExpression>
#include <QThread>
#include <QThreadPool>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <set>

namespace {

using namespace plovik;

struct Request {
    const shots::Shot* shot = nullptr;
    QSize size;
};

void say(const QString& text) {
    std::fprintf(stderr, "plovik-shots: %s\n", qPrintable(text));
}

std::optional<Request> parseRequest(const QString& argument) {
    static const QRegularExpression pattern(QStringLiteral("^([^@]+)(?:@(\\d+)x(\\d+))?$"));
    const QRegularExpressionMatch match = pattern.match(argument);
    if (!match.hasMatch()) return std::nullopt;
    for (const shots::Shot& shot : shots::all()) {
        if (shot.name != match.captured(1)) continue;
        if (match.captured(2).isEmpty()) return Request{&shot, shot.size};
        return Request{&shot, QSize(match.captured(2).toInt(), match.captured(3).toInt())};
    }
    return std::nullopt;
}

// Runs the event loop until the window is on screen and nothing is left to do: both of the app's pools idle and no
// pending events for a few turns in a row. Work on a pool (a rebuild, a scan) leaves the event loop quiet while it
// runs and posts its result when it ends, so on a busy machine quiet turns alone would catch a screen mid-update.
bool settle(QWidget& window, const AppContext& context) {
    QDeadlineTimer deadline(30'000);
    while (!(window.windowHandle() && window.windowHandle()->isExposed())) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const auto poolsIdle = [&context] {
        return context.scanPool().activeThreadCount() == 0 && workPool().activeThreadCount() == 0;
    };
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int quiet = 0; quiet < 5;) {
        if (deadline.hasExpired()) return false;
        QApplication::sendPostedEvents();
        const bool handled = dispatcher->processEvents(QEventLoop::AllEvents);
        const bool working = !poolsIdle();
        if (working) QThread::msleep(2);
        quiet = handled || working ? 0 : quiet + 1;
    }
    return true;
}

bool take(const Request& request, AppContext& context, const QDir& out) {
    const std::unique_ptr<QWidget> window = request.shot->open(context);
    window->resize(request.size);
    window->show();
    if (!settle(*window, context)) {
        say(QStringLiteral("%1 did not settle within 30 s").arg(request.shot->name));
        return false;
    }
    const QString file = out.filePath(
        QStringLiteral("%1-%2x%3.png").arg(request.shot->name).arg(request.size.width()).arg(request.size.height()));
    const QPixmap pixmap = window->grab();
    if (pixmap.size() != request.size * pixmap.devicePixelRatio() || !pixmap.save(file, "PNG")) {
        say(QStringLiteral("couldn't write %1").arg(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    plovik::ignoreFileSizeSignal();
    // The fixture's time zone and locale whatever the machine's, and nothing read or written in the real home.
    const test::IsolatedEnvironment environment;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plovik"));
    QApplication::setApplicationVersion(QStringLiteral(PLOVIK_VERSION));

    QString outFolder = QStringLiteral("build/screenshots");
    std::vector<Request> requests;
    const QStringList arguments = QApplication::arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--out") && i + 1 < arguments.size()) {
            outFolder = arguments[++i];
            continue;
        }
        const std::optional<Request> request = parseRequest(arguments[i]);
        if (!request) {
            say(QStringLiteral("no shot named %1").arg(arguments[i]));
            return 2;
        }
        requests.push_back(*request);
    }
    if (requests.empty())
        for (const shots::Shot& shot : shots::all()) requests.push_back({&shot, shot.size});

    if (Fonts::loadAll() != 0) return 1;  // a picture in the wrong fonts would mislead
    Palette::applyToApplication();
    QApplication::setFont(Fonts::ui(13));
    QApplication::setWindowIcon(PlovikApp::icon());
    std::set<QString> missing;
    Symbols::setMissingNameHandler([&missing](QStringView name) { missing.insert(name.toString()); });

    QElapsedTimer timer;
    timer.start();
    test::FixtureHome home;
    say(QStringLiteral("fixture home built in %1 s").arg(timer.elapsed() / 1000.0, 0, 'f', 2));

    const QDir out(outFolder);
    if (!out.mkpath(QStringLiteral("."))) {
        say(QStringLiteral("couldn't create %1").arg(outFolder));
        return 1;
    }
    // A shot that fails (it does not settle, its picture is not written, or opening it throws) makes the run fail;
    // the shots after it are still taken.
    int status = 0;
    for (const Request& request : requests) {
        try {
            if (!take(request, home.context(), out)) status = 1;
        } catch (const std::exception& error) {
            say(QStringLiteral("%1 failed: %2").arg(request.shot->name, QString::fromUtf8(error.what())));
            status = 1;
        }
    }
    for (const QString& name : missing) {
        say(QStringLiteral("drew the symbol \"%1\", which the table lacks").arg(name));
        status = 1;
    }
    return status;
}

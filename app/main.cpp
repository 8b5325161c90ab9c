// plovik: the desktop application.

#include "app/shell/AppContext.h"
#include "app/shell/MainWindow.h"
#include "app/widgets/Fonts.h"
#include "app/widgets/Palette.h"
#include "core/common/FileSizeSignal.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv) {
    plovik::ignoreFileSizeSignal();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plovik"));
    QApplication::setApplicationVersion(QStringLiteral(PLOVIK_VERSION));
    plovik::Fonts::loadAll();
    plovik::Palette::applyToApplication();
    QApplication::setFont(plovik::Fonts::ui(13));

    plovik::AppContext context(plovik::systemFolders(), std::make_unique<plovik::SystemClock>());
    std::unique_ptr<QWidget> window = plovik::makeMainWindow(context);
    window->show();
    const int status = QApplication::exec();
    // The window's models ask their scans to stop as they go; what still runs in the background ends before the
    // store it uses and the application object do.
    window.reset();
    context.waitForBackgroundWork();
    return status;
}

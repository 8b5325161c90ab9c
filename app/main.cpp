// plovik: the desktop application.

#include "app/shell/PlovikApp.h"
#include "core/common/FileSizeSignal.h"

#include <QApplication>

int main(int argc, char** argv) {
    plovik::ignoreFileSizeSignal();
    QApplication application(argc, argv);
    return plovik::PlovikApp::run();
}

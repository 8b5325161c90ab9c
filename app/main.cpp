// plovik: the desktop application.

#include "app/shell/PlovikApp.h"
#include "core/common/FileSizeSignal.h"
#include "core/common/FreedMemory.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Both core calls run first, before the QApplication and anything it starts exist.
    plovik::ignoreFileSizeSignal();
    plovik::keepFreedMemory();
    QApplication application(argc, argv);
    return plovik::PlovikApp::run();
}

#include "app/platform/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plovik {

void QtClipboard::putText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

}  // namespace plovik

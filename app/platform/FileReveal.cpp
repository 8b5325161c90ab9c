#include "app/platform/FileReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace plovik {

FileReveal::FileReveal(Bus bus, FolderOpener openFolder, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_openFolder(std::move(openFolder)) {}

FileReveal::FolderOpener FileReveal::defaultOpener() {
    return [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
}

void FileReveal::reveal(const QString& file) {
    const QFileInfo info(file);
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    if (!m_connection) m_connection = m_bus();
    if (!m_connection->isConnected()) {
        m_openFolder(folder);
        QMetaObject::invokeMethod(
            this, [this] { emit revealEnded(false); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();  // no start-up notification id
    auto* watcher = new QDBusPendingCallWatcher(m_connection->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError()) m_openFolder(folder);
        emit revealEnded(!done->isError());
    });
}

}  // namespace plovik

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
    return [](const QUrl& folder) { return QDesktopServices::openUrl(folder); };
}

void FileReveal::reveal(const QString& file, Ended ended) {
    const QFileInfo info(file);
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    if (!m_connection) m_connection = m_bus();
    if (!m_connection->isConnected()) {
        const bool opened = m_openFolder(folder);
        // Told from the event loop, as a reveal over the bus is: a caller never hears back inside its own call.
        QMetaObject::invokeMethod(
            this,
            [this, opened, ended = std::move(ended)] {
                if (ended) ended(opened);
                emit revealEnded(false);
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    call << QStringList{uri} << QString();  // no start-up notification id
    auto* watcher = new QDBusPendingCallWatcher(m_connection->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, folder, ended = std::move(ended)](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                const bool byFileManager = !done->isError();
                const bool shown = byFileManager || m_openFolder(folder);
                if (ended) ended(shown);
                emit revealEnded(byFileManager);
            });
}

}  // namespace plovik

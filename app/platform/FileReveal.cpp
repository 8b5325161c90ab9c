#include "app/platform/FileReveal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <memory>
#include <utility>

namespace plovik {

FileReveal::FileReveal(Bus bus, FolderOpener openFolder, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_openFolder(std::move(openFolder)) {}

FileReveal::FolderOpener FileReveal::launcher(QString program, int graceMs) {
    return [program = std::move(program), graceMs](const QUrl& folder, QObject& owner, Opened opened) {
        // Its exit status is the launcher's answer: Qt's own opener only says whether it could be started, and
        // xdg-open on a desktop without a file manager starts, then fails. The process stays the owner's while it
        // runs, so that one still running when the program quits is ended with it rather than left behind; the
        // program the launcher started (a file manager) is a process of its own and stays.
        auto* process = new QProcess(&owner);
        auto answer = std::make_shared<Opened>(std::move(opened));
        const auto tell = [answer](bool shown) {
            if (Opened once = std::exchange(*answer, nullptr)) once(shown);
        };
        QObject::connect(process, &QProcess::finished, process, [process, tell](int code, QProcess::ExitStatus status) {
            tell(status == QProcess::NormalExit && code == 0);
            process->deleteLater();
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [process, tell](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart) return;  // the others come before finished(), which says it
            tell(false);
            process->deleteLater();
        });
        QTimer::singleShot(graceMs, process, [tell] { tell(true); });
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        process->start(program, {folder.toLocalFile()});
    };
}

void FileReveal::reveal(const QString& file, Ended ended) {
    const QFileInfo info(file);
    const QUrl folder = QUrl::fromLocalFile(info.absolutePath());
    if (!m_connection) m_connection = m_bus();
    if (!m_connection->isConnected()) {
        openFolderInstead(folder, std::move(ended));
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
                if (done->isError()) {
                    openFolderInstead(folder, ended);
                    return;
                }
                if (ended) ended(true);
                emit revealEnded(true);
            });
}

void FileReveal::openFolderInstead(const QUrl& folder, Ended ended) {
    m_openFolder(folder, *this, [this, ended = std::move(ended)](bool opened) {
        // Told from the event loop, as a reveal over the bus is: a caller never hears back inside its own call.
        QMetaObject::invokeMethod(
            this,
            [this, opened, ended] {
                if (ended) ended(opened);
                emit revealEnded(false);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace plovik

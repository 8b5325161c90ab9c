#pragma once

#include "app/platform/Dialogs.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace plovik {

// Shows a written file in the desktop's file manager: org.freedesktop.FileManager1.ShowItems on the session bus,
// which opens the file's folder with the file selected (and starts a file manager that is not running). When
// that fails, or there is no session bus, the folder is opened with the desktop's default handler instead. Nothing
// waits; the caller hears whether the file or its folder was shown, and a desktop with neither (no file manager on
// the bus, and no handler for folders or one that fails) answers no.
class FileReveal final : public QObject, public FileManager {
    Q_OBJECT

public:
    using Bus = std::function<QDBusConnection()>;
    // Opens the folder with the desktop's default handler and tells `opened`, once and from the event loop, whether
    // that worked. Work it leaves running may be parented to `owner`.
    using Opened = std::function<void(bool opened)>;
    using FolderOpener = std::function<void(const QUrl& folder, QObject& owner, Opened opened)>;

    // How long a launcher may run before it counts as having opened the folder: one that waits for the program it
    // started (xdg-open on a desktop it does not know runs the file manager itself) has done its part by then.
    static constexpr int kLauncherGraceMs = 3000;

    // The bus is connected on first use. Tests pass a private bus and an opener that records.
    explicit FileReveal(Bus bus = &QDBusConnection::sessionBus,
                        FolderOpener openFolder = launcher(QStringLiteral("xdg-open"), kLauncherGraceMs),
                        QObject* parent = nullptr);

    void reveal(const QString& file, Ended ended) override;

    // Opens folders with `program` (xdg-open, the desktop's default handler, unless told otherwise), given the
    // folder's path: it opened the folder when it ends with status 0, or is still running after `graceMs`; not when
    // it cannot be started, ends with another status or is killed.
    static FolderOpener launcher(QString program = QStringLiteral("xdg-open"), int graceMs = kLauncherGraceMs);

signals:
    // Once for every reveal, when it is settled: whether the file manager took it. Nothing in the app listens;
    // it tells tests that the asynchronous work is over.
    void revealEnded(bool byFileManager);

private:
    void openFolderInstead(const QUrl& folder, Ended ended);

    Bus m_bus;
    FolderOpener m_openFolder;
    std::optional<QDBusConnection> m_connection;
};

}  // namespace plovik

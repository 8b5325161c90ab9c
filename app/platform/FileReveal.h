#pragma once

#include "app/platform/Dialogs.h"

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

namespace plovik {

// Shows a written file in the desktop's file manager: org.freedesktop.FileManager1.ShowItems on the session bus,
// which opens the file's folder with the file selected (and starts a file manager that is not running). When
// that fails, or there is no session bus, the folder is opened with the desktop's default handler instead. Nothing
// waits; the caller hears whether the file or its folder was shown, and a desktop with neither (no file manager on
// the bus and no handler for folders) answers no.
class FileReveal final : public QObject, public FileManager {
    Q_OBJECT

public:
    using Bus = std::function<QDBusConnection()>;
    // Opens the folder with the desktop's default handler; false when there is none to open it.
    using FolderOpener = std::function<bool(const QUrl& folder)>;

    // The bus is connected on first use. Tests pass a private bus and an opener that records.
    explicit FileReveal(Bus bus = &QDBusConnection::sessionBus, FolderOpener openFolder = defaultOpener(),
                        QObject* parent = nullptr);

    void reveal(const QString& file, Ended ended) override;

signals:
    // Once for every reveal, when it is settled: whether the file manager took it. Nothing in the app listens;
    // it tells tests that the asynchronous work is over.
    void revealEnded(bool byFileManager);

private:
    static FolderOpener defaultOpener();

    Bus m_bus;
    FolderOpener m_openFolder;
    std::optional<QDBusConnection> m_connection;
};

}  // namespace plovik

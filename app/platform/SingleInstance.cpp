#include "app/platform/SingleInstance.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plovik {

namespace {

constexpr char kRequest[] = "activate\n";
constexpr char kAnswer[] = "ok\n";
constexpr qint64 kLineLimit = 64;
// A copy that holds the lock may not be listening yet: it took the lock a moment ago.
constexpr int kConnectAttempts = 50;
constexpr int kConnectPauseMs = 100;
// A copy that listens answers from its event loop, which runs only once its window is made: on a busy machine that
// can take several seconds, and the copy is alive all the while.
constexpr int kAnswerWaitMs = 30000;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

SingleInstance::SingleInstance(QString folder, QObject* parent) : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();  // removes the socket file
    if (m_lock >= 0) ::close(m_lock);
}

QString SingleInstance::runtimeFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::socketPath() const {
    return m_folder + QStringLiteral("/plovik.socket");
}

QString SingleInstance::lockPath() const {
    return m_folder + QStringLiteral("/plovik.lock");
}

SingleInstance::Start SingleInstance::start() {
    QDir().mkpath(m_folder);
    const int lock = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        // Without a lock the copies cannot be told apart: reach one that listens, else run.
        const QString reason = systemError();
        const Start reached = forward();
        m_error = QStringLiteral("Plovik couldn't open %1: %2").arg(lockPath(), reason);
        return reached == Start::forwarded ? reached : Start::first;
    }
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return forward();
    }
    m_lock = lock;
    listen();
    return Start::first;
}

void SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // Whatever socket file is there was left by a copy that ended: no other copy can hold the lock now.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        m_error = QStringLiteral("Plovik couldn't listen on %1: %2").arg(socketPath(), m_server->errorString());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

void SingleInstance::answer() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kLineLimit) socket->abort();
                return;
            }
            const bool activate = socket->readLine(kLineLimit) == kRequest;
            if (activate) {
                socket->write(kAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
            if (activate) emit activationRequested();
        });
    }
}

SingleInstance::Start SingleInstance::forward() {
    QLocalSocket socket;
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(kConnectPauseMs)) break;
        QThread::msleep(kConnectPauseMs);
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
        m_error = QStringLiteral("Plovik is already running but doesn't answer (%1)").arg(socket.errorString());
        return Start::failed;
    }
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(kAnswerWaitMs)) {
        m_error = QStringLiteral("Plovik is already running but doesn't answer (%1)").arg(socket.errorString());
        return Start::failed;
    }
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kAnswerWaitMs)) {
            m_error = QStringLiteral("Plovik is already running but doesn't answer (%1)").arg(socket.errorString());
            return Start::failed;
        }
    if (socket.readLine(kLineLimit) != kAnswer) {
        m_error = QStringLiteral("Plovik is already running but gave an answer it doesn't understand");
        return Start::failed;
    }
    return Start::forwarded;
}

void SingleInstance::bringForward(QWidget* window) {
    if (!window) return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace plovik

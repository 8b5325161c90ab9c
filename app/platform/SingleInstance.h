#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace plovik {

// Plovik runs once per user: two copies would race for one store and one set of scheduled scans. The first copy
// holds a lock in the runtime folder for as long as it runs (the system releases it when the process ends, however
// it ends) and listens on a local socket beside it; a later start finds the lock taken, asks the running copy to
// come forward and should then exit.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Start {
        first,      // this is the one running copy
        forwarded,  // another copy runs and was asked to come forward: exit with success
        failed,     // another copy holds the lock but could not be reached: errorText() says why
    };

    // The lock and socket live in `folder` (made when missing): normally runtimeFolder().
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The user's runtime folder ($XDG_RUNTIME_DIR, private to the user).
    static QString runtimeFolder();
    QString socketPath() const;
    QString lockPath() const;

    // Takes the lock or reaches the copy that holds it. Blocks for at most a few seconds, before the event loop
    // runs. A first copy whose socket cannot listen still runs (errorText() says why); later starts then fail.
    Start start();
    const QString& errorText() const { return m_error; }

    // Brings a window to the front: out of the minimised state, raised and activated.
    static void bringForward(QWidget* window);

signals:
    // A later start asked this copy to come forward.
    void activationRequested();

private:
    Start forward();
    void listen();
    void answer();

    QString m_folder;
    int m_lock = -1;
    QLocalServer* m_server = nullptr;
    QString m_error;
};

}  // namespace plovik

#pragma once

#include "app/platform/Notifier.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace plovik {

// Notifications through the desktop's notification service, org.freedesktop.Notifications on the session bus:
// app name "Plovik", icon "plovik", the desktop entry "plovik" and normal urgency as hints, no actions, the
// server's own timeout. The id the server gives a notification is passed as replaces_id with the next one of
// the same identifier, so that one replaces the other.
//
// Only a running service is asked (the call never starts one): a session without a notification service, like
// a user who has not allowed notifications, sees nothing. Every call is asynchronous and every failure silent.
class DBusNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    using Bus = std::function<QDBusConnection()>;

    // The bus is connected on first use. Tests pass a private bus.
    explicit DBusNotifier(Bus bus = &QDBusConnection::sessionBus, QObject* parent = nullptr);

    void post(const Notification& notification) override;

    // Servers may read the body as markup: its &, < and > are escaped.
    static QString escapedBody(const QString& body);

signals:
    // Once for every post, when it is settled: whether a service took it. Nothing in the app listens; it tells
    // tests that the asynchronous work is over.
    void postEnded(bool shown);

private:
    // What is known of the notifications of one identifier. While the server has not yet answered a post, a
    // newer post waits for the id it will give, so that it replaces instead of adding a second notification.
    struct Thread {
        uint32_t id = 0;
        bool asking = false;
        std::optional<Notification> waiting;
    };

    void send(const Notification& notification);
    void endLater(bool shown);

    Bus m_bus;
    std::optional<QDBusConnection> m_connection;
    std::map<QString, Thread> m_threads;
};

}  // namespace plovik

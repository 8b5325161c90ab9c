/*
 * Sends desktop notifications over the bus without waiting, keeping one Thread record for each
 * notification identifier. post sends at once unless an earlier Notify for the same identifier is
 * still unanswered; in that case the newest post waits. When the reply comes, send's callback
 * stores the server's id and sends the waiting post, which then passes that id as replaces_id.
 * Each post ends in a postEnded, which comes either queued or from the reply.
 */
#include "app/platform/DBusNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace plovik {

DBusNotifier::DBusNotifier(Bus bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {}

// The & is escaped first so the & in &lt; and &gt; is not escaped again: "a<b" becomes "a&lt;b",
// not "a&amp;lt;b".
QString DBusNotifier::escapedBody(const QString& body) {
    QString escaped = body;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped;
}

void DBusNotifier::post(const Notification& notification) {
    // operator[] creates a fresh Thread for a new identifier: id 0 and not asking.
    Thread& thread = m_threads[notification.identifier];
    if (thread.asking) {
        if (thread.waiting) endLater(false);  // overtaken before it was sent
        // Replaces any earlier waiting post, so at most one post waits per identifier.
        thread.waiting = notification;
        return;
    }
    send(notification);
}

// Queued so that a post which fails at once still reports from the event loop, never inside the
// caller's own post call.
void DBusNotifier::endLater(bool shown) {
    QMetaObject::invokeMethod(
        this, [this, shown] { emit postEnded(shown); }, Qt::QueuedConnection);
}

void DBusNotifier::send(const Notification& notification) {
    // The connection is made on the first send and kept after that.
    if (!m_connection) m_connection = m_bus();
    if (!m_connection->isConnected()) {
        endLater(false);
        return;
    }
    Thread& thread = m_threads[notification.identifier];
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call.setAutoStartService(false);
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("plovik")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar{1})}};
    // These are Notify's arguments in order: app name, replaces_id, icon, summary, body, actions,
    // hints and timeout, where -1 means the server's default. An id of 0 asks for a new
    // notification.
    call << QStringLiteral("Plovik") << QVariant::fromValue(uint{thread.id}) << QStringLiteral("plovik")
         << notification.title << escapedBody(notification.body) << QStringList() << hints << -1;
    // Set before the call so that posts arriving before the reply wait for the id it brings.
    thread.asking = true;

    auto* watcher = new QDBusPendingCallWatcher(m_connection->asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier = notification.identifier](QDBusPendingCallWatcher* done) {
                // The watcher is the sender of this signal, so it is deleted later rather than
                // here.
                done->deleteLater();
                const QDBusPendingReply<uint> reply = *done;
                Thread& answered = m_threads[identifier];
                answered.asking = false;
                const bool shown = !reply.isError();
                // A failed call or a reply of 0 keeps the id known before.
                if (shown && reply.value() != 0) answered.id = reply.value();
                emit postEnded(shown);
                if (answered.waiting) {
                    const Notification next = *std::move(answered.waiting);
                    // Cleared before sending so that a later reply does not send it again; send
                    // passes answered.id, just set above, as replaces_id.
                    answered.waiting.reset();
                    send(next);
                }
            });
}

}  // namespace plovik

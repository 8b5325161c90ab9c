// Runs on a private session bus (ctest starts it with dbus-run-session), where the tests play the desktop's
// notification service and file manager themselves.

#include "app/models/ScanNotification.h"
#include "app/models/ScheduledScans.h"
#include "app/platform/DBusNotifier.h"
#include "app/platform/FileReveal.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "tests/app/support/AppTest.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/TestClock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <vector>

namespace plovik {
namespace {

// Well-known bus names that the fakes claim. initTestCase checks that neither is already taken.
const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");
const QString kFileManager = QStringLiteral("org.freedesktop.FileManager1");
constexpr int kSafetyNet = 20'000;  // ms; every wait ends on a signal long before

// A notification server as the org.freedesktop.Notifications interface defines it, reached over its own
// connection to the bus, as a separate program would.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One Notify call as received, argument for argument, plus the id the server handed back.
    struct Received {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
    };
    // Every call, in arrival order. Tests index it to compare one call's replaces with an earlier
    // call's id.
    std::vector<Received> received;

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout) {
        // A nonzero replaces keeps that id. Otherwise ids count up from 7, so a real id never
        // equals the 0 that means no replacement.
        const uint id = replaces != 0 ? replaces : m_next++;
        received.push_back({app, replaces, icon, summary, body, actions, hints, timeout, id});
        return id;
    }

private:
    uint m_next = 7;
};

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // The URI list of each ShowItems call, in order.
    std::vector<QStringList> shown;

public slots:
    // Exported through ExportAllSlots, so this slot's name and signature form the D-Bus method the
    // reveal calls.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown.push_back(uris);
    }
};

// Serves an object under a well-known name on a connection of its own until destroyed.
class Service {
public:
    // The named connection "server" is separate from the default session connection the code under
    // test uses, so the bus sees two clients, as it would with a separate program.
    Service(const QString& name, const QString& path, QObject* object)
        : m_name(name), m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("server"))) {
        // ok is false when either the object or the name fails to register. Each test checks it
        // before going on.
        m_ok = m_bus.registerObject(path, object, QDBusConnection::ExportAllSlots) && m_bus.registerService(name);
    }
    // The name is released before the connection is dropped, so the next test can claim it again
    // on a fresh "server" connection.
    ~Service() {
        m_bus.unregisterService(m_name);
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
    }
    bool ok() const { return m_ok; }

private:
    QString m_name;
    QDBusConnection m_bus;
    bool m_ok = false;
};

// Connects to a bus address whose socket path does not exist, so the connection never comes up. It
// is passed where the code takes a connection factory and no session bus should be reachable.
QDBusConnection noBus() {
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/plovik-test-bus"),
                                         QStringLiteral("nowhere"));
}

}  // namespace

class DBusNotifierTest : public QObject {
    Q_OBJECT

private slots:
    // Outside dbus-run-session these tests would meet the desktop's real services.
    void initTestCase() {
        // isServiceRegistered returns a reply, and value() reads its answer synchronously.
        const QDBusConnection bus = QDBusConnection::sessionBus();
        QVERIFY2(bus.isConnected(), "no session bus: run this test under dbus-run-session, as ctest does");
        QVERIFY2(!bus.interface()->isServiceRegistered(kNotifications).value(),
                 "the session bus has a notification service: run this test under dbus-run-session");
        QVERIFY(!bus.interface()->isServiceRegistered(kFileManager).value());
    }

    // One post reaches the server with the app name, icon, desktop-entry hint, a byte urgency of
    // 1, no actions and timeout -1. The body is HTML-escaped, so <b>&</b> arrives as entities,
    // while $, × and · pass through unchanged.
    void serviceReceivesTheNotification() {
        FakeNotificationServer server;
        const Service service(kNotifications, QStringLiteral("/org/freedesktop/Notifications"), &server);
        QVERIFY(service.ok());
        DBusNotifier notifier;
        QSignalSpy ended(&notifier, &DBusNotifier::postEnded);

        notifier.post({QStringLiteral("plovik-scheduled"), QStringLiteral("Plovik: your last 7 days"),
                       QStringLiteral("$3.20 on Max 5× · 12% of replies over the red line <b>&</b>")});
        QVERIFY(ended.wait(kSafetyNet));
        // postEnded's first argument tells whether the server accepted the notification.
        QCOMPARE(ended.takeFirst().at(0).toBool(), true);
        QCOMPARE(server.received.size(), size_t{1});
        const FakeNotificationServer::Received& got = server.received[0];
        QCOMPARE(got.app, QStringLiteral("Plovik"));
        QCOMPARE(got.replaces, 0u);
        QCOMPARE(got.icon, QStringLiteral("plovik"));
        QCOMPARE(got.summary, QStringLiteral("Plovik: your last 7 days"));
        QCOMPARE(got.body,
                 QStringLiteral("$3.20 on Max 5× · 12% of replies over the red line &lt;b&gt;&amp;&lt;/b&gt;"));
        QVERIFY(got.actions.isEmpty());
        QCOMPARE(got.timeout, -1);
        QCOMPARE(got.hints.value(QStringLiteral("desktop-entry")), QVariant(QStringLiteral("plovik")));
        // The notification interface takes urgency as a byte; servers ignore it in another type.
        QCOMPARE(got.hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>());
        QCOMPARE(got.hints.value(QStringLiteral("urgency")).value<uchar>(), uchar{1});
    }

    // Posts that share an identifier pass the previous reply's id as replaces. A post with a
    // different identifier starts again at 0.
    void nextNotificationReplacesThePrevious() {
        FakeNotificationServer server;
        const Service service(kNotifications, QStringLiteral("/org/freedesktop/Notifications"), &server);
        QVERIFY(service.ok());
        DBusNotifier notifier;
        QSignalSpy ended(&notifier, &DBusNotifier::postEnded);
        const Notification first{QStringLiteral("plovik-scheduled"), QStringLiteral("first"), QStringLiteral("1")};
        const Notification second{QStringLiteral("plovik-scheduled"), QStringLiteral("second"), QStringLiteral("2")};
        const Notification other{QStringLiteral("other"), QStringLiteral("other"), QStringLiteral("3")};

        notifier.post(first);
        QVERIFY(ended.wait(kSafetyNet));
        notifier.post(second);
        QVERIFY(ended.wait(kSafetyNet));
        notifier.post(other);
        QVERIFY(ended.wait(kSafetyNet));
        QCOMPARE(server.received.size(), size_t{3});
        QCOMPARE(server.received[1].summary, QStringLiteral("second"));
        QCOMPARE(server.received[1].replaces, server.received[0].id);
        QCOMPARE(server.received[2].replaces, 0u);  // another identifier stands alone
    }

    // Posted before the server has answered the first: the second still replaces it, and one posted in between
    // is overtaken without being sent.
    void postsInQuickSuccessionStillReplace() {
        FakeNotificationServer server;
        const Service service(kNotifications, QStringLiteral("/org/freedesktop/Notifications"), &server);
        QVERIFY(service.ok());
        DBusNotifier notifier;
        QSignalSpy ended(&notifier, &DBusNotifier::postEnded);
        // All three are posted in one turn of the event loop, so the reply to "one" cannot have
        // arrived when "two" and "three" are posted.
        for (const char* title : {"one", "two", "three"})
            notifier.post({QStringLiteral("plovik-scheduled"), QString::fromLatin1(title), QString()});
        // Each post still ends once, giving three signals. "two" is dropped, so exactly two of the
        // three end true.
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 3, kSafetyNet);
        QCOMPARE(server.received.size(), size_t{2});
        QCOMPARE(server.received[0].summary, QStringLiteral("one"));
        QCOMPARE(server.received[1].summary, QStringLiteral("three"));
        // "three" waits for the id returned for "one" so that it can replace it.
        QCOMPARE(server.received[1].replaces, server.received[0].id);
        int shown = 0;
        for (const QList<QVariant>& end : ended) shown += end.at(0).toBool() ? 1 : 0;
        QCOMPARE(shown, 2);
    }

    // With no notification service on the bus, the post ends false instead of waiting.
    void withoutAServiceNothingIsShown() {
        DBusNotifier notifier;
        QSignalSpy ended(&notifier, &DBusNotifier::postEnded);
        notifier.post({QStringLiteral("plovik-scheduled"), QStringLiteral("t"), QStringLiteral("b")});
        QVERIFY(ended.wait(kSafetyNet));
        QCOMPARE(ended.takeFirst().at(0).toBool(), false);

        // A service that appears later is used from then on.
        FakeNotificationServer server;
        const Service service(kNotifications, QStringLiteral("/org/freedesktop/Notifications"), &server);
        QVERIFY(service.ok());
        // The same notifier, not a new one, finds the service registered since the last post.
        notifier.post({QStringLiteral("plovik-scheduled"), QStringLiteral("t"), QStringLiteral("b")});
        QVERIFY(ended.wait(kSafetyNet));
        QCOMPARE(ended.takeFirst().at(0).toBool(), true);
        QCOMPARE(server.received.size(), size_t{1});
    }

    // With noBus as the connection factory, both posts end false, each exactly once.
    void withoutASessionBusNothingFails() {
        DBusNotifier notifier(&noBus);
        QSignalSpy ended(&notifier, &DBusNotifier::postEnded);
        notifier.post({QStringLiteral("plovik-scheduled"), QStringLiteral("t"), QStringLiteral("b")});
        notifier.post({QStringLiteral("plovik-scheduled"), QStringLiteral("t"), QStringLiteral("b")});
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, kSafetyNet);
        QCOMPARE(ended.at(0).at(0).toBool(), false);
        QCOMPARE(ended.at(1).at(0).toBool(), false);
    }

    // Two daily scheduled scans: the desktop shows the week's sum-up after the first, and the second one's takes
    // its place.
    void scheduledScansReplaceTheirNotification() {
        using namespace std::chrono_literals;
        FakeNotificationServer server;
        const Service service(kNotifications, QStringLiteral("/org/freedesktop/Notifications"), &server);
        QVERIFY(service.ok());
        QTemporaryDir folder;
        test::TestClock clock(test::FixtureHome::now());  // 09:30, so the first scan comes at 07:00 tomorrow
        Preferences preferences(folder.filePath(QStringLiteral("settings.json")).toStdString(), clock);
        // The daily schedule makes ScheduledScans wait on the test clock for the next scan time.
        preferences.set(PreferenceKeys::scanSchedule, PreferenceValue::text(QStringLiteral("daily")));
        DBusNotifier notifier;
        QSignalSpy ended(&notifier, &DBusNotifier::postEnded);
        // One red-line reply among eight main replies is 12.5%, which the body shows as 13%.
        PeriodSummary week;
        week.usd.output = 3.2;
        week.mainReplies = 8;
        week.habits.redLineReplies = 1;
        int scans = 0;
        // ScheduledScans takes three steps, each handed a Done to call when finished. The first
        // counts scans, the second only finishes, and the third posts the summary.
        ScheduledScans loop(clock, preferences,
                            {[&](ScheduledScans::Done done) {
                                 ++scans;
                                 done();
                             },
                             [](ScheduledScans::Done done) { done(); },
                             [&](ScheduledScans::Done done) {
                                 // The big-comeback count follows the scans so far, so the two
                                 // bodies differ: "1 big comeback", then "2 big comebacks".
                                 week.habits.bigComebacks.count = scans;
                                 ScanNotification::post(week, Money{Plan::max5, 0.5}, notifier);
                                 done();
                             }});

        loop.start();
        // Advancing a day passes the next scan time. wait then runs the event loop until the post
        // ends.
        clock.advance(24h);
        QVERIFY(ended.wait(kSafetyNet));
        clock.advance(24h);
        QVERIFY(ended.wait(kSafetyNet));

        QCOMPARE(scans, 2);
        QCOMPARE(server.received.size(), size_t{2});
        QCOMPARE(server.received[0].summary, QStringLiteral("Plovik: your last 7 days"));
        QCOMPARE(server.received[0].body,
                 QStringLiteral("$1.60 (1.6%) on Max 5× · 13% of replies over the red line · 1 big comeback"));
        QCOMPARE(server.received[1].body,
                 QStringLiteral("$1.60 (1.6%) on Max 5× · 13% of replies over the red line · 2 big comebacks"));
        // The second day's summary replaces the first day's on the desktop.
        QCOMPARE(server.received[1].replaces, server.received[0].id);
    }

    // The file manager is asked for the file's URI, encoded; the folder is not opened besides.
    void revealAsksTheFileManager() {
        FakeFileManager manager;
        const Service service(kFileManager, QStringLiteral("/org/freedesktop/FileManager1"), &manager);
        QVERIFY(service.ok());
        std::vector<QUrl> opened;
        // The second argument is the folder opener. It records each folder and must stay unused
        // while the file manager answers.
        FileReveal reveal(&QDBusConnection::sessionBus, [&](const QUrl& folder, QObject&, FileReveal::Opened done) {
            opened.push_back(folder);
            done(true);
        });
        QSignalSpy ended(&reveal, &FileReveal::revealEnded);
        std::vector<bool> heard;

        // The space and # in the path test URI encoding: they appear as %20 and %23 in the
        // expected URI.
        reveal.reveal(QStringLiteral("/tmp/Plovik exports/Plovik report #1.md"),
                      [&](bool shown) { heard.push_back(shown); });
        QVERIFY(ended.wait(kSafetyNet));
        QCOMPARE(heard, std::vector<bool>{true});
        QCOMPARE(manager.shown.size(), size_t{1});
        QCOMPARE(manager.shown[0],
                 QStringList{QStringLiteral("file:///tmp/Plovik%20exports/Plovik%20report%20%231.md")});
        QVERIFY(opened.empty());
    }

    // Without a file manager the folder is opened instead; the caller hears whether that worked, once, and never
    // inside its own call.
    void revealWithoutAFileManagerOpensTheFolder_data() {
        // Each row pairs a connection (a session bus without a file manager, or noBus) with
        // whether the folder opener succeeds. Every row must open the folder.
        QTest::addColumn<bool>("bus");
        QTest::addColumn<bool>("folderOpens");
        QTest::newRow("no file manager on the bus") << true << true;
        QTest::newRow("no session bus") << false << true;
        QTest::newRow("no file manager on the bus, nothing opens folders") << true << false;
        QTest::newRow("no session bus, nothing opens folders") << false << false;
    }

    void revealWithoutAFileManagerOpensTheFolder() {
        QFETCH(bool, bus);
        QFETCH(bool, folderOpens);
        std::vector<QUrl> opened;
        // FileReveal::Bus wraps the connection factory. Both choices leave no file manager to ask.
        FileReveal reveal(bus ? FileReveal::Bus(&QDBusConnection::sessionBus) : FileReveal::Bus(&noBus),
                          [&](const QUrl& folder, QObject&, FileReveal::Opened done) {
                              opened.push_back(folder);
                              done(folderOpens);
                          });
        QSignalSpy ended(&reveal, &FileReveal::revealEnded);
        std::vector<bool> heard;
        reveal.reveal(QStringLiteral("/tmp/Plovik exports/report.pdf"), [&](bool shown) { heard.push_back(shown); });
        // Nothing is heard during the reveal call itself. The answer comes later, from the event
        // loop.
        QVERIFY(heard.empty());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kSafetyNet);
        // The folder opened is the file's parent directory, as a local-file URL.
        QCOMPARE(opened, std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/Plovik exports"))});
        QCOMPARE(heard, std::vector<bool>{folderOpens});
    }

    // The desktop's handler of folders answers by its exit status: one that starts and then fails (xdg-open with no
    // file manager to hand the folder to) opened nothing, as does one that cannot be started; one that is still
    // running a while later (it runs the file manager itself) has opened it. It is given the folder's path.
    void theFolderHandlerAnswersByItsExitStatus_data() {
        QTest::addColumn<QString>("script");  // the handler, as a shell script; empty for one that does not exist
        QTest::addColumn<bool>("opened");
        QTest::newRow("ends with 0") << "exit 0" << true;
        QTest::newRow("ends with 3, as xdg-open without a handler does") << "exit 3" << false;
        QTest::newRow("killed") << "kill -9 $$" << false;
        // exec sleep 1 keeps the handler running past the grace given to launcher, so it counts as
        // having opened the folder.
        QTest::newRow("still running after the grace") << "exec sleep 1" << true;
        QTest::newRow("missing") << "" << false;
    }

    void theFolderHandlerAnswersByItsExitStatus() {
        QFETCH(QString, script);
        QFETCH(bool, opened);
        QTemporaryDir folder;
        const QString handler = folder.filePath(QStringLiteral("open-folder"));
        const QString args = folder.filePath(QStringLiteral("args"));
        if (!script.isEmpty()) {
            QFile file(handler);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The script first writes its arguments, joined by spaces, to the args file and then
            // runs the row's command. %1 takes the args path and %2 the script line.
            file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$*\" > '%1'\n%2\n").arg(args, script).toUtf8());
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // noBus rules out the file manager, so the reveal falls to the launcher, which runs the
        // handler with a grace argument of 300.
        FileReveal reveal(&noBus, FileReveal::launcher(handler, 300));
        QSignalSpy ended(&reveal, &FileReveal::revealEnded);
        std::vector<bool> heard;
        reveal.reveal(QStringLiteral("/tmp/Plovik exports/report.pdf"), [&](bool shown) { heard.push_back(shown); });
        QVERIFY(ended.wait(kSafetyNet));
        QCOMPARE(heard, std::vector<bool>{opened});
        if (!script.isEmpty()) {
            QFile written(args);
            QVERIFY(written.open(QIODevice::ReadOnly));
            // The handler was given the folder's path, not the file's.
            QCOMPARE(written.readAll(), QByteArray("/tmp/Plovik exports"));
        }
        // The handler's process goes once it has ended, having answered once.
        QTRY_VERIFY_WITH_TIMEOUT(reveal.findChildren<QProcess*>().isEmpty(), kSafetyNet);
        // This is checked after the process is gone, so a second answer arriving on its exit would
        // show here.
        QCOMPARE(heard.size(), size_t{1});
    }
};

PLOVIK_APP_TEST(DBusNotifierTest);

}  // namespace plovik

#include "DBusNotifierTest.moc"

#include "app/platform/QuitSignals.h"
#include "tests/app/support/AppTest.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

namespace plovik {

namespace {

sighandler_t handlerOf(int signal) {
    struct sigaction now {};
    sigaction(signal, nullptr, &now);
    return now.sa_handler;
}

}  // namespace

class QuitSignalsTest : public QObject {
    Q_OBJECT

private slots:
    // Each signal reaches the event loop as one request to quit; the system's own handling is back for the same
    // signal sent again, and what the process had before comes back when the bridge goes.
    void eachSignalBecomesOneRequestToQuit() {
        for (const int signal : QuitSignals::kSignals) {
            const sighandler_t before = handlerOf(signal);
            {
                QuitSignals bridge;
                QVERIFY(bridge.installed());
                QVERIFY(handlerOf(signal) != before);
                QSignalSpy requested(&bridge, &QuitSignals::quitRequested);
                QCOMPARE(::raise(signal), 0);
                QVERIFY(requested.isEmpty());  // only from the event loop
                QVERIFY(requested.wait(10'000));
                QCOMPARE(requested.size(), 1);
                QCOMPARE(requested.at(0).at(0).toInt(), signal);
                QVERIFY(handlerOf(signal) == SIG_DFL);
            }
            QVERIFY(handlerOf(signal) == before);
        }
    }

    // A signal the program was started to ignore (nohup's SIGHUP) stays ignored.
    void anIgnoredSignalStaysIgnored() {
        const sighandler_t before = std::signal(SIGHUP, SIG_IGN);
        {
            QuitSignals bridge;
            QVERIFY(bridge.installed());
            QVERIFY(handlerOf(SIGHUP) == SIG_IGN);
        }
        std::signal(SIGHUP, before);
    }
};

PLOVIK_APP_TEST(QuitSignalsTest);

}  // namespace plovik

#include "QuitSignalsTest.moc"

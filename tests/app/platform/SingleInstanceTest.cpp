#include "app/platform/SingleInstance.h"
#include "tests/app/support/AppTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace plovik {

// The program is started as a separate process (a small probe that starts as the app does), since what is tested
// is one process finding another.
class SingleInstanceTest : public QObject {
    Q_OBJECT

    static constexpr int kWaitMs = 30'000;

    static QString probePath() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/plovik-instance-probe");
    }

    // Starts the probe over `folder` and runs the event loop (this process may be the one it reaches) until it
    // ends; its standard output.
    static QByteArray runProbe(const QString& folder, int& exitCode) {
        QProcess probe;
        QSignalSpy finished(&probe, &QProcess::finished);
        probe.start(probePath(), {folder});
        if (!finished.wait(kWaitMs)) return "did not finish";
        exitCode = probe.exitCode();
        return probe.readAllStandardOutput();
    }

private slots:
    void aSecondStartBringsTheFirstForwardAndExitsZero() {
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QCOMPARE(first.start(), SingleInstance::Start::first);
        QCOMPARE(first.errorText(), QString());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        for (int start = 1; start <= 2; ++start) {
            int exitCode = -1;
            QCOMPARE(runProbe(folder.path(), exitCode), QByteArray("forwarded\n"));
            QCOMPARE(exitCode, 0);
            QCOMPARE(activated.count(), start);
        }
    }

    // A copy killed without a chance to clean up leaves its socket file behind; the next start runs regardless.
    void aKilledCopyDoesNotBlockTheNextStart() {
        QTemporaryDir folder;
        QProcess killed;
        killed.start(probePath(), {folder.path(), QStringLiteral("--stay")});
        QTRY_VERIFY_WITH_TIMEOUT(killed.canReadLine(), kWaitMs);
        QCOMPARE(killed.readLine(), QByteArray("first\n"));
        killed.kill();
        QVERIFY(killed.waitForFinished(kWaitMs));

        SingleInstance next(folder.path());
        QVERIFY(QFile::exists(next.socketPath()));
        QCOMPARE(next.start(), SingleInstance::Start::first);
        QSignalSpy activated(&next, &SingleInstance::activationRequested);
        int exitCode = -1;
        QCOMPARE(runProbe(folder.path(), exitCode), QByteArray("forwarded\n"));
        QCOMPARE(exitCode, 0);
        QCOMPARE(activated.count(), 1);
    }

    // A copy that holds the lock but never answers: the later start says so and fails, rather than running beside
    // it or claiming it brought it forward.
    void aCopyThatDoesNotAnswerFailsTheStart() {
        QTemporaryDir folder;
        const QString lockPath = SingleInstance(folder.path()).lockPath();
        const int lock = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(lock >= 0);
        QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
        int exitCode = -1;
        const QByteArray output = runProbe(folder.path(), exitCode);
        ::close(lock);
        QVERIFY2(output.startsWith("failed: Plovik is already running but doesn't answer"), output.constData());
        QCOMPARE(exitCode, 1);
    }

    // Only the first start of a pair gets the lock.
    void theLockIsHeldUntilTheCopyEnds() {
        QTemporaryDir folder;
        {
            SingleInstance first(folder.path());
            QCOMPARE(first.start(), SingleInstance::Start::first);
            const int other = ::open(QFile::encodeName(first.lockPath()).constData(), O_RDWR | O_CLOEXEC);
            QVERIFY(other >= 0);
            QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), -1);
            ::close(other);
        }
        SingleInstance again(folder.path());
        QCOMPARE(again.start(), SingleInstance::Start::first);
    }
};

PLOVIK_APP_TEST(SingleInstanceTest);

}  // namespace plovik

#include "SingleInstanceTest.moc"

#include "tests/app/support/AppTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace plovik {

// The program itself, started as the user starts it, while another copy runs.
class ProgramTest : public QObject {
    Q_OBJECT

    static constexpr int kWaitMs = 30'000;

    static QString binary(const char* name) {
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
    }

private slots:
    // A second start hands its request to the running copy (here the probe, which starts as the app does and
    // says when it is asked to come forward), opens no window and exits with success.
    void aSecondStartBringsTheRunningCopyForwardAndExitsZero() {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess running;
        running.setProcessEnvironment(environment);
        running.start(binary("plovik-instance-probe"), {runtime.path(), QStringLiteral("--stay")});
        QVERIFY(running.waitForReadyRead(kWaitMs));
        QCOMPARE(running.readLine(), QByteArray("first\n"));

        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(binary("plovik"), {});
        QVERIFY(second.waitForFinished(kWaitMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(running.canReadLine() || running.waitForReadyRead(kWaitMs));
        QCOMPARE(running.readLine(), QByteArray("activated\n"));

        running.kill();
        running.waitForFinished(kWaitMs);
    }
};

PLOVIK_APP_TEST(ProgramTest);

}  // namespace plovik

#include "ProgramTest.moc"

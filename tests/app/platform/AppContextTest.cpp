#include "app/platform/AppContext.h"
#include "tests/app/support/AppTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace plovik {

class AppContextTest : public QObject {
    Q_OBJECT

private slots:
    // Claude Code's logs are looked for in the user's real home: a HOME changed for one program (as these tests
    // change it) must not move it. So tests hand their home to the app through AppContext instead.
    void homeFolderComesFromTheUserDatabaseNotHome() {
        const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        const passwd* entry = ::getpwuid(::getuid());
        QVERIFY(entry && entry->pw_dir);
        QVERIFY(home != QDir::cleanPath(QFile::decodeName(entry->pw_dir)));  // the test main moved HOME
        QCOMPARE(homeFolder(), QDir::cleanPath(QFile::decodeName(entry->pw_dir)));
        QCOMPARE(systemFolders().home, homeFolder());
    }

    void systemFoldersAreTheApplicationsOwn() {
        const AppFolders folders = systemFolders();
        QCOMPARE(folders.config, QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Plovik"));
        QCOMPARE(folders.data, QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Plovik"));
        QCOMPARE(folders.resources,
                 QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/plovik")));
        QCOMPARE(resourceFolder(QStringLiteral("/opt/plovik/bin")), QStringLiteral("/opt/plovik/share/plovik"));
    }
};

PLOVIK_APP_TEST(AppContextTest);

}  // namespace plovik

#include "AppContextTest.moc"

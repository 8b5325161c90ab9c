#include "app/platform/AppContext.h"
#include "tests/app/support/AppTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <utility>

namespace plovik {

class AppContextTest : public QObject {
    Q_OBJECT

private slots:
    // The home is HOME, as every desktop program takes it, so that ~/.claude, the pickers and the data folder (which
    // follows HOME too) agree; the user database only stands in when HOME is unset or empty.
    void homeFolderIsHomeElseTheUserDatabase() {
        const QByteArray saved = qgetenv("HOME");
        const auto restore = qScopeGuard([&saved] { qputenv("HOME", saved); });
        const passwd* entry = ::getpwuid(::getuid());
        QVERIFY(entry && entry->pw_dir);
        const QString database = QDir::cleanPath(QFile::decodeName(entry->pw_dir));
        QVERIFY(QString::fromLocal8Bit(saved) != database);  // the test main moved HOME

        struct Case {
            std::optional<QByteArray> home;  // nothing: unset
            QString expected;
        };
        const QString moved = QDir::cleanPath(QString::fromLocal8Bit(saved));
        const Case cases[] = {
            {saved, moved},
            {saved + "/", moved},
            {QByteArray("/tmp/x/../elsewhere"), QStringLiteral("/tmp/elsewhere")},
            {QByteArray(), database},
            {std::nullopt, database},
        };
        for (const Case& c : cases) {
            if (c.home)
                qputenv("HOME", *c.home);
            else
                qunsetenv("HOME");
            QCOMPARE(homeFolder(), c.expected);
            QCOMPARE(systemFolders().home, c.expected);
        }
    }

    // The settings and the database lie in the home that ~/.claude is looked for in, whether it comes from HOME or
    // from the user database; an XDG folder given as an absolute path goes first, a relative one counts as unset.
    void theApplicationsFoldersFollowTheHome() {
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", savedHome);
            qputenv("XDG_CONFIG_HOME", savedConfig);
            qputenv("XDG_DATA_HOME", savedData);
        });
        const passwd* entry = ::getpwuid(::getuid());
        QVERIFY(entry && entry->pw_dir);
        const QString database = QDir::cleanPath(QFile::decodeName(entry->pw_dir));

        struct Case {
            std::optional<QByteArray> home;  // nothing: unset
            QByteArray config;               // XDG_CONFIG_HOME, empty for unset
            QByteArray data;                 // XDG_DATA_HOME, empty for unset
            QString expectedConfig;
            QString expectedData;
        };
        const Case cases[] = {
            {std::nullopt, "", "", database + QStringLiteral("/.config/Plovik"),
             database + QStringLiteral("/.local/share/Plovik")},
            {QByteArray(), "", "", database + QStringLiteral("/.config/Plovik"),
             database + QStringLiteral("/.local/share/Plovik")},
            {QByteArray("/tmp/someone"), "", "", QStringLiteral("/tmp/someone/.config/Plovik"),
             QStringLiteral("/tmp/someone/.local/share/Plovik")},
            {QByteArray("/tmp/someone"), "relative/config", "./data", QStringLiteral("/tmp/someone/.config/Plovik"),
             QStringLiteral("/tmp/someone/.local/share/Plovik")},
            {std::nullopt, "/srv/config/", "/srv/data", QStringLiteral("/srv/config/Plovik"),
             QStringLiteral("/srv/data/Plovik")},
        };
        for (const Case& c : cases) {
            if (c.home)
                qputenv("HOME", *c.home);
            else
                qunsetenv("HOME");
            for (const auto& [name, value] :
                 {std::pair{"XDG_CONFIG_HOME", c.config}, std::pair{"XDG_DATA_HOME", c.data}})
                if (value.isEmpty())
                    qunsetenv(name);
                else
                    qputenv(name, value);
            const AppFolders folders = systemFolders();
            QCOMPARE(folders.config, c.expectedConfig);
            QCOMPARE(folders.data, c.expectedData);
        }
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

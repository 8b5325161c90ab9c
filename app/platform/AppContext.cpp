#include "app/platform/AppContext.h"

#include "app/platform/DBusNotifier.h"
#include "app/platform/FileReveal.h"
#include "app/platform/PoolWork.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtClipboard.h"
#include "app/platform/QtDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include <cerrno>
#include <filesystem>

#include <pwd.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace plovik {

QString homeFolder() {
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) return QDir::cleanPath(QFile::decodeName(home));
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (size_t{1} << 20))
        buffer.resize(buffer.size() * 2);
    if (error == 0 && found && found->pw_dir && found->pw_dir[0] != '\0')
        return QDir::cleanPath(QFile::decodeName(found->pw_dir));
    return QDir::rootPath();
}

QString resourceFolder(const QString& executableFolder) {
    return QDir::cleanPath(executableFolder + QStringLiteral("/../share/plovik"));
}

namespace {

// A folder of the XDG base directories for this application: the variable's folder when it holds an absolute path
// (a relative one is to be ignored), else the given folder of the home. Worked out here rather than by
// QStandardPaths, which takes the home from HOME alone and, with HOME unset, puts the files under the root folder
// while ~/.claude is found in the user database.
QString xdgFolder(const char* variable, const QString& home, const QString& inHome) {
    QString base = QDir::cleanPath(qEnvironmentVariable(variable));
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::cleanPath(home + u'/' + inHome);
    return QDir::cleanPath(base + u'/' + QCoreApplication::applicationName());
}

}  // namespace

AppFolders systemFolders() {
    const QString home = homeFolder();
    return AppFolders{home, xdgFolder("XDG_CONFIG_HOME", home, QStringLiteral(".config")),
                      xdgFolder("XDG_DATA_HOME", home, QStringLiteral(".local/share")),
                      resourceFolder(QCoreApplication::applicationDirPath())};
}

PlatformServices systemServices(const AppFolders& folders) {
    return PlatformServices{std::make_unique<QtDialogs>(folders.home), std::make_unique<DBusNotifier>(),
                            std::make_unique<QtClipboard>(), std::make_unique<FileReveal>()};
}

AppContext::AppContext(AppFolders folders, std::unique_ptr<Clock> clock)
    : AppContext(folders, std::move(clock), systemServices(folders)) {}

AppContext::AppContext(AppFolders folders, std::unique_ptr<Clock> clock, PlatformServices services)
    : m_folders(std::move(folders)),
      m_clock(std::move(clock)),
      m_commands(std::make_unique<CommandBus>()),
      m_preferences(std::make_unique<Preferences>(
          std::filesystem::path(QFile::encodeName(m_folders.config).toStdString()) / "preferences.json", *m_clock)),
      m_services(std::move(services)),
      m_scannerFactory([](std::shared_ptr<Store> store, int parallel) {
          return Scanner(std::move(store), ParseOptions::scanner(), parallel);
      }),
      m_scanPool(std::make_unique<QThreadPool>()) {}

// The pool's own destructor waits for the scans still running.
AppContext::~AppContext() = default;

Scanner AppContext::makeScanner(std::shared_ptr<Store> store, int parallel) const {
    return m_scannerFactory(std::move(store), parallel);
}

void AppContext::waitForBackgroundWork() const {
    m_scanPool->waitForDone();
    workPool().waitForDone();
}

}  // namespace plovik

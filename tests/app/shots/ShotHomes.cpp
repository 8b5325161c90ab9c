#include "tests/app/shots/ShotHomes.h"

#include "app/platform/FolderAccess.h"
#include "core/store/Store.h"
#include "tests/app/support/FixtureHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <stdexcept>
#include <string>

namespace plovik::shots {

namespace fs = std::filesystem;

void waitUntil(const std::function<bool()>& ready, const char* what) {
    QDeadlineTimer deadline(60'000);
    while (!ready()) {
        if (deadline.hasExpired()) throw std::runtime_error(std::string("shot: timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void keepMainFolder(const test::FixtureHome& home, const fs::path& folder) {
    fs::create_directories(folder);
    fs::create_directories(home.databaseFile().parent_path());
    const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(QFile::decodeName(folder.c_str()));
    if (!bookmark) throw std::runtime_error("shot: no bookmark for " + folder.string());
    Store::init(home.databaseFile())->addSource(folder.string(), Blob(bookmark->begin(), bookmark->end()), true);
}

}  // namespace plovik::shots

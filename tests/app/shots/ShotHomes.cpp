/*
 * Helpers for shots that need a fixture home of their own, or need to wait for the app to settle.
 * noRateShot makes a fresh FixtureHome, puts it on the Pro plan, moves its clock kNoRateLater
 * ahead and deletes its weekly-limit readings before `open` builds the shot. It then wraps the
 * shot in an OwnHomeShot that owns the home. waitUntil pumps the event loop for at most 60
 * seconds. keepMainFolder records a folder and its bookmark in the home's store.
 */
#include "tests/app/shots/ShotHomes.h"

#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "core/store/Store.h"
#include "tests/app/support/FixtureHome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QVBoxLayout>

#include <stdexcept>
#include <string>

namespace plovik::shots {

namespace fs = std::filesystem;

namespace {

// A shot and the home it was made over, which outlives it.
class OwnHomeShot final : public QWidget {
public:
    OwnHomeShot(std::unique_ptr<test::FixtureHome> home, std::unique_ptr<QWidget> shot) : m_home(std::move(home)) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_shot = shot.release();
        layout->addWidget(m_shot);
    }
    // The shot goes first, then background work is waited for while m_home still exists; the home
    // itself is destroyed after this body.
    ~OwnHomeShot() override {
        delete m_shot;
        m_home->context().waitForBackgroundWork();
    }

private:
    std::unique_ptr<test::FixtureHome> m_home;
    QWidget* m_shot = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> noRateShot(const std::function<std::unique_ptr<QWidget>(AppContext&)>& open) {
    // The order matters: the plan, the clock and the removed readings are all in place before
    // `open` builds the shot over this context.
    auto home = std::make_unique<test::FixtureHome>();
    AppContext& context = home->context();
    context.preferences().set(PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("pro")));
    home->clock().advance(kNoRateLater);
    // Weekly-limit readings would value the month however old they are.
    fs::remove(home->limitReadingsFile());
    std::unique_ptr<QWidget> shot = open(context);
    return std::make_unique<OwnHomeShot>(std::move(home), std::move(shot));
}

void waitUntil(const std::function<bool()>& ready, const char* what) {
    // The deadline is 60,000 ms. Each pass handles pending events for at most 50 ms and does not
    // block waiting for new ones, so `ready` is checked often.
    QDeadlineTimer deadline(60'000);
    while (!ready()) {
        if (deadline.hasExpired()) throw std::runtime_error(std::string("shot: timed out waiting for ") + what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

void keepMainFolder(const test::FixtureHome& home, const fs::path& folder) {
    fs::create_directories(folder);
    // The database's parent folder is made because Store::init opens the database file inside it.
    fs::create_directories(home.databaseFile().parent_path());
    const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(QFile::decodeName(folder.c_str()));
    if (!bookmark) throw std::runtime_error("shot: no bookmark for " + folder.string());
    Store::init(home.databaseFile())->addSource(folder.string(), Blob(bookmark->begin(), bookmark->end()), true);
}

}  // namespace plovik::shots

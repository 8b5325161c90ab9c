#include "tests/app/support/FixtureHome.h"

#include "app/models/Marker.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "bench/corpus/CorpusWriter.h"
#include "core/logs/ChatLog.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <fmt/core.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

namespace plovik::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kSecond = 1'000'000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kSummerTime = 2 * kHour;  // Europe/Berlin's offset all through July and August

QString qtPath(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

fs::path makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "plovik-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder for a FixtureHome");
    return pattern;
}

// Gives every file under the folder one modification time, so that two fixtures scan into equal stores.
void fixModificationTimes(const fs::path& folder, Instant when) {
    const timespec time{static_cast<time_t>(when.micros / kSecond), 0};
    const timespec times[2] = {time, time};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && ::utimensat(AT_FDCWD, entry.path().c_str(), times, 0) != 0)
            throw std::system_error(errno, std::generic_category(), "utimensat " + entry.path().string());
}

// A small deterministic generator for the readings (the corpus has its own).
struct Lcg {
    uint64_t state;
    double next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    }
};

}  // namespace

Instant FixtureHome::now() {
    return Instant{daysFromCivil(2026, 8, 1) * kDay + 9 * kHour + 30 * kMinute - kSummerTime};
}

FixtureHome::FixtureHome(Contents contents) : m_root(makeRoot()), m_home(m_root / "home") {
    QLocale::setDefault(locale());
    fs::create_directories(m_home);
    const AppFolders folders{qtPath(m_home), qtPath(m_home / ".config" / "Plovik"),
                             qtPath(m_home / ".local" / "share" / "Plovik"),
                             resourceFolder(QCoreApplication::applicationDirPath())};
    auto clock = std::make_unique<TestClock>(now());
    m_clock = clock.get();
    m_context = std::make_unique<AppContext>(folders, std::move(clock), m_platform.make());
    if (contents == Contents::empty) return;
    try {
        writeProjects();
        if (contents == Contents::logsOnly) return;
        scanStore();
        installNudges();
        writeLimitReadings();
        writePreferences();
    } catch (...) {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
        throw;
    }
}

FixtureHome::~FixtureHome() {
    m_context.reset();
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

void FixtureHome::keepClaudeFolderBookmark(AppContext& context) {
    FolderAccess::saveBookmark(context.preferences(), context.folders().home + QStringLiteral("/.claude"),
                               PreferenceKeys::claudeFolderBookmark);
}

fs::path FixtureHome::databaseFile() const {
    return fs::path(QFile::encodeName(m_context->folders().data).toStdString()) / "plovik.sqlite";
}

void FixtureHome::writeProjects() const {
    corpus::writeCorpus({projectsFolder(), kProjectBytes, kProjectFiles, kSeed});
    fixModificationTimes(projectsFolder(), Instant{now().micros - kHour});
}

void FixtureHome::touchLogs() const {
    fixModificationTimes(projectsFolder(), Instant{now().micros - kHour / 2});
}

void FixtureHome::scanStore() const {
    fs::create_directories(databaseFile().parent_path());
    const std::shared_ptr<Store> store = Store::init(databaseFile());
    // Kept with its bookmark, as the app keeps a folder that was picked, so that the app's own scans reach it.
    const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(qtPath(projectsFolder()));
    if (!bookmark) throw std::runtime_error("cannot make a bookmark of " + projectsFolder().string());
    store->addSource(projectsFolder().string(), Blob(bookmark->begin(), bookmark->end()), true);
    Scanner scanner(store, ParseOptions::scanner(), 4);
    scanner.setNow([] { return now(); });  // the run a day after the logs, as the app's own scans stamp it
    scanner.scan([](const Store::Source& source) { return fs::path(source.path); }, nullptr);
}

// The shipped nudge files (the build's resources/nudges), installed into claudeFolder() as a user's install
// would, keeping the history for a year, at the fixture's now.
void FixtureHome::installNudges() const {
    const fs::path resources = fs::path(QFile::encodeName(m_context->folders().resources).toStdString()) / "nudges";
    const Instant at = now();
    const NudgeInstaller installer(claudeFolder(), NudgeFiles::load(resources), [at] { return at; });
    installer.install(true);
}

void FixtureHome::writeLimitReadings() const {
    // A reading every 20 minutes of a working day (08:00 to 20:00 in Berlin) for 30 days up to now. The five-hour
    // percentage climbs through each five-hour window at the day's pace; the weekly one climbs through the week
    // and starts again every Friday at 09:00.
    Lcg random{kSeed};
    std::string lines;
    const int64_t today = now().micros / kDay;
    double weekly = 0;
    int64_t weekStart = 0;
    for (int64_t day = today - kReadingDays; day <= today; ++day) {
        const double pace = 0.12 + 0.3 * random.next();  // percent of the five-hour limit per minute
        const int64_t dayStart = day * kDay + 8 * kHour - kSummerTime;
        const int64_t window = 5 * kHour;
        for (int64_t t = dayStart; t <= dayStart + 12 * kHour && t <= now().micros; t += 20 * kMinute) {
            const int64_t daysSinceFriday = (day + 6) % 7;  // day 0, 1970-01-01, was a Thursday
            const int64_t resetAt = (day - daysSinceFriday) * kDay + 9 * kHour - kSummerTime;
            const int64_t week = t >= resetAt ? resetAt : resetAt - 7 * kDay;
            if (week != weekStart) {
                weekStart = week;
                weekly = 0;
            }
            const double fiveHour = std::min(100.0, pace * static_cast<double>((t - dayStart) % window) / kMinute);
            weekly = std::min(100.0, weekly + pace * (0.6 + random.next()));
            const int64_t context = 20'000 + static_cast<int64_t>(random.next() * 160'000);
            lines += fmt::format(R"({{"t":{},"session":"fixture-{}","five_hour":{:.1f},"seven_day":{:.1f},"ctx":{}}})",
                                 t / kSecond, day, fiveHour, weekly, context);
            lines += '\n';
        }
    }
    fs::create_directories(limitReadingsFile().parent_path());
    std::ofstream out(limitReadingsFile(), std::ios::binary | std::ios::trunc);
    out << lines;
    if (!out.flush()) throw std::runtime_error("cannot write " + limitReadingsFile().string());
}

void FixtureHome::writePreferences() const {
    Preferences& preferences = m_context->preferences();
    preferences.set(PreferenceKeys::moneyPlan, PreferenceValue::text(QStringLiteral("max5")));
    preferences.set(PreferenceKeys::welcomeAtLaunch, PreferenceValue::boolean(false));
    // Two trend markers the user placed: 2026-06-15 10:00 and 2026-07-10 08:15 UTC.
    const std::vector<Marker> markers = {
        {QUuid(QStringLiteral("{3F2504E0-4F89-41D3-9A0C-0305E82C3301}")), dateOf(Instant{1'781'517'600'000'000}),
         QStringLiteral("Handing off at 150K"), false},
        {QUuid(QStringLiteral("{9C5B94B1-35AD-49BB-B118-8E8FC24ABF80}")), dateOf(Instant{1'783'671'300'000'000}),
         QStringLiteral("Trimmed CLAUDE.md"), false},
    };
    preferences.set(PreferenceKeys::trendMarkers,
                    PreferenceValue::data(QByteArray::fromStdString(*encodeMarkers(markers))));
    preferences.flush();
    if (!fs::exists(preferences.file())) throw std::runtime_error("cannot write " + preferences.file().string());
}

}  // namespace plovik::test

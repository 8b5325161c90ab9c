#pragma once

#include "app/platform/AppContext.h"
#include "core/common/Instant.h"
#include "tests/app/support/TestClock.h"
#include "tests/app/support/TestPlatform.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>

namespace plovik::test {

// A temporary home as a Claude Code user's looks a day after a busy summer, for the app's tests and screenshots:
// - home/.claude/projects: about 15 MB of generated chat logs in 150 files over the 100 days that end on
//   2026-07-31 (the corpus generator with a fixed seed; every file's modification time fixed too);
// - the app's store in its data folder, scanned from those logs, the projects folder kept with its bookmark;
// - home/.claude/plovik: the nudges and 30 days of plan-limit readings in state/limits.jsonl;
// - the app's preferences: the Max 5x plan chosen, the welcome sheet no longer shown at launch, two trend markers;
// - a TestClock standing at 2026-08-01 09:30 in Europe/Berlin, and the en_US locale.
// The empty variant is a home with nothing in it, for the first-run states; the logs-only one holds the chat logs
// and nothing else (no store, no settings, no nudges), as a new user's home does. Either way the context's dialogs,
// notifications, clipboard and file manager are the test ones (TestPlatform). Everything is removed at the end.
class FixtureHome {
public:
    enum class Contents { full, empty, logsOnly };

    static constexpr uint64_t kSeed = 17;
    static constexpr int64_t kProjectBytes = int64_t{15} << 20;
    static constexpr int64_t kProjectFiles = 150;
    static constexpr int kReadingDays = 30;
    static constexpr const char* kTimeZone = "Europe/Berlin";

    // 2026-08-01 09:30 in Europe/Berlin (07:30 UTC).
    static Instant now();
    static QLocale locale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

    explicit FixtureHome(Contents contents = Contents::full);
    FixtureHome(const FixtureHome&) = delete;
    FixtureHome& operator=(const FixtureHome&) = delete;
    ~FixtureHome();

    const std::filesystem::path& home() const { return m_home; }
    std::filesystem::path claudeFolder() const { return m_home / ".claude"; }
    std::filesystem::path projectsFolder() const { return claudeFolder() / "projects"; }
    std::filesystem::path limitReadingsFile() const { return claudeFolder() / "plovik" / "state" / "limits.jsonl"; }
    std::filesystem::path databaseFile() const;

    // Gives every chat log a later modification time (half an hour before now()), so that the next scan reads them
    // all again.
    void touchLogs() const;

    AppContext& context() const { return *m_context; }
    // Keeps the home's .claude folder as the chosen one (its bookmark in the preferences), as a user who picked it
    // has: the nudges' install date then reaches the trend as "Nudges installed". A context's home only is needed,
    // so that a shot, which gets the context alone, can ask for it too.
    static void keepClaudeFolderBookmark(AppContext& context);
    TestClock& clock() const { return *m_clock; }
    const TestPlatform& platform() const { return m_platform; }

private:
    void writeProjects() const;
    void scanStore() const;
    // Installs the nudges into home/.claude with the core's installer and the shipped nudge files. Wired once
    // the installer lands; until then the home has no nudges.
    void installNudges() const;
    void writeLimitReadings() const;
    void writePreferences() const;

    std::filesystem::path m_root;
    std::filesystem::path m_home;
    TestClock* m_clock = nullptr;  // owned by the context
    TestPlatform m_platform;       // its services, owned by the context
    std::unique_ptr<AppContext> m_context;
};

}  // namespace plovik::test

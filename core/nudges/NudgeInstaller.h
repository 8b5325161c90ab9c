#pragma once

#include "core/analysis/PriceTable.h"
#include "core/common/Errors.h"
#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/nudges/NudgeFiles.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace plovik {

// Puts the nudges into a Claude Code folder and takes them out again: the scripts, thresholds and command
// file in their own places, and two entries in Claude Code's settings.json (the status line and a guard hook
// run before each prompt), with backups and the state an uninstall needs to give back what was there.
//
// Every operation reads the files afresh and works synchronously; none keeps state between calls. Only "no
// such file" makes a file of the user's absent: any other read failure ends the operation with the system's
// error before anything is changed.
struct NudgeInstaller {
    // The installer's own failures; what() is the text the screens show.
    class InstallError : public Error {
    public:
        enum class Kind {
            settingsNotJSON,  // the file holds something other than white space or a JSON object
            settingsChanged,  // the file changed between reading it and replacing it
            settingsReadOnly,  // the user took the write permission away from the file
            settingsLoneSurrogate,  // a string escape of half a character pair, which cannot be written back
            settingsBrokenLink,  // a link to a file that does not exist
            settingsNotOwned,  // a file of another user's, which replacing it would make this user's
        };
        static InstallError settingsNotJSON(std::string path);
        static InstallError settingsChanged(std::string path);
        static InstallError settingsReadOnly(std::string path);
        static InstallError settingsBrokenLink(std::string path, const std::string& target);
        static InstallError settingsNotOwned(std::string path);
        // `escape` as written ("\ud800"), at a line and column counted from 1 (columns in bytes).
        static InstallError settingsLoneSurrogate(std::string path, std::string_view escape, int64_t line, int64_t column);

        Kind kind() const { return m_kind; }
        const std::string& path() const { return m_path; }
        bool operator==(const InstallError& other) const { return m_kind == other.m_kind && m_path == other.m_path; }

    private:
        InstallError(Kind kind, std::string path, const std::string& text) : Error(text), m_kind(kind), m_path(std::move(path)) {}
        Kind m_kind;
        std::string m_path;
    };

    // A file operation that failed; unlike a plain FileError, what() names the file: "<path>: <system message>".
    class FileFailure : public FileError {
    public:
        explicit FileFailure(const FileError& error) : FileError(error), m_text(error.path() + ": " + error.systemMessage()) {}
        const char* what() const noexcept override { return m_text.c_str(); }

    private:
        std::string m_text;
    };

    // What identifies a file's contents without reading them: replacing it changes the inode, writing into it
    // the size or the modification time.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t modifiedNanos = 0;
        bool operator==(const FileIdentity&) const = default;
    };

    enum class CommandState {
        absent,   // no commands/plovik.md
        ours,     // an older copy of Plovik's, recognised by its marker
        current,  // byte for byte the copy Plovik carries
        foreign,  // the user's own file of that name, or one that cannot be read
    };

    struct Status {
        bool statusLineInstalled = false;
        bool guardInstalled = false;
        bool scriptsPresent = false;  // all three scripts in the plovik folder
        bool scriptsCurrent = false;  // ... and equal to the copies Plovik carries
        std::optional<std::string> otherStatusLine;  // the command of a status line that is not Plovik's
        std::optional<int64_t> cleanupPeriodDays;
        CommandState command = CommandState::absent;

        bool installed() const { return statusLineInstalled && guardInstalled && scriptsPresent; }
        bool updateAvailable() const {
            return installed() && (!scriptsCurrent || command == CommandState::absent || command == CommandState::ours);
        }
        bool commandIsOurs() const { return command == CommandState::ours || command == CommandState::current; }
        bool operator==(const Status&) const = default;
    };

    // settings.json as read: its top-level object and, when the file exists, its bytes, permissions and owner.
    struct Settings {
        JSONValue::Object object;
        std::optional<std::string> bytes;
        std::optional<mode_t> permissions;
        std::optional<uid_t> owner;
        std::optional<FileIdentity> identity;  // of the file the bytes came from
    };

    // The preview of an install or an uninstall: settings.json now and afterwards, and what will happen.
    struct Plan {
        std::string before;
        std::string after;
        std::vector<std::string> notes;
    };

    // The settings after an uninstall and, when they equal what the user had before the first install, that
    // file's bytes to put back as they were (with the history period put in when only that differs).
    struct Uninstalled {
        JSONValue::Object settings;
        std::optional<std::string> restoreBytes;
    };

    static constexpr int64_t historyDays = 365;

    // A temporary file of Plovik's own naming left by an operation that was stopped halfway is removed by the
    // next install, uninstall or status once it is this old; a younger one may be another write under way.
    static constexpr int64_t staleTemporarySeconds = 30;
    // A settings.json of 0 bytes changed this recently may be another program's write under way (truncate,
    // then write): it is watched this long before it counts as empty.
    static constexpr int64_t settleMillis = 2000;

    std::filesystem::path claudeDir;
    NudgeFiles files;
    std::function<Instant()> now;
    // Called with a short name before each step that changes a file (a folder made, a file written or renamed
    // into place, a file deleted); tests stop or disturb an operation there. Nothing by default.
    std::function<void(std::string_view step)> beforeFileStep;

    NudgeInstaller(std::filesystem::path claudeFolder, NudgeFiles nudgeFiles, std::function<Instant()> clock = Instant::now);

    std::filesystem::path plovikDir() const;
    std::filesystem::path settingsFile() const;
    std::filesystem::path configFile() const;
    std::filesystem::path commandFile() const;
    std::filesystem::path summaryFile() const;
    // The cache-write prices the guard uses, written from the app's standard price table at install.
    std::filesystem::path pricesFile() const;

    // Throws InstallError (settingsNotJSON, settingsLoneSurrogate) or FileError.
    Settings readSettings() const;
    // Never fails: a command file that cannot be read is foreign, so it is never written or deleted.
    CommandState commandState() const;
    // Throws as readSettings does. Removes stale temporary files first.
    Status status() const;
    // The status alone, nothing removed.
    Status currentStatus() const;

    // Previews. Throw as readSettings does, and FileError for a state file that cannot be read.
    Plan installPlan(bool keepHistory) const;
    Plan uninstallPlan() const;

    // The settings transformations that the plans show and install and uninstall apply.
    JSONValue::Object installSettings(JSONValue::Object settings, bool keepHistory) const;
    Uninstalled uninstallSettings(JSONValue::Object settings) const;
    static JSONValue::Array removingGuard(const JSONValue::Array& groups);
    static std::vector<JSONValue> ourGuardHooks(const JSONValue::Object& settings);

    // Members in their order, two-space indent, "/" as itself, no final line feed.
    static std::string settingsText(const JSONValue::Object& settings);
    // The text and one line feed, written atomically (a replaced file keeps its mode; a link is written
    // through), `beforeRename` called right before the new file takes the old one's place. Throws FileError.
    static void writeSettings(const JSONValue::Object& settings, const std::filesystem::path& file,
                              const std::function<void()>& beforeRename = {});
    // prices.json: for each entry of the table, its model prefix and cache-write prices per million tokens for
    // both lifetimes, with the higher tier where the entry has one.
    static std::string pricesText(const PriceTable& table);
    // The text unchanged when every character is a letter, a number or one of "/", ".", "_", "-";
    // otherwise in single quotes, each single quote written '\''.
    static std::string shellQuoted(std::string_view text);

    // Installs or updates the nudges; settings.json is written last. Throws InstallError before anything is
    // touched, or the FileError of the step that failed (what earlier steps wrote stays).
    void install(bool keepHistory) const;
    // Writes settings.json first (or deletes it when Plovik created it and nothing is left), then deletes
    // the scripts, Plovik's command file and the state files, ignoring failed deletes.
    void uninstall() const;

    // Throws InstallError::settingsChanged unless the file still holds `bytes` (nothing: still no file) and,
    // when given, is still the file of `identity`. Used right before replacing a file read earlier, so a change
    // made in between is not overwritten.
    static void checkUnchanged(const std::filesystem::path& file, const std::optional<std::string>& bytes,
                               const std::optional<FileIdentity>& identity = std::nullopt);

    // readSettings for a change, with every check that could stop the change made before anything is written: a
    // link to nothing, a file of another user's, a read-only file and a folder this user may not write in are
    // refused; a 0-byte file changed moments ago is watched until it is clearly empty, and refused as changed when
    // anything about it moves meanwhile.
    Settings readSettingsToChange() const;
    // Calls beforeFileStep, when set.
    void step(std::string_view name) const;
    // Removes stale temporary files of Plovik's own naming from the folders it writes. Never fails.
    void removeStaleTemporaries() const;
};

}  // namespace plovik

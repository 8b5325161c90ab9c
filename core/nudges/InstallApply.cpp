// Carrying an install or an uninstall out in Claude Code's folder.

#include "core/common/AtomicFile.h"
#include "core/common/RegularFile.h"
#include "core/nudges/InstallerDetail.h"
#include "core/nudges/NudgeInstaller.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <fmt/format.h>
#include <system_error>
#include <unistd.h>

namespace plovik {

namespace {

// The steps of an install and an uninstall, each announced to the installer's seam first.
class Steps {
public:
    explicit Steps(const NudgeInstaller& installer) : m_installer(installer) {}

    void makeFolder(const std::filesystem::path& folder) const {
        m_installer.step("make " + folder.filename().string());
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (!error && !std::filesystem::is_directory(folder, error)) error = std::make_error_code(std::errc::not_a_directory);
        if (error) throw FileError(folder.string(), error.message());
    }

    // An empty file, created in place: a marker holds nothing a reader could see half of.
    void writeEmptyFile(const std::filesystem::path& file) const {
        m_installer.step("create " + file.filename().string());
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::close(fd) != 0) throw FileError(file.string(), std::system_category().message(errno));
    }

    // Written atomically; `beforeRename` runs after the seam, right before the new file takes its place.
    void write(const std::filesystem::path& file, std::string_view bytes, std::optional<mode_t> mode = std::nullopt,
               const std::function<void()>& beforeRename = {}) const {
        const std::string name = file.filename().string();
        m_installer.step("write " + name);
        AtomicFile::write(file, bytes, mode, [&] {
            m_installer.step("rename " + name);
            if (beforeRename) beforeRename();
        });
    }

    void removeQuietly(const std::filesystem::path& file) const {
        m_installer.step("delete " + file.filename().string());
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
    }

    // Only an empty folder, and never a link in its place; anything else stays, silently.
    void removeFolderIfEmpty(const std::filesystem::path& folder) const {
        m_installer.step("remove " + folder.filename().string());
        ::rmdir(folder.c_str());
    }

private:
    const NudgeInstaller& m_installer;
};

// "yyyyMMdd-HHmmss" of the moment in the local time zone.
std::string backupStamp(Instant moment) {
    const int64_t micros = moment.micros;
    const std::time_t seconds = static_cast<std::time_t>(micros / 1'000'000 - (micros % 1'000'000 < 0 ? 1 : 0));
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                       local.tm_hour, local.tm_min, local.tm_sec);
}

// Whether the file is there; one that cannot be examined counts as not there.
bool pathExistsQuietly(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::exists(file, error);
}

}  // namespace

void NudgeInstaller::install(bool keepHistory) const {
    InstallerDetail::namingFiles([&] {
        removeStaleTemporaries();
        const Settings settings = readSettingsToChange();
        for (std::string_view name : NudgeFiles::scripts)
            if (!files.contents.contains(name)) throw Error(fmt::format("Plovik's nudge files lack {}, so nothing was installed.", name));

        const Steps steps(*this);
        const std::filesystem::path state = InstallerDetail::stateDir(*this);
        const std::filesystem::path backups = InstallerDetail::backupDir(*this);
        steps.makeFolder(plovikDir());
        steps.makeFolder(state);
        steps.makeFolder(backups);

        // Copies of the user's settings are no more readable than the file itself.
        std::optional<mode_t> copyMode;
        if (settings.permissions) copyMode = *settings.permissions & 0666;

        const std::filesystem::path snapshot = InstallerDetail::snapshotFile(*this);
        const std::filesystem::path marker = InstallerDetail::absentMarker(*this);
        if (!pathExists(snapshot) && !pathExists(marker)) {
            if (settings.bytes) steps.write(snapshot, *settings.bytes, copyMode);
            else steps.writeEmptyFile(marker);
        }
        if (settings.bytes) steps.write(backups / ("settings." + backupStamp(now()) + ".json"), *settings.bytes, copyMode);

        // Only the user's own status line is saved, so a re-install never replaces it with ours.
        const JSONValue* statusLine = SettingsJson::find(settings.object, "statusLine");
        if (SettingsJson::asObject(statusLine) && !InstallerDetail::isOurStatusLine(statusLine)) {
            const JSONValue::Style compact{.indent = -1, .asciiOnly = false, .escapeSlash = false, .sortKeys = false, .pythonFloats = false};
            steps.write(InstallerDetail::previousStatusLineFile(*this), statusLine->render(compact), copyMode);
        }

        for (std::string_view name : NudgeFiles::scripts) steps.write(plovikDir() / name, files.contents.find(name)->second, 0755);
        steps.write(pricesFile(), pricesText(PriceTable::standard()));
        if (!pathExists(configFile())) steps.write(configFile(), files.defaultConfig);
        const CommandState command = commandState();
        if (command == CommandState::absent || command == CommandState::ours) {
            const std::filesystem::path commands = commandFile().parent_path();
            if (!pathExists(commands)) steps.writeEmptyFile(InstallerDetail::commandsFolderMarker(*this));
            steps.makeFolder(commands);
            steps.write(commandFile(), files.commandFile);
        }

        // The check comes last, after the new file is written and synced: a change made while Plovik worked,
        // in place or by replacing the file, is never overwritten.
        const std::string text = settingsText(installSettings(settings.object, keepHistory)) + "\n";
        steps.write(settingsFile(), text, std::nullopt, [&] { checkUnchanged(settingsFile(), settings.bytes, settings.identity); });
    });
}

void NudgeInstaller::uninstall() const {
    InstallerDetail::namingFiles([&] {
        removeStaleTemporaries();
        const Settings settings = readSettingsToChange();
        const Uninstalled after = uninstallSettings(settings.object);
        const bool createdByInstall = pathExists(InstallerDetail::absentMarker(*this));

        const Steps steps(*this);
        const auto unchanged = [&] { checkUnchanged(settingsFile(), settings.bytes, settings.identity); };
        if (after.restoreBytes) {
            steps.write(settingsFile(), *after.restoreBytes, std::nullopt, unchanged);
        } else if (createdByInstall && after.settings.empty()) {
            unchanged();
            steps.removeQuietly(settingsFile());
        } else {
            steps.write(settingsFile(), settingsText(after.settings) + "\n", std::nullopt, unchanged);
        }

        for (std::string_view name : NudgeFiles::scripts) steps.removeQuietly(plovikDir() / name);
        steps.removeQuietly(pricesFile());
        const CommandState command = commandState();
        if (command == CommandState::ours || command == CommandState::current) steps.removeQuietly(commandFile());
        const std::filesystem::path madeCommands = InstallerDetail::commandsFolderMarker(*this);
        if (pathExistsQuietly(madeCommands)) steps.removeFolderIfEmpty(commandFile().parent_path());
        steps.removeQuietly(InstallerDetail::snapshotFile(*this));
        steps.removeQuietly(InstallerDetail::absentMarker(*this));
        steps.removeQuietly(InstallerDetail::previousStatusLineFile(*this));
        steps.removeQuietly(madeCommands);
    });
}

}  // namespace plovik

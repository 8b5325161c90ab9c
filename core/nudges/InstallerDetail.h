#pragma once

#include "core/nudges/NudgeInstaller.h"
#include "core/nudges/SettingsJson.h"

#include <filesystem>
#include <string>

// What the status, the plans and their application share: the state files' places and the tests that tell
// Plovik's own entries from the user's.
namespace plovik::InstallerDetail {

inline std::filesystem::path stateDir(const NudgeInstaller& installer) { return installer.plovikDir() / "state"; }
inline std::filesystem::path backupDir(const NudgeInstaller& installer) { return installer.plovikDir() / "backup"; }
// The user's own status line, saved at install and given back at uninstall.
inline std::filesystem::path previousStatusLineFile(const NudgeInstaller& installer) {
    return stateDir(installer) / "previous-statusline.json";
}
// settings.json as it was before the first install, byte for byte ...
inline std::filesystem::path snapshotFile(const NudgeInstaller& installer) {
    return stateDir(installer) / "settings.before-install.json";
}
// ... or, when there was none, this empty marker.
inline std::filesystem::path absentMarker(const NudgeInstaller& installer) {
    return stateDir(installer) / "settings.before-install.absent";
}

// Written when an install makes Claude Code's commands folder, so that the uninstall takes the folder away again
// when nothing but Plovik's command was ever put in it.
inline std::filesystem::path commandsFolderMarker(const NudgeInstaller& installer) {
    return stateDir(installer) / "commands-folder.created";
}

// A command counts as Plovik's when it mentions the script's name anywhere: a plain substring test.
inline bool mentions(const JSONValue* command, std::string_view script) {
    const std::string* text = SettingsJson::asString(command);
    return text && text->find(script) != std::string::npos;
}

// A status-line value that is an object whose command runs Plovik's status-line script.
inline bool isOurStatusLine(const JSONValue* statusLine) {
    const SettingsJson::Object* object = SettingsJson::asObject(statusLine);
    return object && mentions(SettingsJson::find(*object, "command"), NudgeFiles::statusLineScript);
}

// A hook that is an object whose command runs Plovik's guard script.
inline bool isOurGuardHook(const JSONValue& hook) {
    const SettingsJson::Object* object = SettingsJson::asObject(&hook);
    return object && mentions(SettingsJson::find(*object, "command"), NudgeFiles::guardScript);
}

// Runs an operation of the installer, its file errors turned into ones whose text names the file.
template <typename Operation>
auto namingFiles(Operation&& operation) {
    try {
        return operation();
    } catch (const NudgeInstaller::FileFailure&) {
        throw;
    } catch (const FileError& error) {
        throw NudgeInstaller::FileFailure(error);
    }
}

}  // namespace plovik::InstallerDetail

#include "core/nudges/ProjectOverride.h"

#include "core/common/AtomicFile.h"
#include "core/common/RegularFile.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/nudges/SettingsJson.h"

#include <algorithm>
#include <system_error>

namespace plovik {

namespace {

// The names in the folder that do not start with ".", in code-point order (byte order of UTF-8); none when
// the folder cannot be listed.
std::vector<std::string> visibleEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = entries->path().filename().string();
        if (!name.starts_with(".")) names.push_back(std::move(name));
    }
    if (error) return {};
    std::sort(names.begin(), names.end());
    return names;
}

std::string lastComponent(const std::filesystem::path& folder) {
    std::filesystem::path normal = folder.lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();  // "projects/" names "projects"
    return normal.filename().string();
}

}  // namespace

std::vector<ProjectOverride> ProjectOverride::scan(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> folders{root};
    for (const std::string& name : visibleEntries(root)) folders.push_back(root / name);

    std::vector<ProjectOverride> found;
    for (const std::filesystem::path& folder : folders) {
        for (const char* fileName : {"settings.json", "settings.local.json"}) {
            const std::filesystem::path file = folder / ".claude" / fileName;
            std::optional<SettingsJson::Object> object;
            try {
                object = SettingsJson::decodeObject(readWholeFile(file));
            } catch (const FileError&) {
                continue;
            }
            const SettingsJson::Object* statusLine = object ? SettingsJson::asObject(SettingsJson::find(*object, "statusLine")) : nullptr;
            if (!statusLine) continue;
            const std::string* command = SettingsJson::asString(SettingsJson::find(*statusLine, "command"));
            found.push_back({lastComponent(folder), file, command ? *command : "(not a command)"});
        }
    }
    return found;
}

void ProjectOverride::removeStatusLine() const {
    RegularFile file = RegularFile::open(settingsFile);
    const mode_t permissions = file.permissions();
    const std::string bytes = file.readAll();
    std::optional<SettingsJson::Object> object = SettingsJson::decodeObject(bytes);
    if (!object) throw NudgeInstaller::InstallError::settingsNotJSON(settingsFile.string());

    std::filesystem::path backup = settingsFile;
    backup += ".bak-plovik";
    AtomicFile::write(backup, bytes, permissions & 0666);

    SettingsJson::remove(*object, "statusLine");
    NudgeInstaller::writeSettings(*object, settingsFile, [&] { NudgeInstaller::checkUnchanged(settingsFile, bytes); });
}

}  // namespace plovik

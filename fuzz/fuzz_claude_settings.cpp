// Claude Code's settings.json as the nudge installer reads it (NudgeInstaller::readSettings: white space or
// one JSON object), and a project's settings file as the override scan reads it (a JSON object). The object
// written as the installer writes it reads back as itself, its members in the user's order, and writing it
// again gives the same text. The settings that an install and an uninstall compute from it (the plans' "after") write
// and read back the same way, leave the user's other keys alone, and hold exactly one of Plovik's guard hooks
// and its status line after an install, none of either after an uninstall; installing twice changes nothing.
// Removing a project's status line leaves a file without one.
//
// The transformations are pure but for the uninstall's look at two state files: those are written once per
// process into a temporary folder, and nothing is written while fuzzing.
#include "core/common/JSONValue.h"
#include "core/common/Text.h"
#include "core/nudges/InstallerDetail.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/nudges/SettingsJson.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

using namespace plovik;
using SettingsJson::Object;

namespace {

// A .claude folder whose state holds a saved status line of the user's and a snapshot of an empty settings
// file, so that an uninstall gives the status line back and restores the snapshot's bytes when nothing else is left.
struct FuzzHome {
    std::filesystem::path root;
    NudgeInstaller installer;

    FuzzHome() : root(makeRoot()), installer(root / ".claude", NudgeFiles{}) {
        std::filesystem::create_directories(InstallerDetail::stateDir(installer));
        std::ofstream(InstallerDetail::previousStatusLineFile(installer))
            << R"({"command":"~/bin/mine.sh","type":"command"})";
        std::ofstream(InstallerDetail::snapshotFile(installer)) << "{ }\n";
    }
    ~FuzzHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static std::filesystem::path makeRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "plovik-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }
};

const NudgeInstaller& installer() {
    static const FuzzHome home;
    return home.installer;
}

// The settings as read from the bytes, as readSettings does; nothing where it throws settingsNotJSON.
std::optional<Object> readSettings(std::string_view bytes) {
    if (SettingsJson::isJsonWhitespace(bytes)) return Object{};
    return SettingsJson::decodeObject(bytes);
}

// Written as writeSettings writes the file and read again: the same object, its members in their order (the
// file is the user's), and the same text when written once more.
void checkWritten(const Object& settings) {
    const std::string text = NudgeInstaller::settingsText(settings);
    const std::optional<Object> back = readSettings(text + "\n");
    PLOVIK_FUZZ_CHECK(back.has_value());
    PLOVIK_FUZZ_CHECK(*back == settings);
    PLOVIK_FUZZ_CHECK(NudgeInstaller::settingsText(*back) == text);
}

// Every member of `before` but those under the given keys is in `after` as it was.
void checkOthersKept(const Object& before, const Object& after, std::initializer_list<std::string_view> changed) {
    for (const auto& [key, value] : before) {
        if (std::find(changed.begin(), changed.end(), key) != changed.end()) continue;
        const JSONValue* kept = SettingsJson::find(after, key);
        PLOVIK_FUZZ_CHECK(kept && *kept == *SettingsJson::find(before, key));
    }
}

bool hasOurStatusLine(const Object& settings) {
    return InstallerDetail::isOurStatusLine(SettingsJson::find(settings, "statusLine"));
}

void checkInstallAndUninstall(const Object& settings) {
    for (const bool keepHistory : {false, true}) {
        const Object installed = installer().installSettings(settings, keepHistory);
        checkWritten(installed);
        PLOVIK_FUZZ_CHECK(hasOurStatusLine(installed));
        PLOVIK_FUZZ_CHECK(NudgeInstaller::ourGuardHooks(installed).size() == 1);
        PLOVIK_FUZZ_CHECK(installer().installSettings(installed, keepHistory) == installed);
        checkOthersKept(settings, installed, {"statusLine", "hooks", "cleanupPeriodDays"});
        if (keepHistory) {
            const JSONValue* days = SettingsJson::find(installed, "cleanupPeriodDays");
            PLOVIK_FUZZ_CHECK(days && SettingsJson::wholeNumber(*days) >= NudgeInstaller::historyDays);
        }

        const NudgeInstaller::Uninstalled uninstalled = installer().uninstallSettings(installed);
        checkWritten(uninstalled.settings);
        PLOVIK_FUZZ_CHECK(!hasOurStatusLine(uninstalled.settings));
        PLOVIK_FUZZ_CHECK(SettingsJson::find(uninstalled.settings, "statusLine"));  // the saved one is back
        PLOVIK_FUZZ_CHECK(NudgeInstaller::ourGuardHooks(uninstalled.settings).empty());
        checkOthersKept(installed, uninstalled.settings, {"statusLine", "hooks"});
    }

    // Uninstalling what was never installed, or was installed by hand, takes away only Plovik's entries.
    const NudgeInstaller::Uninstalled uninstalled = installer().uninstallSettings(settings);
    checkWritten(uninstalled.settings);
    PLOVIK_FUZZ_CHECK(!hasOurStatusLine(uninstalled.settings));
    PLOVIK_FUZZ_CHECK(NudgeInstaller::ourGuardHooks(uninstalled.settings).empty());
    checkOthersKept(settings, uninstalled.settings, {"statusLine", "hooks"});
    if (uninstalled.restoreBytes)
        PLOVIK_FUZZ_CHECK(uninstalled.settings.empty() && *uninstalled.restoreBytes == "{ }\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The plans show the file as it is, whatever its bytes.
    PLOVIK_FUZZ_CHECK(Text::isValidUtf8(Text::withReplacementCharacters(input)));

    const std::optional<Object> settings = readSettings(input);
    if (!settings) return 0;
    checkWritten(*settings);
    checkInstallAndUninstall(*settings);

    // A project's settings file without its status line, as ProjectOverride::removeStatusLine writes it.
    Object withoutStatusLine = *settings;
    SettingsJson::remove(withoutStatusLine, "statusLine");
    checkWritten(withoutStatusLine);
    const std::optional<Object> rewritten = SettingsJson::decodeObject(NudgeInstaller::settingsText(withoutStatusLine));
    PLOVIK_FUZZ_CHECK(rewritten && !SettingsJson::find(*rewritten, "statusLine"));
    return 0;
}

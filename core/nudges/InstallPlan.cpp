// The settings changes of an install and an uninstall, and their previews.

#include "core/common/RegularFile.h"
#include "core/common/Text.h"
#include "core/nudges/InstallerDetail.h"
#include "core/nudges/NudgeInstaller.h"

namespace plovik {

namespace {

using SettingsJson::Array;
using SettingsJson::Object;

// {"command": "/bin/bash <the script's quoted path>", "type": "command"}
JSONValue commandEntry(const std::filesystem::path& script) {
    return JSONValue::object({{"command", JSONValue::string("/bin/bash " + NudgeInstaller::shellQuoted(script.string()))},
                              {"type", JSONValue::string("command")}});
}

std::optional<int64_t> historyDaysOf(const Object& settings) {
    const JSONValue* days = SettingsJson::find(settings, "cleanupPeriodDays");
    return days ? SettingsJson::wholeNumber(*days) : std::nullopt;
}

std::string shownSettings(const std::optional<std::string>& bytes, std::string_view none) {
    return bytes ? Text::withReplacementCharacters(*bytes) : std::string(none);
}

}  // namespace

Object NudgeInstaller::installSettings(Object settings, bool keepHistory) const {
    // The user's members keep their places; members new to the file follow them, in the order of their keys.
    if (keepHistory) {
        // A period already longer than a year stays exactly as written (365.5 stays 365.5).
        const std::optional<int64_t> days = historyDaysOf(settings);
        if (!days || *days <= historyDays - 1) SettingsJson::set(settings, "cleanupPeriodDays", JSONValue::integer(historyDays));
    }

    const Object* oldHooks = SettingsJson::asObject(SettingsJson::find(settings, "hooks"));
    Object hooks = oldHooks ? *oldHooks : Object{};
    const Array* oldGroups = SettingsJson::asArray(SettingsJson::find(hooks, "UserPromptSubmit"));
    // Our guard is taken out wherever it is, even from a group of the user's, and put back once at the end.
    Array groups = removingGuard(oldGroups ? *oldGroups : Array{});
    groups.push_back(JSONValue::object({{"hooks", JSONValue::array({commandEntry(plovikDir() / NudgeFiles::guardScript)})}}));
    SettingsJson::set(hooks, "UserPromptSubmit", JSONValue::array(std::move(groups)));
    SettingsJson::set(settings, "hooks", JSONValue::object(std::move(hooks)));

    SettingsJson::set(settings, "statusLine", commandEntry(plovikDir() / NudgeFiles::statusLineScript));
    return settings;
}

NudgeInstaller::Uninstalled NudgeInstaller::uninstallSettings(Object settings) const {
    Uninstalled result;
    if (InstallerDetail::isOurStatusLine(SettingsJson::find(settings, "statusLine"))) {
        const std::optional<std::string> saved = readWholeFileIfPresent(InstallerDetail::previousStatusLineFile(*this));
        std::optional<Object> previous = saved ? SettingsJson::decodeObject(*saved) : std::nullopt;
        if (previous) SettingsJson::set(settings, "statusLine", JSONValue::object(std::move(*previous)));
        else SettingsJson::remove(settings, "statusLine");
    }

    if (const Object* oldHooks = SettingsJson::asObject(SettingsJson::find(settings, "hooks"))) {
        Object hooks = *oldHooks;
        const Array* oldGroups = SettingsJson::asArray(SettingsJson::find(hooks, "UserPromptSubmit"));
        Array groups = removingGuard(oldGroups ? *oldGroups : Array{});
        if (groups.empty()) SettingsJson::remove(hooks, "UserPromptSubmit");
        else SettingsJson::set(hooks, "UserPromptSubmit", JSONValue::array(std::move(groups)));
        if (hooks.empty()) SettingsJson::remove(settings, "hooks");
        else SettingsJson::set(settings, "hooks", JSONValue::object(std::move(hooks)));
    }

    // When nothing is left but what the user had before the first install, their own file comes back. So it does
    // when the history period that the install raised, and that stays on purpose, is all that differs: the user's
    // file with that one value put in, every other byte of it as it was.
    if (const std::optional<std::string> snapshot = readWholeFileIfPresent(InstallerDetail::snapshotFile(*this))) {
        const std::optional<Object> before = SettingsJson::decodeObject(*snapshot);
        const JSONValue after = JSONValue::object(settings);
        if (before && SettingsJson::sameValue(JSONValue::object(*before), after)) {
            result.restoreBytes = snapshot;
        } else if (const JSONValue* days = SettingsJson::find(settings, "cleanupPeriodDays"); before && days) {
            Object withDays = *before;
            SettingsJson::set(withDays, "cleanupPeriodDays", *days);
            std::optional<std::string> edited;
            if (SettingsJson::sameValue(JSONValue::object(std::move(withDays)), after))
                edited = SettingsJson::withMemberInPlace(*snapshot, "cleanupPeriodDays", *days);
            const std::optional<Object> reread = edited ? SettingsJson::decodeObject(*edited) : std::nullopt;
            if (reread && SettingsJson::sameValue(JSONValue::object(*reread), after)) result.restoreBytes = std::move(edited);
        }
    }
    result.settings = std::move(settings);
    return result;
}

NudgeInstaller::Plan NudgeInstaller::installPlan(bool keepHistory) const {
    return InstallerDetail::namingFiles([&] {
        const Settings current = readSettings();
        const Object after = installSettings(current.object, keepHistory);

        Plan plan;
        plan.notes.push_back("Copy the status line and comeback guard scripts to " + plovikDir().string() + ".");
        if (!pathExists(configFile())) plan.notes.emplace_back("Create nudge.json with the default thresholds.");
        if (const Object* statusLine = SettingsJson::asObject(SettingsJson::find(current.object, "statusLine")))
            if (const std::string* command = SettingsJson::asString(SettingsJson::find(*statusLine, "command")))
                if (command->find(NudgeFiles::statusLineScript) == std::string::npos)
                    plan.notes.push_back("Replace your current status line (" + *command +
                                         "). It is saved and comes back if you uninstall.");
        if (keepHistory) {
            const std::optional<int64_t> days = historyDaysOf(current.object);
            if (!days || days != historyDaysOf(after))
                plan.notes.push_back("Keep chat history for " + std::to_string(historyDays) +
                                     " days instead of Claude Code's default 30, so Plovik can show trends.");
        }
        switch (commandState()) {
            case CommandState::absent:
            case CommandState::ours:
                plan.notes.push_back("Add the /plovik command (" + commandFile().string() +
                                     "): Claude reads Plovik's summary and comments on it, only when you type /plovik.");
                break;
            case CommandState::foreign:
                plan.notes.push_back("Leave " + commandFile().string() + " alone: it isn't Plovik's, so the /plovik command stays yours.");
                break;
            case CommandState::current: break;
        }
        // The install backs up only the bytes it read: without a settings.json there is nothing to save.
        if (current.bytes)
            plan.notes.push_back("Save a backup of settings.json in " + InstallerDetail::backupDir(*this).string() +
                                 " first.");

        plan.before = shownSettings(current.bytes, "(no settings.json yet)");
        plan.after = settingsText(after);
        return plan;
    });
}

NudgeInstaller::Plan NudgeInstaller::uninstallPlan() const {
    return InstallerDetail::namingFiles([&] {
        const Settings current = readSettings();
        const Uninstalled after = uninstallSettings(current.object);

        Plan plan;
        plan.notes.emplace_back("Remove the Plovik status line and comeback guard from settings.json.");
        plan.notes.push_back("Delete the scripts. Your thresholds and recorded data in " + plovikDir().string() + " are kept.");
        // Promised only where the uninstall keeps it: our status line is replaced by the saved one.
        if (InstallerDetail::isOurStatusLine(SettingsJson::find(current.object, "statusLine")) &&
            SettingsJson::find(after.settings, "statusLine"))
            plan.notes.emplace_back("Bring back your previous status line.");
        const CommandState command = commandState();
        if (command == CommandState::ours || command == CommandState::current)
            plan.notes.push_back("Remove the /plovik command (" + commandFile().string() + ").");

        plan.before = shownSettings(current.bytes, "(no settings.json)");
        plan.after = after.restoreBytes ? Text::withReplacementCharacters(*after.restoreBytes) : settingsText(after.settings);
        return plan;
    });
}

}  // namespace plovik

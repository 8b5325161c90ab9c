#include "core/nudges/NudgeInstaller.h"

#include "core/common/AtomicFile.h"
#include "core/common/JsonFileWriter.h"
#include "core/common/RegularFile.h"
#include "core/common/Text.h"
#include "core/nudges/InstallerDetail.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace plovik {

namespace {

using SettingsJson::Array;
using SettingsJson::Object;

NudgeInstaller::FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size, static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// The identity of the file at the path, its links followed; nothing when there is none.
std::optional<NudgeInstaller::FileIdentity> identityAt(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        throw FileError(file.string(), std::generic_category().message(errno));
    }
    return identityOf(info);
}

int64_t wallNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The places of the "\uD800"–"\uDFFF" escapes in the strings of the text that are not half of a high–low pair.
// Strings are followed from their quotes, so an escaped backslash before a "u" is not taken for an escape.
std::vector<size_t> loneSurrogates(std::string_view text) {
    const auto unitAt = [&](size_t at) -> std::optional<unsigned> {
        if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
        unsigned value = 0;
        for (size_t i = at + 2; i < at + 6; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + static_cast<unsigned>(digit);
        }
        return value;
    };
    std::vector<size_t> found;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!inString) {
            inString = text[i] == '"';
        } else if (text[i] == '"') {
            inString = false;
        } else if (text[i] == '\\') {
            const std::optional<unsigned> unit = unitAt(i);
            if (!unit) {
                ++i;  // a two-character escape
                continue;
            }
            const std::optional<unsigned> next = unitAt(i + 6);
            if (*unit >= 0xD800 && *unit <= 0xDBFF && next && *next >= 0xDC00 && *next <= 0xDFFF) i += 6;
            else if (*unit >= 0xD800 && *unit <= 0xDFFF) found.push_back(i);
            i += 5;
        }
    }
    return found;
}

// The error for a text that is no JSON object: a lone surrogate by its place when the text is JSON but for
// those, otherwise not JSON at all.
NudgeInstaller::InstallError notJSON(const std::filesystem::path& file, std::string_view text) {
    const std::vector<size_t> lone = loneSurrogates(text);
    if (!lone.empty()) {
        std::string mended(text);
        for (size_t at : lone) mended.replace(at, 6, "\\ufffd");
        if (SettingsJson::decodeObject(mended)) {
            const size_t at = lone.front();
            const size_t lineStart = text.rfind('\n', at);
            const auto line = 1 + std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n');
            const auto column = static_cast<int64_t>(lineStart == std::string_view::npos ? at + 1 : at - lineStart);
            return NudgeInstaller::InstallError::settingsLoneSurrogate(file.string(), text.substr(at, 6), line, column);
        }
    }
    return NudgeInstaller::InstallError::settingsNotJSON(file.string());
}

}  // namespace

NudgeInstaller::InstallError NudgeInstaller::InstallError::settingsNotJSON(std::string path) {
    std::string text = path + " is not valid JSON, so Plovik left it untouched.";
    return InstallError(Kind::settingsNotJSON, std::move(path), text);
}

NudgeInstaller::InstallError NudgeInstaller::InstallError::settingsChanged(std::string path) {
    std::string text = path + " changed while Plovik was working on it, so Plovik left it as it is now. Try again.";
    return InstallError(Kind::settingsChanged, std::move(path), text);
}

NudgeInstaller::InstallError NudgeInstaller::InstallError::settingsReadOnly(std::string path) {
    std::string text = path + " is read-only, so Plovik left it untouched. Make it writable to go on.";
    return InstallError(Kind::settingsReadOnly, std::move(path), text);
}

NudgeInstaller::InstallError NudgeInstaller::InstallError::settingsBrokenLink(std::string path, const std::string& target) {
    std::string text = path + " is a link to " + target + ", which does not exist, so Plovik left it untouched.";
    return InstallError(Kind::settingsBrokenLink, std::move(path), text);
}

NudgeInstaller::InstallError NudgeInstaller::InstallError::settingsNotOwned(std::string path) {
    std::string text = path + " belongs to another user, so Plovik left it untouched.";
    return InstallError(Kind::settingsNotOwned, std::move(path), text);
}

NudgeInstaller::InstallError NudgeInstaller::InstallError::settingsLoneSurrogate(std::string path, std::string_view escape,
                                                                                 int64_t line, int64_t column) {
    std::string text = fmt::format(
        "{} holds \"{}\" at line {}, column {}: half of a character pair, which Plovik cannot write back as it is, so "
        "Plovik left the file untouched.",
        path, escape, line, column);
    return InstallError(Kind::settingsLoneSurrogate, std::move(path), text);
}

NudgeInstaller::NudgeInstaller(std::filesystem::path claudeFolder, NudgeFiles nudgeFiles, std::function<Instant()> clock)
    : claudeDir(std::move(claudeFolder)), files(std::move(nudgeFiles)), now(std::move(clock)) {}

std::filesystem::path NudgeInstaller::plovikDir() const { return claudeDir / "plovik"; }
std::filesystem::path NudgeInstaller::settingsFile() const { return claudeDir / "settings.json"; }
std::filesystem::path NudgeInstaller::configFile() const { return plovikDir() / NudgeFiles::configFileName; }
std::filesystem::path NudgeInstaller::commandFile() const { return claudeDir / "commands" / NudgeFiles::commandFileName; }
std::filesystem::path NudgeInstaller::summaryFile() const { return plovikDir() / "summary.json"; }
std::filesystem::path NudgeInstaller::pricesFile() const { return plovikDir() / "prices.json"; }

void NudgeInstaller::step(std::string_view name) const {
    if (beforeFileStep) beforeFileStep(name);
}

NudgeInstaller::Settings NudgeInstaller::readSettings() const {
    Settings settings;
    std::optional<RegularFile> file = RegularFile::openIfPresent(settingsFile());
    if (!file) return settings;
    settings.permissions = file->permissions();
    struct stat info {};
    if (::fstat(file->fd(), &info) == 0) {
        settings.identity = identityOf(info);
        settings.owner = info.st_uid;
    }
    settings.bytes = file->readAll();
    if (SettingsJson::isJsonWhitespace(*settings.bytes)) return settings;
    std::optional<Object> object = SettingsJson::decodeObject(*settings.bytes);
    // Claude Code's own reader takes a lone half of a character pair; ours cannot write it back, so such a file
    // is refused as it is, with the place named rather than called no JSON at all.
    if (!object) throw notJSON(settingsFile(), *settings.bytes);
    settings.object = std::move(*object);
    return settings;
}

NudgeInstaller::Settings NudgeInstaller::readSettingsToChange() const {
    Settings settings = readSettings();
    const std::string path = settingsFile().string();
    // Without a file there may still be a link, to a file that is gone: writing through it would fail at the very
    // end, after the scripts and the command file were in place.
    struct stat link {};
    if (!settings.bytes && ::lstat(settingsFile().c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        throw InstallError::settingsBrokenLink(path, AtomicFile::resolvedTarget(settingsFile()).string());
    // The new file takes the old one's place and cannot keep another user as its owner: whether this user may
    // write the file is asked of its owner and its bits, not of the process's privileges, so the answer holds for
    // root too.
    if (settings.owner && *settings.owner != ::geteuid()) throw InstallError::settingsNotOwned(path);
    if (settings.permissions && (*settings.permissions & S_IWUSR) == 0) throw InstallError::settingsReadOnly(path);
    // The new file is written beside the one it replaces.
    const std::filesystem::path folder = AtomicFile::resolvedTarget(settingsFile()).parent_path();
    if (std::error_code error; std::filesystem::is_directory(folder, error) &&
                               ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        throw FileError(folder.string(), std::generic_category().message(errno));
    if (!settings.bytes || !settings.bytes->empty() || !settings.identity) return settings;

    // A program that rewrites the file in place empties it first: a 0-byte file changed moments ago may be
    // the gap before its bytes arrive. Taken for empty, it would be replaced by Plovik's entries alone, the
    // snapshot and the backup would hold nothing, and the user's settings would be gone. It counts as empty
    // once it has stayed unchanged for a while; any movement meanwhile is a write under way.
    const int64_t settle = settleMillis * 1'000'000;
    while (wallNanos() - settings.identity->modifiedNanos < settle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (identityAt(settingsFile()) != settings.identity) throw InstallError::settingsChanged(settingsFile().string());
    }
    return settings;
}

void NudgeInstaller::removeStaleTemporaries() const {
    // AtomicFile's temporary names: "." + the target's name + ".tmp-" + 8 letters or digits.
    const auto ours = [](const std::string& name) {
        const size_t mark = name.rfind(".tmp-");
        if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2 || name.size() != mark + 13) return false;
        const std::string target = name.substr(1, mark - 1);
        const bool plovikName = target == "settings.json" || target == NudgeFiles::configFileName || target == "prices.json" ||
                                target == "summary.json" || target == NudgeFiles::commandFileName ||
                                target == "previous-statusline.json" || target.starts_with("settings.") ||
                                std::find(NudgeFiles::scripts.begin(), NudgeFiles::scripts.end(), target) != NudgeFiles::scripts.end();
        return plovikName && std::all_of(name.begin() + static_cast<ptrdiff_t>(mark) + 5, name.end(),
                                         [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
    };
    std::vector<std::filesystem::path> folders = {claudeDir, plovikDir(), InstallerDetail::stateDir(*this),
                                                  InstallerDetail::backupDir(*this), commandFile().parent_path()};
    try {
        folders.push_back(AtomicFile::resolvedTarget(settingsFile()).parent_path());
    } catch (const FileError&) {
    }
    const int64_t staleBefore = now().micros / 1'000'000 - staleTemporarySeconds;
    for (const std::filesystem::path& folder : folders) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const std::filesystem::path& file = it->path();
            struct stat info {};
            if (!ours(file.filename().string()) || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
                info.st_mtim.tv_sec >= staleBefore)
                continue;
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    }
}

NudgeInstaller::CommandState NudgeInstaller::commandState() const {
    std::optional<std::string> bytes;
    try {
        bytes = readWholeFileIfPresent(commandFile());
    } catch (const FileError&) {
        return CommandState::foreign;
    }
    if (!bytes) return CommandState::absent;
    if (*bytes == files.commandFile) return CommandState::current;
    // The marker is ASCII, so it is found in the raw bytes exactly when it is in their decoded text.
    return bytes->find(NudgeFiles::marker) != std::string::npos ? CommandState::ours : CommandState::foreign;
}

NudgeInstaller::Status NudgeInstaller::currentStatus() const {
    Status status;
    const Settings settings = readSettings();
    const Object& object = settings.object;

    if (const Object* statusLine = SettingsJson::asObject(SettingsJson::find(object, "statusLine")))
        if (const std::string* command = SettingsJson::asString(SettingsJson::find(*statusLine, "command"))) {
            if (command->find(NudgeFiles::statusLineScript) != std::string::npos) status.statusLineInstalled = true;
            else status.otherStatusLine = *command;
        }
    status.guardInstalled = !ourGuardHooks(object).empty();
    if (const JSONValue* days = SettingsJson::find(object, "cleanupPeriodDays")) status.cleanupPeriodDays = SettingsJson::wholeNumber(*days);

    // The scripts are Plovik's own files: one that cannot be read simply is not there.
    std::vector<std::optional<std::string>> scripts;
    for (std::string_view name : NudgeFiles::scripts) {
        try {
            scripts.push_back(readWholeFile(plovikDir() / name));
        } catch (const FileError&) {
            scripts.emplace_back();
        }
    }
    status.scriptsPresent = std::all_of(scripts.begin(), scripts.end(), [](const auto& bytes) { return bytes.has_value(); });
    if (status.scriptsPresent) {
        // The prices the guard reads go with the scripts: a table changed by an update of the app calls for an
        // update. Scripts of a version before the file had their prices inside, so they differ anyway.
        std::optional<std::string> prices;
        try {
            prices = readWholeFileIfPresent(pricesFile());
        } catch (const FileError&) {
        }
        status.scriptsCurrent = !prices || *prices == pricesText(PriceTable::standard());
        for (size_t i = 0; i < scripts.size(); ++i) {
            const auto shipped = files.contents.find(NudgeFiles::scripts[i]);
            if (shipped == files.contents.end() || shipped->second != *scripts[i]) status.scriptsCurrent = false;
        }
    }
    status.command = commandState();
    return status;
}

NudgeInstaller::Status NudgeInstaller::status() const {
    return InstallerDetail::namingFiles([&] {
        removeStaleTemporaries();
        return currentStatus();
    });
}

Array NudgeInstaller::removingGuard(const Array& groups) {
    Array kept;
    for (const JSONValue& group : groups) {
        const Object* members = SettingsJson::asObject(&group);
        const Array* hooks = members ? SettingsJson::asArray(SettingsJson::find(*members, "hooks")) : nullptr;
        if (!hooks) {
            kept.push_back(group);
            continue;
        }
        Array left;
        for (const JSONValue& hook : *hooks)
            if (!InstallerDetail::isOurGuardHook(hook)) left.push_back(hook);
        if (left.empty()) continue;  // a group left empty, or empty from the start, goes
        Object changed = *members;
        SettingsJson::set(changed, "hooks", JSONValue::array(std::move(left)));
        kept.push_back(JSONValue::object(std::move(changed)));
    }
    return kept;
}

std::vector<JSONValue> NudgeInstaller::ourGuardHooks(const Object& settings) {
    std::vector<JSONValue> found;
    const Object* hooks = SettingsJson::asObject(SettingsJson::find(settings, "hooks"));
    const Array* groups = hooks ? SettingsJson::asArray(SettingsJson::find(*hooks, "UserPromptSubmit")) : nullptr;
    if (!groups) return found;
    for (const JSONValue& group : *groups) {
        const Object* members = SettingsJson::asObject(&group);
        const Array* list = members ? SettingsJson::asArray(SettingsJson::find(*members, "hooks")) : nullptr;
        if (!list) continue;
        // A group holding anything but hook objects is not one Claude Code would run: pass it over whole.
        if (!std::all_of(list->begin(), list->end(), [](const JSONValue& hook) { return hook.kind() == JSONValue::Kind::Object; }))
            continue;
        const auto ours = std::find_if(list->begin(), list->end(), InstallerDetail::isOurGuardHook);
        if (ours != list->end()) found.push_back(*ours);
    }
    return found;
}

std::string NudgeInstaller::settingsText(const Object& settings) {
    // The members stay in the order the user gave them: the file is theirs, read and edited by hand.
    return JSONValue::object(settings).render(
        JSONValue::Style{.indent = 2, .asciiOnly = false, .escapeSlash = false, .sortKeys = false, .pythonFloats = false});
}

void NudgeInstaller::writeSettings(const Object& settings, const std::filesystem::path& file,
                                   const std::function<void()>& beforeRename) {
    AtomicFile::write(file, settingsText(settings) + "\n", std::nullopt, beforeRename);
}

std::string NudgeInstaller::pricesText(const PriceTable& table) {
    JSONValue::Array entries;
    for (const PriceTable::Entry& entry : table.entries) {
        JSONValue row = JSONValue::object({{"prefix", JSONValue::string(entry.modelPrefix)},
                                           {"cacheWrite5m", JSONValue::number(entry.rate.cacheWrite5m)},
                                           {"cacheWrite1h", JSONValue::number(entry.rate.cacheWrite1h)}});
        if (entry.tierAbove && entry.aboveMultiplier) {
            row.add("tierAbove", JSONValue::integer(*entry.tierAbove));
            row.add("aboveMultiplier", JSONValue::number(*entry.aboveMultiplier));
        }
        entries.push_back(std::move(row));
    }
    return JsonFileWriter::text(JSONValue::array(std::move(entries)), {.escapeSlash = false, .finalLineFeed = true});
}

std::string NudgeInstaller::shellQuoted(std::string_view text) {
    const auto safe = [](std::string_view character) {
        if (character == "/" || character == "." || character == "_" || character == "-") return true;
        // A letter with its combining marks is one character, judged by its base. Every character the shell
        // treats specially is ASCII, and some letters (prepended concatenation marks) join with whatever
        // follows into one character, so a character holding any ASCII but letters and digits is never safe.
        const bool plainAscii = std::all_of(character.begin(), character.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                   (c >= 'a' && c <= 'z');
        });
        return plainAscii && Text::isLetterOrNumber(Text::firstScalar(character));
    };
    const std::vector<std::string_view> characters = Text::graphemes(text);
    if (std::all_of(characters.begin(), characters.end(), safe)) return std::string(text);
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    quoted += '\'';
    return quoted;
}

void NudgeInstaller::checkUnchanged(const std::filesystem::path& file, const std::optional<std::string>& bytes,
                                    const std::optional<FileIdentity>& identity) {
    if (identity && identityAt(file) != identity) throw InstallError::settingsChanged(file.string());
    if (readWholeFileIfPresent(file) != bytes) throw InstallError::settingsChanged(file.string());
}

}  // namespace plovik

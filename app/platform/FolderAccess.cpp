/*
 * Keeps the folders a user picked as JSON bookmarks of path, device and inode, and checks them
 * again with stat when they are read back. makeBookmark and resolve share the same keys and
 * kVersion. resolveBookmark reads the preference, resolves it, and rewrites it through
 * saveBookmark when it is stale. The file also builds the folder dialog's question for each
 * purpose and probes a folder for chat logs, looking only one project level deep and within fixed
 * counts.
 */
#include "app/platform/FolderAccess.h"

#include "app/platform/Preferences.h"
#include "core/common/JSONValue.h"
#include "core/common/Json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plovik::FolderAccess {
namespace {

// A bookmark written with any other "v" resolves as nothing.
constexpr int64_t kVersion = 1;

// A path whose device and inode differ from the stored pair is a different folder.
struct FolderIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The folder at an absolute path, its links followed; nothing when nothing is there or it is no folder.
std::optional<FolderIdentity> folderAt(const QString& path) {
    // Relative paths are refused so the result never depends on the working folder.
    if (!QDir::isAbsolutePath(path)) return std::nullopt;
    struct stat info {};
    // stat follows links, so a link to a folder counts as that folder, and S_ISDIR turns away
    // anything else.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FolderIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// A non-negative whole number as written; device and inode numbers may pass 2^63.
std::optional<uint64_t> unsignedOf(JsonRef value) {
    // Accepts Int and BigInt, since BigInt keeps as text the numbers beyond Int's range. "-3"
    // fails because from_chars into an unsigned type rejects the sign, and "12x" fails the end
    // check.
    if (!value.is(JsonKind::Int) && !value.is(JsonKind::BigInt)) return std::nullopt;
    const std::string text =
        value.is(JsonKind::Int) ? std::to_string(value.node()->integer) : std::string(value.node()->text);
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

QString homeItem(const QString& home, const char* relative) {
    return QDir(home).filePath(QString::fromLatin1(relative));
}

// The question of a purpose when nothing was chosen for it before.
FolderQuestion usualQuestion(FolderPurpose purpose, const QString& home) {
    switch (purpose) {
        case FolderPurpose::projects: {
            // The projects folder when Claude Code made one, else as close to it as exists.
            QString start = home;
            // A later candidate wins: with only .claude present the dialog starts there, and with
            // .claude/projects present it starts in projects.
            for (const char* candidate : {".claude", ".claude/projects"})
                if (QFileInfo::exists(homeItem(home, candidate))) start = homeItem(home, candidate);
            return {QStringLiteral("Choose the projects folder inside .claude in your home folder. "
                                   "Plovik only reads it."),
                    start};
        }
        case FolderPurpose::extraLogs:
            return {QStringLiteral("Choose an extra folder of Claude Code chat logs, such as a copy or a backup. "
                                   "Plovik only reads it."),
                    home};
        case FolderPurpose::claude:
            return {QStringLiteral("Choose your Claude Code folder (.claude in your home folder). Plovik only "
                                   "changes its own files and entries there."),
                    homeItem(home, ".claude")};
        case FolderPurpose::overrideProjects:
            break;
    }
    // overrideProjects breaks out of the switch to here.
    return {QStringLiteral("Choose the folder that holds your projects (for example VS Projects)."),
            homeItem(home, "Documents")};
}

}  // namespace

std::optional<QByteArray> makeBookmark(const QString& folder) {
    // cleanPath turns "/a/b/../c/" into "/a/c", so one folder typed two ways is stored under one
    // path.
    const QString path = QDir::cleanPath(folder);
    const std::optional<FolderIdentity> identity = folderAt(path);
    if (!identity) return std::nullopt;
    JSONValue bookmark = JSONValue::object();
    bookmark.add("v", JSONValue::integer(kVersion));
    bookmark.add("path", JSONValue::string(path.toStdString()));
    // Device and inode are given as decimal text so values past 2^63 keep every digit; unsignedOf
    // reads them back.
    bookmark.add("dev", JSONValue::numberText(std::to_string(identity->device)));
    bookmark.add("ino", JSONValue::numberText(std::to_string(identity->inode)));
    return QByteArray::fromStdString(bookmark.compact());
}

std::optional<ResolvedBookmark> resolve(const QByteArray& bookmark) {
    JsonDecoder decoder;
    const JsonRef root = decoder.decode(std::string_view(bookmark.constData(), static_cast<size_t>(bookmark.size())));
    const JsonRef version = root.get("v");
    const std::optional<std::string_view> path = root.text("path");
    const std::optional<uint64_t> device = unsignedOf(root.get("dev"));
    const std::optional<uint64_t> inode = unsignedOf(root.get("ino"));
    // Any missing or mistyped field, or another version, rejects the whole bookmark.
    if (!version.is(JsonKind::Int) || version.node()->integer != kVersion || !path || !device || !inode)
        return std::nullopt;
    const QString folder = QString::fromUtf8(path->data(), static_cast<qsizetype>(path->size()));
    const std::optional<FolderIdentity> now = folderAt(folder);
    if (!now) return std::nullopt;
    // The path is still returned when stale, because a folder stands there; only its identity
    // changed.
    return ResolvedBookmark{folder, now->device != *device || now->inode != *inode};
}

std::optional<QString> resolveBookmark(Preferences& preferences, const PreferenceKey& key) {
    const std::optional<QByteArray> bookmark = preferences.data(key);
    if (!bookmark) return std::nullopt;
    const std::optional<ResolvedBookmark> resolved = resolve(*bookmark);
    if (!resolved) return std::nullopt;
    // Renewing stores the present device and inode so the next read is not stale; if no bookmark
    // can be made, the old value stays.
    if (resolved->stale) saveBookmark(preferences, resolved->folder, key);
    return resolved->folder;
}

void saveBookmark(Preferences& preferences, const QString& folder, const PreferenceKey& key) {
    if (std::optional<QByteArray> bookmark = makeBookmark(folder))
        preferences.set(key, PreferenceValue::data(*std::move(bookmark)));
}

FolderQuestion folderQuestion(FolderPurpose purpose, const QString& home, const QString& current) {
    FolderQuestion question = usualQuestion(purpose, home);
    // A folder chosen before replaces the purpose's usual start folder, cleaned of dots and
    // trailing slashes.
    if (!current.isEmpty()) question.startFolder = QDir::cleanPath(current);
    return question;
}

bool holdsChatLogs(const QString& folder) {
    // closedir runs on every return through the unique_ptr.
    const std::unique_ptr<DIR, int (*)(DIR*)> top(::opendir(QFile::encodeName(folder).constData()), &::closedir);
    if (!top) return false;
    int entries = 0;
    int projects = 0;
    // Names first, then the sub-folders one after the other, so only one folder is open besides the top.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(top.get())) {
        // Every name counts toward kEntriesRead, hidden ones included.
        if (++entries > kEntriesRead) break;
        if (entry->d_name[0] == '.') continue;
        // Links and unknown types are kept, because only opening them tells whether they lead to a
        // folder.
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
        names.emplace_back(entry->d_name);
    }
    for (const std::string& name : names) {
        // Overrunning either limit answers no: the 201st sub-folder name returns false before it
        // is opened.
        if (entries > kEntriesRead || ++projects > kProjectsLooked) return false;
        // Opened relative to the top folder's descriptor; O_DIRECTORY fails for anything but a
        // folder, links followed.
        const int project = ::openat(dirfd(top.get()), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (project < 0) continue;  // not a folder, or not one that can be read
        const std::unique_ptr<DIR, int (*)(DIR*)> chats(::fdopendir(project), &::closedir);
        if (!chats) {
            ::close(project);
            continue;
        }
        while (const dirent* entry = ::readdir(chats.get())) {
            if (++entries > kEntriesRead) return false;
            const std::string_view chat(entry->d_name);
            if (chat.front() == '.' || !chat.ends_with(".jsonl")) continue;
            struct stat info {};
            // A reported regular file is taken at once. Otherwise fstatat with flags 0 follows
            // links, so a link to a regular .jsonl file also counts.
            if (entry->d_type == DT_REG ||
                (::fstatat(dirfd(chats.get()), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)))
                return true;
        }
    }
    return false;
}

Alert noChatLogsAlert(const QString& folder) {
    Alert alert;
    alert.title = QStringLiteral("No Claude Code chats in this folder");
    alert.text = QDir::cleanPath(folder) +
                 QStringLiteral(
                     " holds no chat logs where Claude Code keeps them: a folder for each project with a .jsonl file "
                     "for each chat, as in .claude/projects in your home folder. Plovik would read every chat log it "
                     "finds anywhere below it.\n\nKeep it only if Claude Code hasn't written any chat here yet; "
                     "Plovik picks them up as they come.");
    // The order matches kChooseAgain 0 and kKeepFolder 1. With no cancel or destructive index,
    // Return picks the first button.
    alert.buttons = {QStringLiteral("Choose again\u2026"), QStringLiteral("Keep this folder")};
    return alert;
}

}  // namespace plovik::FolderAccess

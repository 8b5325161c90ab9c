#pragma once

#include "app/platform/Dialogs.h"
#include "app/platform/PreferenceKeys.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace plovik {

class Preferences;

// How the app keeps the folders a user picked across launches, and the questions it asks to pick them.
//
// A bookmark is the UTF-8 JSON {"v":1,"path":...,"dev":...,"ino":...} of a folder: its absolute path and the
// device and inode it had when kept. Resolving finds the folder at the path again and notices when a different
// folder now stands there (the original was removed or replaced), so the bookmark can be renewed. A moved folder
// cannot be followed: its bookmark reads as missing. Nothing needs "access" to start on Linux, so nothing is done
// for it.
namespace FolderAccess {

// The bookmark of an existing folder given by an absolute path (links followed); nothing otherwise.
std::optional<QByteArray> makeBookmark(const QString& folder);

struct ResolvedBookmark {
    QString folder;
    bool stale = false;  // the folder at the path is not the one bookmarked
};
// Nothing for bytes that are no bookmark and for a path that no longer leads to a folder.
std::optional<ResolvedBookmark> resolve(const QByteArray& bookmark);

// The folder kept under the key, its bookmark renewed when stale; nothing when none is kept, the value is no
// bookmark or the folder is gone (the stored value then stays as it is).
std::optional<QString> resolveBookmark(Preferences& preferences, const PreferenceKey& key);
// Keeps a bookmark of the folder under the key; when none can be made, the value kept before stays.
void saveBookmark(Preferences& preferences, const QString& folder, const PreferenceKey& key);

// The folders the app asks for, each with its message and the folder the dialog opens at.
enum class FolderPurpose {
    projects,          // the main folder of chat logs: .claude/projects
    extraLogs,         // a further folder of chat logs, such as a copy or a backup
    claude,            // the .claude folder, where the nudges go
    overrideProjects,  // the folder of the user's projects, for their status-line overrides
};
// `home` is the user's home folder (AppFolders::home). The dialog opens at `current`, the folder chosen for that
// purpose before, when there is one; else where the purpose's folder usually is, inside the home.
FolderQuestion folderQuestion(FolderPurpose purpose, const QString& home, const QString& current = {});

// Whether a folder holds Claude Code chat logs where Claude Code puts them: <folder>/<project>/<chat>.jsonl, a
// regular file in a sub-folder (names beginning with "." are skipped, links followed). Only that one level of project
// folders is looked into, and only so far: at most kProjectsLooked sub-folders and kEntriesRead names in all, so a
// huge folder (a whole home) is answered in bounded time. Still, it reads the disk: call it off the GUI thread.
bool holdsChatLogs(const QString& folder);
inline constexpr int kProjectsLooked = 200;
inline constexpr int kEntriesRead = 20000;

// The alert for a main folder that holds no chat logs where Claude Code puts them: choose again (the default
// button) or keep it; closed otherwise, it keeps nothing.
Alert noChatLogsAlert(const QString& folder);
inline constexpr int kChooseAgain = 0;
inline constexpr int kKeepFolder = 1;

}  // namespace FolderAccess
}  // namespace plovik

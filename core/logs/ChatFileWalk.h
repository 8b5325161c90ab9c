#pragma once

#include <sys/types.h>

#include <string_view>
#include <vector>

struct stat;

namespace plovik {

// A folder by device and inode.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderId&) const = default;
};

// Walks a folder tree by the chat-file listing rules: names beginning with "." are skipped (names are bytes: one
// that is not UTF-8 is listed like any other), symbolic links are followed, a folder already on the current path
// is not entered again (so a cycle
// of links ends), and each entry named "*.jsonl" that is not a folder is handed over with its status, taken as
// it is listed. A folder is read whole before any of its sub-folders is entered; what it holds is handed over
// only once it has been read to the end, so a folder that fails half-way contributes nothing.
//
// The walk keeps its own stack and one relative path that grows and shrinks, so its memory grows with the
// depth, not with its square, and the call stack does not grow at all. Every folder is opened by its name
// relative to its open parent, never by a long path. At most kHeldFolders folders stay open per walk: a
// folder whose sub-folders are not all entered yet may be closed and is opened again, name by name from the
// nearest open folder above it, when its next sub-folder is due. A folder opened again must be the one it
// was (same device and inode); otherwise its remaining sub-folders are reported unreadable.
class ChatFileWalk {
public:
    static constexpr size_t kHeldFolders = 16;

    class Visitor {
    public:
        virtual ~Visitor() = default;
        // A non-folder entry named "*.jsonl". Its status is null when it was listed as a regular file but its
        // status could not be taken.
        virtual void file(std::string_view relPath, const struct stat* status) = 0;
        // A sub-folder that could not be listed, or an entry whose status could not be taken, for any reason
        // other than "no such file" or "not a folder"; `error` is the errno that stopped it.
        virtual void unreadable(std::string_view relPath, int error) = 0;
        // Whether to enter a sub-folder of the walk's first folder now; one not entered is the visitor's to walk.
        virtual bool enterTopFolder(std::string_view /*relPath*/, FolderId /*id*/) { return true; }
    };

    // Whether non-regular entries (sockets, pipes, devices) named "*.jsonl" are handed over too.
    enum class Kinds { regularOnly, anyFile };

    // Walks the folder `name` inside the open folder `parent` (AT_FDCWD for a path), whose relative path is
    // `prefix`; `above` are the folders above it on the path. Returns 0, or the errno that kept the folder itself
    // from being listed (then nothing was handed over).
    static int walk(int parent, const char* name, std::string_view prefix, const std::vector<FolderId>& above,
                    Kinds kinds, Visitor& visitor);

    // Errors that mean the entry is simply not there (any more) rather than unreadable.
    static bool isAbsence(int error);
};

}  // namespace plovik

#include "core/logs/ChatFileWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

namespace plovik {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

struct FolderIdHash {
    size_t operator()(const FolderId& id) const {
        return std::hash<uint64_t>()((static_cast<uint64_t>(id.inode) * 0x9E3779B97F4A7C15ULL) ^
                                     static_cast<uint64_t>(id.device));
    }
};

// Opens the folder `name` inside an open folder; null with errno set when it cannot be opened.
Dir openFolder(int parent, const char* name) {
    const int descriptor = openat(parent, name, kOpenFlags);
    if (descriptor < 0) return nullptr;
    Dir dir(fdopendir(descriptor));
    if (!dir) {
        const int error = errno;
        close(descriptor);
        errno = error;
    }
    return dir;
}

class Walk {
public:
    Walk(ChatFileWalk::Kinds kinds, ChatFileWalk::Visitor& visitor, const std::vector<FolderId>& above)
        : m_kinds(kinds), m_visitor(visitor), m_onPath(above.begin(), above.end()) {}

    int run(int parent, const char* name, std::string_view prefix) {
        m_path.assign(prefix);
        Dir dir = openFolder(parent, name);
        if (!dir) return errno;
        struct stat st {};
        if (fstat(dirfd(dir.get()), &st) != 0) return errno;
        if (const int error = enter(std::move(dir), {st.st_dev, st.st_ino}); error != 0) return error;
        while (!m_frames.empty()) step();
        return 0;
    }

private:
    // A folder on the current path. Its sub-folders still to be entered are m_pending[pendingBegin, the next
    // frame's pendingBegin); the top frame's run to the end.
    struct Frame {
        FolderId id;
        size_t pathLength;
        size_t pendingBegin;
        Dir dir;  // null while closed
    };
    struct Pending {
        std::string name;
        FolderId id;
    };
    // An entry of the folder being read, handed over once the whole folder has been read.
    struct Found {
        std::string name;
        int error = 0;  // why its status could not be taken; 0 when it could
        bool hasStatus = false;
        struct stat status {};
    };

    // Enters the next sub-folder of the top frame, or leaves the top frame when none is left.
    void step() {
        const size_t index = m_frames.size() - 1;
        Frame& frame = m_frames.back();
        if (m_pending.size() == frame.pendingBegin) {
            leave();
            return;
        }
        const Pending child = std::move(m_pending.back());
        m_pending.pop_back();
        const int folder = descriptor(index);
        int error = folder < 0 ? errno : 0;
        Dir dir;
        if (folder >= 0) {
            dir = openFolder(folder, child.name.c_str());
            if (!dir) error = errno;
        }
        // Once its last sub-folder is open a folder is not needed any more (the first one stays open: the folders
        // below are opened again from it).
        if (m_pending.size() == frame.pendingBegin && index > 0) release(index);
        m_path.resize(frame.pathLength);
        appendName(child.name);
        if (dir) error = enter(std::move(dir), child.id);
        if (error != 0 && !ChatFileWalk::isAbsence(error)) m_visitor.unreadable(m_path, error);
    }

    // Reads the folder at m_path to the end, hands over what it holds and, when it has sub-folders to enter,
    // pushes it. Returns 0 or the errno that stopped the reading.
    int enter(Dir dir, FolderId id) {
        const bool first = m_frames.empty();
        const size_t pendingBegin = m_pending.size();
        m_onPath.insert(id);
        m_found.clear();
        int error = 0;
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                error = errno;
                break;
            }
            look(dirfd(dir.get()), *entry);
        }
        if (error != 0) {
            m_pending.resize(pendingBegin);
            m_onPath.erase(m_onPath.find(id));
            return error;
        }
        const size_t length = m_path.size();
        for (const Found& found : m_found) {
            appendName(found.name);
            if (found.error == 0) {
                m_visitor.file(m_path, found.hasStatus ? &found.status : nullptr);
            } else {
                m_visitor.unreadable(m_path, found.error);
            }
            m_path.resize(length);
        }
        if (first) {
            const auto kept = std::remove_if(m_pending.begin() + static_cast<ptrdiff_t>(pendingBegin), m_pending.end(),
                                             [&](const Pending& sub) {
                                                 appendName(sub.name);
                                                 const bool enter = m_visitor.enterTopFolder(m_path, sub.id);
                                                 m_path.resize(length);
                                                 return !enter;
                                             });
            m_pending.erase(kept, m_pending.end());
        }
        if (!first && m_pending.size() == pendingBegin) {
            m_onPath.erase(m_onPath.find(id));
            return 0;
        }
        m_frames.push_back({id, length, pendingBegin, std::move(dir)});
        hold(m_frames.size() - 1);
        return 0;
    }

    // Takes one entry of the folder being read.
    void look(int folder, const dirent& entry) {
        const std::string_view name(entry.d_name);
        // A name is bytes on Linux: one that is not UTF-8 is read like any other (it is shown with replacement
        // characters), never skipped.
        if (name.empty() || name.front() == '.') return;
        const bool chatName = name.ends_with(".jsonl");
        // Plain files without the extension need no status call; links and unknown types are followed.
        if (entry.d_type == DT_REG && !chatName) return;
        const bool mayBeFolder = entry.d_type == DT_DIR || entry.d_type == DT_LNK || entry.d_type == DT_UNKNOWN;
        if (entry.d_type != DT_REG && !mayBeFolder && (m_kinds == ChatFileWalk::Kinds::regularOnly || !chatName)) {
            return;
        }
        Found found{std::string(name)};
        if (fstatat(folder, entry.d_name, &found.status, 0) != 0) {
            // Listed as a file, then gone or unreadable: a file without details; anything else is unreadable
            // unless it is simply not there.
            if (entry.d_type == DT_REG) {
                m_found.push_back(std::move(found));
            } else if (!ChatFileWalk::isAbsence(errno)) {
                found.error = errno;
                m_found.push_back(std::move(found));
            }
            return;
        }
        if (S_ISDIR(found.status.st_mode)) {
            const FolderId id{found.status.st_dev, found.status.st_ino};
            if (!m_onPath.contains(id)) m_pending.push_back({std::move(found.name), id});
            return;
        }
        if (chatName && (S_ISREG(found.status.st_mode) || m_kinds == ChatFileWalk::Kinds::anyFile)) {
            found.hasStatus = true;
            m_found.push_back(std::move(found));
        }
    }

    void leave() {
        const size_t index = m_frames.size() - 1;
        release(index);
        m_onPath.erase(m_onPath.find(m_frames[index].id));
        m_frames.pop_back();
    }

    // The open descriptor of a frame's folder. A closed folder is opened again name by name from the nearest
    // open folder above it; -1 with errno set when that fails or a folder on the way is not the one listed. On the
    // way, the folders halfway, three quarters of the way and so on are kept open when they still have sub-folders
    // to enter, so that going back up a long path opens each folder again only about log2(distance) times.
    int descriptor(size_t index) {
        if (m_frames[index].dir) return dirfd(m_frames[index].dir.get());
        const size_t from = *(std::lower_bound(m_held.begin(), m_held.end(), index) - 1);
        int current = dirfd(m_frames[from].dir.get());
        Dir passed;
        std::string name;
        size_t mark = from + (index - from + 1) / 2;
        for (size_t j = from + 1; j <= index; ++j) {
            const size_t start = m_frames[j - 1].pathLength + (m_frames[j - 1].pathLength > 0 ? 1 : 0);
            name.assign(m_path, start, m_frames[j].pathLength - start);
            Dir dir = openFolder(current, name.c_str());
            if (!dir) return -1;
            struct stat st {};
            if (fstat(dirfd(dir.get()), &st) != 0) return -1;
            if (FolderId{st.st_dev, st.st_ino} != m_frames[j].id) {
                errno = ESTALE;
                return -1;
            }
            current = dirfd(dir.get());
            const bool kept = j == index || (j == mark && hasPending(j));
            if (j == mark) mark = j + (index - j + 1) / 2;
            if (kept) {
                m_frames[j].dir = std::move(dir);
                hold(j, from + 1);
            } else {
                passed = std::move(dir);
            }
        }
        return current;
    }

    bool hasPending(size_t index) const {
        const size_t end = index + 1 < m_frames.size() ? m_frames[index + 1].pendingBegin : m_pending.size();
        return end > m_frames[index].pendingBegin;
    }

    // Counts a frame's folder as open; past the limit, closes another one, if possible not one at or below
    // `keepFrom`. The one closed is the one whose neighbours among the open folders are closest, so the open
    // folders stay spread along the path.
    void hold(size_t index, size_t keepFrom = std::numeric_limits<size_t>::max()) {
        m_held.insert(std::lower_bound(m_held.begin(), m_held.end(), index), index);
        if (m_held.size() <= ChatFileWalk::kHeldFolders) return;
        const size_t top = m_frames.size() - 1;
        size_t victim = 0;
        std::pair<bool, size_t> best{true, std::numeric_limits<size_t>::max()};  // (kept, gap): lowest wins
        for (size_t k = 1; k < m_held.size(); ++k) {
            if (m_held[k] == index || m_held[k] == top) continue;
            const size_t next = k + 1 < m_held.size() ? m_held[k + 1] : top + 1;
            const std::pair<bool, size_t> rank{m_held[k] >= keepFrom, next - m_held[k - 1]};
            if (rank < best) {
                best = rank;
                victim = k;
            }
        }
        if (victim == 0) return;
        m_frames[m_held[victim]].dir.reset();
        m_held.erase(m_held.begin() + static_cast<ptrdiff_t>(victim));
    }

    void release(size_t index) {
        if (!m_frames[index].dir) return;
        m_frames[index].dir.reset();
        m_held.erase(std::lower_bound(m_held.begin(), m_held.end(), index));
    }

    void appendName(std::string_view name) {
        if (!m_path.empty()) m_path += '/';
        m_path += name;
    }

    ChatFileWalk::Kinds m_kinds;
    ChatFileWalk::Visitor& m_visitor;
    std::unordered_multiset<FolderId, FolderIdHash> m_onPath;  // the folders above and those of m_frames
    std::string m_path;                                        // the relative path of the folder at hand
    std::vector<Frame> m_frames;
    std::vector<Pending> m_pending;
    std::vector<size_t> m_held;  // the frames whose folder is open, in order; the first frame's always is
    std::vector<Found> m_found;
};

}  // namespace

int ChatFileWalk::walk(int parent, const char* name, std::string_view prefix, const std::vector<FolderId>& above,
                       Kinds kinds, Visitor& visitor) {
    return Walk(kinds, visitor, above).run(parent, name, prefix);
}

bool ChatFileWalk::isAbsence(int error) {
    return error == ENOENT || error == ENOTDIR;
}

}  // namespace plovik

#include "core/store/ChatFileListing.h"

#include "core/common/Text.h"
#include "core/logs/ClaudeCodeReader.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace plovik {

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// Errors that mean the entry is simply not there (any more) rather than unreadable.
bool isAbsence(int error) {
    return error == ENOENT || error == ENOTDIR;
}

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

class Lister {
public:
    explicit Lister(ChatFileListing& out) : m_out(out) {}

    // Lists one folder; returns 0 or the errno that kept it from being listed. A folder that fails half-way
    // contributes nothing.
    int listFolder(const std::string& path, const std::string& prefix, FolderId id) {
        std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
        if (!dir) return errno;
        const size_t filesBefore = m_out.files.size();
        const size_t unreadableBefore = m_out.unreadable.size();
        m_onPath.push_back(id);
        int error = 0;
        for (;;) {
            errno = 0;
            const dirent* entry = readdir(dir.get());
            if (entry == nullptr) {
                error = errno;
                break;
            }
            visit(path, prefix, *entry);
        }
        m_onPath.pop_back();
        if (error != 0) {
            m_out.files.resize(filesBefore);
            m_out.unreadable.resize(unreadableBefore);
        }
        return error;
    }

private:
    void visit(const std::string& folder, const std::string& prefix, const dirent& entry) {
        const std::string_view name(entry.d_name);
        if (name.empty() || name.front() == '.' || !Text::isValidUtf8(name)) return;
        std::string relPath = prefix.empty() ? std::string(name) : prefix + "/" + std::string(name);
        std::string path = folder + "/" + std::string(name);
        // A plain file needs no status call; links and unknown types are followed.
        if (entry.d_type == DT_REG) {
            if (name.ends_with(".jsonl")) m_out.files.push_back(std::move(relPath));
            return;
        }
        if (entry.d_type != DT_DIR && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            if (!isAbsence(errno)) m_out.unreadable.push_back(std::move(relPath));
            return;
        }
        if (S_ISREG(st.st_mode)) {
            if (name.ends_with(".jsonl")) m_out.files.push_back(std::move(relPath));
            return;
        }
        if (!S_ISDIR(st.st_mode)) return;
        const FolderId id{st.st_dev, st.st_ino};
        if (std::find(m_onPath.begin(), m_onPath.end(), id) != m_onPath.end()) return;
        const int error = listFolder(path, relPath, id);
        if (error != 0 && !isAbsence(error)) m_out.unreadable.push_back(std::move(relPath));
    }

    ChatFileListing& m_out;
    std::vector<FolderId> m_onPath;
};

}  // namespace

bool ChatFileListing::isUnreadable(std::string_view relPath) const {
    for (const std::string& place : unreadable) {
        if (relPath.starts_with(place) && (relPath.size() == place.size() || relPath[place.size()] == '/')) {
            return true;
        }
    }
    return false;
}

std::optional<ChatFileListing> ChatFileListing::list(const std::filesystem::path& folder) {
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    ChatFileListing listing;
    Lister lister(listing);
    if (lister.listFolder(folder.string(), "", {st.st_dev, st.st_ino}) != 0) return std::nullopt;
    std::sort(listing.files.begin(), listing.files.end(),
              [](const std::string& a, const std::string& b) { return codePointLess(a, b); });
    return listing;
}

}  // namespace plovik

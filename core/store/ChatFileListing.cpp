#include "core/store/ChatFileListing.h"

#include "core/common/Text.h"
#include "core/logs/ClaudeCodeReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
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

bool byPath(const ChatFileListing::File& a, const ChatFileListing::File& b) {
    return codePointLess(a.relPath, b.relPath);
}

// A sub-folder of the root waiting to be listed (its relative path is its name).
struct SubFolder {
    std::string relPath;
    FolderId id;
};

// Walks the folders through open descriptors, so that each status call and each opening names one entry of
// an open folder instead of walking the whole path again. With `defer`, the root's sub-folders are handed over
// instead of being entered.
class Lister {
public:
    Lister(ChatFileListing& out, std::vector<FolderId> onPath, std::vector<SubFolder>* defer = nullptr)
        : m_out(out), m_onPath(std::move(onPath)), m_defer(defer) {}

    // Lists one folder from its open descriptor (taken over); returns 0 or the errno that kept it from being
    // listed. A folder that fails half-way contributes nothing.
    int listFolder(int descriptor, const std::string& prefix, FolderId id) {
        std::unique_ptr<DIR, DirCloser> dir(fdopendir(descriptor));
        if (!dir) {
            const int error = errno;
            close(descriptor);
            return error;
        }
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
            visit(dirfd(dir.get()), prefix, *entry);
        }
        m_onPath.pop_back();
        if (error != 0) {
            m_out.files.resize(filesBefore);
            m_out.unreadable.resize(unreadableBefore);
        }
        return error;
    }

private:
    void visit(int folder, const std::string& prefix, const dirent& entry) {
        const std::string_view name(entry.d_name);
        if (name.empty() || name.front() == '.' || !Text::isValidUtf8(name)) return;
        const bool chatName = name.ends_with(".jsonl");
        // Plain files without the extension need no status call; links and unknown types are followed.
        if (entry.d_type == DT_REG && !chatName) return;
        if (entry.d_type != DT_REG && entry.d_type != DT_DIR && entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) {
            return;
        }
        std::string relPath = prefix.empty() ? std::string(name) : prefix + "/" + std::string(name);
        struct stat st {};
        if (fstatat(folder, entry.d_name, &st, 0) != 0) {
            const int error = errno;
            if (entry.d_type == DT_REG) {
                // Listed, then gone or unreadable: a file whose details could not be read.
                m_out.files.push_back({std::move(relPath), std::nullopt});
            } else if (!isAbsence(error)) {
                m_out.unreadable.push_back(std::move(relPath));
            }
            return;
        }
        if (S_ISREG(st.st_mode)) {
            if (chatName) m_out.files.push_back({std::move(relPath), FileStat::from(st)});
            return;
        }
        if (!S_ISDIR(st.st_mode)) return;
        const FolderId id{st.st_dev, st.st_ino};
        if (std::find(m_onPath.begin(), m_onPath.end(), id) != m_onPath.end()) return;
        if (m_defer != nullptr && prefix.empty()) {
            m_defer->push_back({std::move(relPath), id});
            return;
        }
        const int descriptor = openat(folder, entry.d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int error = descriptor < 0 ? errno : listFolder(descriptor, relPath, id);
        if (error != 0 && !isAbsence(error)) m_out.unreadable.push_back(std::move(relPath));
    }

    ChatFileListing& m_out;
    std::vector<FolderId> m_onPath;
    std::vector<SubFolder>* m_defer;
};

// Lists each sub-folder into a listing of its own, on up to `parallel` threads; the first exception of a
// thread is passed on after all have finished.
std::vector<std::pair<ChatFileListing, int>> listAll(int rootDescriptor, const std::vector<SubFolder>& folders,
                                                     FolderId root, int parallel) {
    std::vector<std::pair<ChatFileListing, int>> results(folders.size());
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        try {
            for (size_t i; (i = next++) < folders.size();) {
                const int descriptor =
                    openat(rootDescriptor, folders[i].relPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (descriptor < 0) {
                    results[i].second = errno;
                    continue;
                }
                Lister lister(results[i].first, {root});
                results[i].second = lister.listFolder(descriptor, folders[i].relPath, folders[i].id);
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        const size_t threads = std::min(folders.size(), static_cast<size_t>(std::max(parallel, 1)));
        for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
        work();
    }
    if (failure) std::rethrow_exception(failure);
    return results;
}

}  // namespace

bool ChatFileListing::contains(const std::string& relPath) const {
    const auto it = std::lower_bound(files.begin(), files.end(), relPath,
                                     [](const File& file, const std::string& path) { return codePointLess(file.relPath, path); });
    return it != files.end() && it->relPath == relPath;
}

bool ChatFileListing::isUnreadable(std::string_view relPath) const {
    for (const std::string& place : unreadable) {
        if (relPath.starts_with(place) && (relPath.size() == place.size() || relPath[place.size()] == '/')) {
            return true;
        }
    }
    return false;
}

std::optional<ChatFileListing> ChatFileListing::list(const std::filesystem::path& folder, int parallel) {
    const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return std::nullopt;
    const std::unique_ptr<int, void (*)(int*)> descriptor(new int(opened), [](int* fd) {
        close(*fd);
        delete fd;
    });
    struct stat st {};
    if (fstat(opened, &st) != 0) return std::nullopt;
    const FolderId root{st.st_dev, st.st_ino};
    ChatFileListing listing;
    std::vector<SubFolder> subFolders;
    Lister top(listing, {}, &subFolders);
    const int copy = dup(opened);
    if (copy < 0 || top.listFolder(copy, "", root) != 0) return std::nullopt;
    auto results = listAll(opened, subFolders, root, parallel);
    for (size_t i = 0; i < results.size(); ++i) {
        auto& [part, error] = results[i];
        if (error != 0) {
            if (!isAbsence(error)) listing.unreadable.push_back(subFolders[i].relPath);
            continue;
        }
        std::move(part.files.begin(), part.files.end(), std::back_inserter(listing.files));
        std::move(part.unreadable.begin(), part.unreadable.end(), std::back_inserter(listing.unreadable));
    }
    std::sort(listing.files.begin(), listing.files.end(), byPath);
    std::sort(listing.unreadable.begin(), listing.unreadable.end());
    return listing;
}

}  // namespace plovik

/*
 * Lists the regular files under a folder in two passes. A walk of the top level records its files
 * and its sub-folders, without entering the sub-folders. Each sub-folder is then walked on its
 * own, spread over worker threads that take the next folder from a shared counter. Each walk fills
 * a listing of its own, so the threads share only the counter and the first error. The parts are
 * then merged in folder order and sorted, which contains() relies on.
 */
#include "core/store/ChatFileListing.h"

#include "core/logs/ChatFileWalk.h"
#include "core/logs/ClaudeCodeReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace plovik {

namespace {

// The same order as the lower_bound in contains(); files must stay sorted by it for that search to
// find anything.
bool byPath(const ChatFileListing::File& a, const ChatFileListing::File& b) {
    return codePointLess(a.relPath, b.relPath);
}

// A sub-folder of the root waiting to be listed (its relative path is its name).
struct SubFolder {
    std::string relPath;
    FolderId id;
};

// Collects what a walk hands over; with `defer`, the root's sub-folders are handed over instead of entered.
class Collector : public ChatFileWalk::Visitor {
public:
    explicit Collector(ChatFileListing& out, std::vector<SubFolder>* defer = nullptr) : m_out(out), m_defer(defer) {}

    // A null status means the file's details could not be read; the file is still listed, with no
    // stat.
    void file(std::string_view relPath, const struct stat* status) override {
        m_out.files.push_back({std::string(relPath), status ? std::optional(FileStat::from(*status)) : std::nullopt});
    }
    void unreadable(std::string_view relPath, int error) override {
        m_out.unreadable.push_back({std::string(relPath), error});
    }
    // Without a defer list every sub-folder is entered. With one, the sub-folder is recorded and
    // false keeps the walk out of it, so the top walk lists only the root's own entries.
    bool enterTopFolder(std::string_view relPath, FolderId id) override {
        if (m_defer == nullptr) return true;
        m_defer->push_back({std::string(relPath), id});
        return false;
    }

private:
    ChatFileListing& m_out;
    std::vector<SubFolder>* m_defer;
};

// Lists each sub-folder into a listing of its own, on up to `parallel` threads; the first exception of a
// thread is passed on after all have finished.
std::vector<std::pair<ChatFileListing, int>> listAll(int rootDescriptor, const std::vector<SubFolder>& folders,
                                                     FolderId root, int parallel) {
    // One slot per folder, written only by the thread that drew its index, so no lock guards the
    // slots.
    std::vector<std::pair<ChatFileListing, int>> results(folders.size());
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto work = [&] {
        try {
            // next++ hands out each index once across all threads. A thread stops when the indices
            // run out or at its first exception, while the other threads go on.
            for (size_t i; (i = next++) < folders.size();) {
                Collector collector(results[i].first);
                results[i].second = ChatFileWalk::walk(rootDescriptor, folders[i].relPath.c_str(), folders[i].relPath,
                                                       {root}, ChatFileWalk::Kinds::regularOnly, collector);
            }
        } catch (...) {
            std::lock_guard lock(failureMutex);
            if (!failure) failure = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        // The calling thread is one of the workers: parallel 4 with 2 folders gives 1 helper plus
        // the caller. A parallel of 0 or less still gives one worker. With no folders no helper
        // starts and work() returns at once.
        const size_t threads = std::min(folders.size(), static_cast<size_t>(std::max(parallel, 1)));
        for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
        work();
    }
    // Checked only after the block above, whose jthreads join on leaving it, so no thread still
    // writes results when the error is passed on.
    if (failure) std::rethrow_exception(failure);
    return results;
}

}  // namespace

bool ChatFileListing::contains(const std::string& relPath) const {
    const auto it = std::lower_bound(files.begin(), files.end(), relPath,
                                     [](const File& file, const std::string& path) { return codePointLess(file.relPath, path); });
    // lower_bound finds the first path not less than relPath; the equality test tells that path
    // from the one after it.
    return it != files.end() && it->relPath == relPath;
}

bool ChatFileListing::isUnreadable(std::string_view relPath) const {
    for (const Unreadable& entry : unreadable) {
        const std::string& place = entry.relPath;
        // A match must end where the entry ends or at a slash: under the entry "a/b", "a/b/c" is
        // unreadable but "a/bc" is not.
        if (relPath.starts_with(place) && (relPath.size() == place.size() || relPath[place.size()] == '/')) {
            return true;
        }
    }
    return false;
}

std::optional<ChatFileListing> ChatFileListing::list(const std::filesystem::path& folder, int parallel) {
    const int opened = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) return std::nullopt;
    // Closes the descriptor on every return, including an exception passed on by listAll, and only
    // after every sub-folder walk has used it.
    const std::unique_ptr<int, void (*)(int*)> descriptor(new int(opened), [](int* fd) {
        close(*fd);
        delete fd;
    });
    struct stat st {};
    if (fstat(opened, &st) != 0) return std::nullopt;
    // The root's device and inode pair, handed to every sub-folder walk.
    const FolderId root{st.st_dev, st.st_ino};
    ChatFileListing listing;
    std::vector<SubFolder> subFolders;
    Collector top(listing, &subFolders);
    // A failing top walk means the folder itself cannot be listed.
    if (ChatFileWalk::walk(opened, ".", "", {}, ChatFileWalk::Kinds::regularOnly, top) != 0) return std::nullopt;
    auto results = listAll(opened, subFolders, root, parallel);
    for (size_t i = 0; i < results.size(); ++i) {
        auto& [part, error] = results[i];
        if (error != 0) {
            // A sub-folder that has gone since the top walk is left out. Any other error keeps its
            // path as unreadable, so that the files stored under it are not taken for gone.
            if (!ChatFileWalk::isAbsence(error)) listing.unreadable.push_back({subFolders[i].relPath, error});
            continue;
        }
        std::move(part.files.begin(), part.files.end(), std::back_inserter(listing.files));
        std::move(part.unreadable.begin(), part.unreadable.end(), std::back_inserter(listing.unreadable));
    }
    // The merged parts arrive grouped by sub-folder after the top-level files, so a full sort is
    // needed. Unreadable entries sort by plain byte order, not by codePointLess.
    std::sort(listing.files.begin(), listing.files.end(), byPath);
    std::sort(listing.unreadable.begin(), listing.unreadable.end(),
              [](const Unreadable& a, const Unreadable& b) { return a.relPath < b.relPath; });
    return listing;
}

}  // namespace plovik

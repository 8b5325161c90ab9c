#include "core/common/AtomicFile.h"

#include "core/common/Errors.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace plovik::AtomicFile {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
    throw FileError(path.string(), std::generic_category().message(error));
}

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kSuffixLength = 8;
constexpr std::string_view kSuffixLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
// A write in progress touches its temporary file well within this; one older was left by a process that ended
// between creating it and renaming it (killed, or the machine went down).
constexpr time_t kStaleSeconds = 60;

// A name temporaryName() gives: ".", a non-empty name, ".tmp-" and eight of its letters.
bool isTemporaryName(std::string_view name) {
    if (name.size() < 1 + 1 + kTemporaryMark.size() + kSuffixLength || name.front() != '.') return false;
    const std::string_view suffix = name.substr(name.size() - kSuffixLength);
    return name.substr(name.size() - kSuffixLength - kTemporaryMark.size(), kTemporaryMark.size()) == kTemporaryMark &&
           suffix.find_first_not_of(kSuffixLetters) == std::string_view::npos;
}

// Removes the temporary files of this writer's naming in the folder that were last written more than a minute
// ago. Only regular files are taken (a link of that name is someone else's); nothing here fails the write.
void removeStaleTemporaries(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return;
    const time_t now = std::time(nullptr);
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        if (info.st_mtime < now - kStaleSeconds) ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

// A name beside the target that no one else uses: a dot (hidden from listings), the target's name and a
// random suffix. O_EXCL below makes a clash an error rather than a shared file.
std::filesystem::path temporaryName(const std::filesystem::path& target) {
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string suffix(kSuffixLength, 'x');
    for (char& c : suffix) c = kSuffixLetters[random() % kSuffixLetters.size()];
    // Appended rather than "." + name, which GCC 12 misreads as an overlapping copy in optimised builds.
    std::string name = ".";
    name.append(target.filename().string()).append(kTemporaryMark).append(suffix);
    return target.parent_path() / name;
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(path, errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

// Closes the descriptor and removes the temporary file unless the rename took it.
class Temporary {
public:
    Temporary(std::filesystem::path path, int fd) : m_path(std::move(path)), m_fd(fd) {}
    ~Temporary() {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_renamed) ::unlink(m_path.c_str());
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return m_fd; }
    const std::filesystem::path& path() const { return m_path; }
    // Closing can report a failed write on some file systems, so its result counts.
    int close() {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }
    void renamed() { m_renamed = true; }

private:
    std::filesystem::path m_path;
    int m_fd;
    bool m_renamed = false;
};

}  // namespace

std::filesystem::path resolvedTarget(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::error_code error;
        const std::filesystem::path link = std::filesystem::read_symlink(current, error);
        if (error) fail(current, error.value());
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    fail(path, ELOOP);
}

void write(const std::filesystem::path& path, std::string_view bytes, std::optional<mode_t> mode) {
    write(path, bytes, mode, {});
}

void write(const std::filesystem::path& path, std::string_view bytes, std::optional<mode_t> mode,
           const std::function<void()>& beforeRename) {
    const std::filesystem::path target = resolvedTarget(path);

    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing && S_ISDIR(existing.st_mode)) fail(path, EISDIR);
    removeStaleTemporaries(target.parent_path());

    int fd = -1;
    std::filesystem::path temporary;
    for (int attempt = 0; fd < 0; ++attempt) {
        temporary = temporaryName(target);
        // 0644 here lets the kernel apply the umask to a new file; a replaced file gets its own mode below.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && (errno != EEXIST || attempt == 8)) fail(path, errno);
    }
    Temporary file(temporary, fd);

    if (replacing) {
        // Owner first: changing it can clear set-id bits that the mode then restores.
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 && errno != EPERM) fail(path, errno);
        if (::fchmod(fd, mode.value_or(existing.st_mode & 07777)) != 0) fail(path, errno);
    } else if (mode) {
        if (::fchmod(fd, *mode) != 0) fail(path, errno);
    }

    writeAll(fd, bytes, path);
    if (::fsync(fd) != 0) fail(path, errno);
    if (file.close() != 0) fail(path, errno);
    if (beforeRename) beforeRename();
    if (::rename(temporary.c_str(), target.c_str()) != 0) fail(path, errno);
    file.renamed();

    // Make the rename itself durable; a folder that cannot be synced does not undo a finished write.
    const int folder = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

}  // namespace plovik::AtomicFile

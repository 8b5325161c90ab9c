/*
 * Reads a file's status by path or by name inside an open folder and reduces it to size,
 * modification time in nanoseconds and inode; a failed system call gives nothing rather than an
 * error.
 */
#include "core/store/FileStat.h"

#include "core/common/Saturating.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace plovik {

FileStat FileStat::from(const struct stat& st) {
    // Beyond the year 2262 the nanosecond count would overflow; it is clamped instead.
    const int64_t mtime = satAdd(satMul(static_cast<int64_t>(st.st_mtim.tv_sec), 1'000'000'000),
                                 static_cast<int64_t>(st.st_mtim.tv_nsec));
    return FileStat{static_cast<int64_t>(st.st_size), mtime, static_cast<int64_t>(st.st_ino)};
}

std::optional<FileStat> FileStat::of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return from(st);
}

std::optional<FileStat> FileStat::at(int folderDescriptor, const char* name) {
    struct stat st {};
    // Flags of zero make fstatat follow a final symbolic link, as stat in of() does.
    if (::fstatat(folderDescriptor, name, &st, 0) != 0) return std::nullopt;
    return from(st);
}

}  // namespace plovik

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

struct stat;

namespace plovik {

// The details of a file by which a change is recognised.
struct FileStat {
    int64_t size = 0;
    int64_t mtime = 0;  // nanoseconds since 1970; clamped to the 64-bit range
    int64_t inode = 0;

    // The status of the path (symbolic links followed), or nothing when the file system refuses it.
    static std::optional<FileStat> of(const std::filesystem::path& path);
    // The same for a name inside an open folder.
    static std::optional<FileStat> at(int folderDescriptor, const char* name);
    static FileStat from(const struct stat& status);
    bool operator==(const FileStat&) const = default;
};

}  // namespace plovik

#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace plovik::AtomicFile {

// Replaces `path` with `bytes` as a whole, so that a reader sees either the old file or the complete new one:
// a temporary file beside the target is written, flushed to disk and renamed over it.
//
// A replaced file keeps its mode (and, where the process may set it, its owner); a new file gets `mode` when
// given, else 0644 less the umask. When `path` is a symbolic link, the file it leads to is replaced and the
// link stays. The folder must exist. Temporary files of this writer's own naming (".NAME.tmp-" and eight letters or
// digits) in that folder that were last written more than a minute ago, left by a process that ended mid-write,
// are removed first.
//
// Throws FileError with the system's message; the temporary file is then gone and the old file untouched.
// Set ignoreFileSizeSignal() first if a file-size limit may stop the write.
void write(const std::filesystem::path& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);

// The same, calling `beforeRename` once the temporary file is written, synced and closed, right before it
// replaces the target: the last moment to check that the target is still what the caller read. An exception
// from it ends the write with the temporary file removed and the target untouched.
void write(const std::filesystem::path& path, std::string_view bytes, std::optional<mode_t> mode,
           const std::function<void()>& beforeRename);

// The file a path names once its symbolic links are followed (relative links from their own folder); the
// path itself when it is no link or does not exist. Throws FileError for a loop of links.
std::filesystem::path resolvedTarget(const std::filesystem::path& path);

}  // namespace plovik::AtomicFile

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// The chat files under a folder, found by the same rules as the reader's listing (names beginning with "."
// skipped, names that are not UTF-8 skipped, symbolic links followed, a folder already on the current path
// not entered again, regular files ending in ".jsonl"), together with the places that could not be read.
// A sub-folder that cannot be listed for any reason other than "no such file" or "not a folder" is
// unreadable rather than empty, so that the files stored under it are not taken for gone.
struct ChatFileListing {
    std::vector<std::string> files;       // relative paths, sorted with codePointLess
    std::vector<std::string> unreadable;  // relative paths of entries or sub-folders that could not be read

    // Whether a relative path is an unreadable entry or lies under one.
    bool isUnreadable(std::string_view relPath) const;

    // Lists the folder; nothing when the folder itself cannot be listed.
    static std::optional<ChatFileListing> list(const std::filesystem::path& folder);
};

}  // namespace plovik

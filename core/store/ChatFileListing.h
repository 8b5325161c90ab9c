#pragma once

#include "core/store/FileStat.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// The regular chat files under a folder, found by the listing rules of ChatFileWalk (the reader's listing,
// but for files that are not regular), each with its details taken as it is listed, together with the places
// that could not be read. A sub-folder that cannot be listed for any reason other than "no such file" or "not a
// folder" is unreadable rather than empty, so that the files stored under it are not taken for gone. However
// deep the tree, the listing neither recurses nor holds more than a few folders open per thread.
struct ChatFileListing {
    struct File {
        std::string relPath;
        std::optional<FileStat> stat;  // nothing when the file's details could not be read
    };

    // An entry or sub-folder that could not be read, with the errno that stopped it.
    struct Unreadable {
        std::string relPath;
        int error = 0;
        bool operator==(const Unreadable&) const = default;
    };

    std::vector<File> files;             // sorted by relative path with codePointLess
    std::vector<Unreadable> unreadable;  // sorted by relative path

    // Whether a relative path is among the files.
    bool contains(const std::string& relPath) const;
    // Whether a relative path is an unreadable entry or lies under one.
    bool isUnreadable(std::string_view relPath) const;

    // Lists the folder; nothing when the folder itself cannot be listed. The folder's sub-folders are listed
    // by up to `parallel` threads at once (the listing is mostly waiting for status calls).
    static std::optional<ChatFileListing> list(const std::filesystem::path& folder, int parallel = 1);
};

}  // namespace plovik

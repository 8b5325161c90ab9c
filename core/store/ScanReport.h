#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plovik {

// A file that could not be read: its path relative to its folder and the error text.
struct FileFailure {
    std::string path;
    std::string error;
    bool operator==(const FileFailure&) const = default;
};

// A place inside a scanned folder that could not be listed: the folder's id, the place's path relative to it and the
// system's text for what stopped it. The files under it were neither read nor taken for gone.
struct FolderFailure {
    int64_t sourceId = 0;
    std::string path;
    std::string error;
    bool operator==(const FolderFailure&) const = default;
};

// How far a scan is, cumulative over the folders compared so far.
struct ScanProgress {
    int64_t filesToRead = 0;
    int64_t filesRead = 0;
    int64_t bytesToRead = 0;
    int64_t bytesRead = 0;

    // Bytes read over bytes to read (capped at 1), else files read over files to read, else nothing.
    std::optional<double> fraction() const;
    bool operator==(const ScanProgress&) const = default;
};

// The result of a scan. For a scan that completes, filesSeen = filesUnchanged + filesParsed + failures.
struct ScanReport {
    int64_t filesSeen = 0;
    int64_t filesParsed = 0;
    int64_t filesUnchanged = 0;
    int64_t filesGone = 0;
    std::vector<FileFailure> failures;
    std::vector<FolderFailure> unreadableFolders;  // in folder order, then by path
    std::vector<int64_t> unreachableSources;
    double seconds = 0;
};

}  // namespace plovik

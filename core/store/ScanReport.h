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
    std::vector<int64_t> unreachableSources;
    double seconds = 0;
};

}  // namespace plovik

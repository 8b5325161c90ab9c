#pragma once

#include "app/screens/setup/Sources.h"
#include "core/logs/FormatHealth.h"
#include "core/store/ScanReport.h"

#include <QString>

#include <optional>
#include <vector>

// What a folder's format-health block shows, as plain values: its badge, the summary line, the label of its record
// types and the lines of the files that couldn't be read.
namespace plovik::Health {

inline constexpr int kShownFailures = 5;

// "Nothing read" before any line, even with failures; "Check" with failures, folders that couldn't be listed or
// unreadable lines; else "Healthy".
Sources::Tinted badge(const FormatHealth& health, size_t failures, size_t unreadableFolders = 0);

// "No lines read yet." below one line; otherwise the counts joined by " · ", grouped as the locale groups them,
// but the numbers of files and folders that couldn't be read in plain digits.
QString summary(const FormatHealth& health, size_t failures, size_t unreadableFolders = 0);

// "Record types (u used, o counted only)" counting kinds, not lines; nothing when there is no other kind.
std::optional<QString> recordTypesLabel(const FormatHealth& health);

// "path: error" for the first few failures, in the order given: the folders that couldn't be listed first (each
// hides every chat inside it), then the files.
std::vector<QString> failureLines(const std::vector<FileFailure>& failures,
                                  const std::vector<FileFailure>& unreadableFolders = {});

}  // namespace plovik::Health

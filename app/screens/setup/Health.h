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

// "Nothing read" before any line, even with failures; "Check" with failures or unreadable lines; else "Healthy".
Sources::Tinted badge(const FormatHealth& health, size_t failures);

// "No lines read yet." below one line; otherwise the counts joined by " · ", grouped as the locale groups them,
// but the number of files that couldn't be read in plain digits.
QString summary(const FormatHealth& health, size_t failures);

// "Record types (u used, o counted only)" counting kinds, not lines; nothing when there is no other kind.
std::optional<QString> recordTypesLabel(const FormatHealth& health);

// "path: error" for the first few failures, in the order given.
std::vector<QString> failureLines(const std::vector<FileFailure>& failures);

}  // namespace plovik::Health

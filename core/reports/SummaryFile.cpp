// The summary as summary.json for Claude, and as the request text the user pastes into a chat.

#include "core/common/AtomicFile.h"
#include "core/common/Errors.h"
#include "core/common/JsonFileWriter.h"
#include "core/common/Text.h"
#include "core/reports/CommentarySummary.h"

#include <system_error>

namespace plovik {

namespace {

// Six lines, no final line feed: 992 characters.
constexpr std::string_view kInstructions =
    "Below is Plovik's summary of my Claude Code use (numbers only, from my local logs). Please comment on it in "
    "plain language, under 250 words:\n"
    "1. What changed in the last 7 days against the 7 before (and the 30-day picture if it differs).\n"
    "2. The one habit to fix next: the top advice item, how to do it in Claude Code, and what it would have saved.\n"
    "3. Up to two more obvious suggestions, if any.\n"
    "4. If a finding you mention has a `rule`, show it as a code block I can paste into CLAUDE.md, with its noisiest "
    "`commands` and their `fix`.\n"
    "The summary's $ fields are API-equivalent and the savings are indicative only. If `plan` is set, speak in my "
    "plan's terms: convert $ with the period's `plan.perAPIUSD` (for example \"$0.42 of your $20, 2%\"); savings free "
    "up room in my plan's limits rather than saving money. Once converted, don't call the figures API-equivalent; if "
    "`plan.how` says \"average month\", add one short line that the plan share is an estimate until Plovik has "
    "weekly-limit readings.";
static_assert(kInstructions.size() == 992);

}  // namespace

std::string encodeSummary(const CommentarySummary& summary) {
    // The writer keeps non-ASCII text as it is, so the bidirectional controls of titles and commands from the logs
    // stand in the bytes as themselves; the summary's own text holds none.
    return Text::withoutBidiControls(
        JsonFileWriter::text(toJSONValue(summary), {.escapeSlash = false, .finalLineFeed = false}));
}

std::string_view summaryInstructionsText() {
    return kInstructions;
}

std::string summaryRequestText(const CommentarySummary& summary) {
    const std::string json = encodeSummary(summary);
    std::string text;
    text.reserve(kInstructions.size() + json.size() + 16);
    text.append(kInstructions).append("\n\n```json\n").append(json).append("\n```\n");
    return text;
}

std::filesystem::path writeSummaryFile(const std::filesystem::path& claudeFolder, const CommentarySummary& summary) {
    // Encoded first: a value that cannot be written fails before the folder or the file is touched.
    const std::string bytes = encodeSummary(summary);
    const std::filesystem::path folder = claudeFolder / "plovik";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileError(folder.string(), error.message());
    const std::filesystem::path file = folder / "summary.json";
    AtomicFile::write(file, bytes);
    return file;
}

SummaryRemoval removeSummaryFile(const std::filesystem::path& claudeFolder) {
    namespace fs = std::filesystem;
    const fs::path file = claudeFolder / "plovik" / "summary.json";
    std::error_code error;
    const fs::file_type type = fs::symlink_status(file, error).type();
    if (type == fs::file_type::not_found) return SummaryRemoval::absent;
    if (error || (type != fs::file_type::regular && type != fs::file_type::symlink)) return SummaryRemoval::kept;
    return fs::remove(file, error) && !error ? SummaryRemoval::removed : SummaryRemoval::kept;
}

}  // namespace plovik

#pragma once

#include "core/logs/ChatLog.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// Text order by Unicode scalar values; a proper prefix sorts first.
bool codePointLess(std::string_view a, std::string_view b);

// The files a chat edited: per relative path the highest version seen and the order of first appearance.
struct EditEntry {
    int64_t version = 0;
    int64_t order = 0;
    bool operator==(const EditEntry&) const = default;
};
using EditMap = std::map<std::string, EditEntry, std::less<>>;

class ClaudeCodeReader {
public:
    explicit ClaudeCodeReader(ParseOptions options) : m_options(options) {}
    const ParseOptions& options() const { return m_options; }

    // Appends the relative paths of the .jsonl files under folder (unsorted). Never fails.
    static void listJSONL(const std::filesystem::path& folder, const std::string& prefix,
                          std::vector<std::string>& list);
    // Every chat file under root, sorted with codePointLess.
    static std::vector<std::string> chatFiles(const std::filesystem::path& root);
    // One ChatLog per chat file in codePointLess order; throws the first file's FileError.
    std::vector<ChatLog> readAll(const std::filesystem::path& root) const;
    // Reads one file; throws FileError when it cannot be opened or read. Safe to call from many threads.
    ChatLog parseFile(const std::filesystem::path& file, std::string_view relativePath) const;
    // How many user-perceived characters of a first prompt are kept; a longer prompt is cut there.
    static constexpr size_t kFirstPromptCharacters = 200;

    // The one-line first prompt of a typed text block, at most kFirstPromptCharacters characters.
    static std::optional<std::string> firstPrompt(std::string_view text);
    // The same for a text whose tags are already removed.
    static std::optional<std::string> firstPromptOfUntagged(std::string_view untagged);
    // The text without the tags Claude Code wraps around what the user did not type (IDE selections,
    // system reminders, slash-command echoes), each with its content.
    static std::string removeTags(std::string_view text);
    // Notes an edit of path at version; absolute paths, home-relative paths and the empty path are ignored.
    static void recordEdit(std::string_view path, int64_t version, EditMap& edits);
    // The edited paths, highest version first, then in order of first appearance.
    static std::vector<std::string> editedFiles(const EditMap& edits);

private:
    ParseOptions m_options;
};

}  // namespace plovik

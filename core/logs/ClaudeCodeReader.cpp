#include "core/logs/ClaudeCodeReader.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/logs/LogLineHandler.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <unicode/utf8.h>
#include <utility>

namespace plovik {

namespace {

// The first prompt is kept as one line of at most this many characters.
constexpr size_t kFirstPromptCharacters = 200;

struct FolderId {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderId&) const = default;
};

// Lists one folder; `path` holds the folders being listed from the root down to this one, so a
// symbolic link back to one of them is not followed again.
void listFolder(const std::filesystem::path& folder, const std::string& prefix, std::vector<std::string>& list,
                std::vector<FolderId>& path) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;
        if (!Text::isValidUtf8(name)) continue;
        names.emplace_back(name);
    }
    ::closedir(dir);

    for (const std::string& name : names) {
        const std::filesystem::path full = folder / name;
        struct stat info {};
        if (::stat(full.c_str(), &info) != 0) continue;  // vanished, or a dangling link
        std::string relative = prefix.empty() ? name : prefix + "/" + name;
        if (S_ISDIR(info.st_mode)) {
            const FolderId id{info.st_dev, info.st_ino};
            if (std::find(path.begin(), path.end(), id) != path.end()) continue;
            path.push_back(id);
            listFolder(full, relative, list, path);
            path.pop_back();
        } else if (name.ends_with(".jsonl")) {
            list.push_back(std::move(relative));
        }
    }
}

const Text::Regex& tagRegex() {
    static const Text::Regex regex(
        "<(ide_[a-z_]+|system-reminder|command-[a-z-]+|local-command-[a-z]+)>.*?</\\1>", true);
    return regex;
}

}  // namespace

bool codePointLess(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code-point order; decoding keeps the order defined for invalid bytes too
    // (each invalid sequence reads as U+FFFD). A shared ASCII prefix is whole scalars in both texts.
    size_t i = 0;
    const size_t common = std::min(a.size(), b.size());
    while (i < common && a[i] == b[i] && static_cast<unsigned char>(a[i]) < 0x80) ++i;
    int64_t ia = static_cast<int64_t>(i);
    int64_t ib = static_cast<int64_t>(i);
    const int64_t na = static_cast<int64_t>(a.size());
    const int64_t nb = static_cast<int64_t>(b.size());
    while (ia < na && ib < nb) {
        UChar32 ca = 0;
        UChar32 cb = 0;
        U8_NEXT(a.data(), ia, na, ca);
        U8_NEXT(b.data(), ib, nb, cb);
        if (ca < 0) ca = 0xFFFD;
        if (cb < 0) cb = 0xFFFD;
        if (ca != cb) return ca < cb;
    }
    return ia >= na && ib < nb;
}

void ClaudeCodeReader::listJSONL(const std::filesystem::path& folder, const std::string& prefix,
                                 std::vector<std::string>& list) {
    std::vector<FolderId> path;
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) path.push_back({info.st_dev, info.st_ino});
    listFolder(folder, prefix, list, path);
}

std::vector<std::string> ClaudeCodeReader::chatFiles(const std::filesystem::path& root) {
    std::vector<std::string> files;
    listJSONL(root, "", files);
    std::sort(files.begin(), files.end(), [](const std::string& a, const std::string& b) { return codePointLess(a, b); });
    return files;
}

std::vector<ChatLog> ClaudeCodeReader::readAll(const std::filesystem::path& root) const {
    std::vector<ChatLog> chats;
    for (const std::string& relative : chatFiles(root)) chats.push_back(parseFile(root / relative, relative));
    return chats;
}

ChatLog ClaudeCodeReader::parseFile(const std::filesystem::path& file, std::string_view relativePath) const {
    thread_local JsonDecoder decoder;
    LogLineHandler handler(m_options, relativePath, decoder);
    LineReader reader(file, LineReader::kDefaultChunkSize, !m_options.holdBackUnfinishedLine);
    const int64_t consumed = reader.forEachLine([&handler](std::string_view line) { handler.handle(line); });
    return handler.finish(static_cast<uint64_t>(consumed));
}

std::string ClaudeCodeReader::removeTags(std::string_view text) { return tagRegex().removeAll(text); }

std::optional<std::string> ClaudeCodeReader::firstPrompt(std::string_view text) {
    if (text.find('<') == std::string_view::npos) return firstPromptOfUntagged(text);
    return firstPromptOfUntagged(removeTags(text));
}

std::optional<std::string> ClaudeCodeReader::firstPromptOfUntagged(std::string_view untagged) {
    const std::string line = Text::collapseWhitespace(untagged);
    if (line.empty() || line.front() == '<') return std::nullopt;
    return std::string(Text::prefixGraphemes(line, kFirstPromptCharacters));
}

void ClaudeCodeReader::recordEdit(std::string_view path, int64_t version, EditMap& edits) {
    if (path.empty() || path.front() == '/' || path.front() == '~') return;
    if (auto it = edits.find(path); it != edits.end()) {
        it->second.version = std::max(it->second.version, version);
        return;
    }
    const int64_t order = static_cast<int64_t>(edits.size());
    edits.emplace(std::string(path), EditEntry{std::max<int64_t>(version, 0), order});
}

std::vector<std::string> ClaudeCodeReader::editedFiles(const EditMap& edits) {
    std::vector<const EditMap::value_type*> entries;
    entries.reserve(edits.size());
    for (const auto& entry : edits) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) {
        if (a->second.version != b->second.version) return a->second.version > b->second.version;
        return a->second.order < b->second.order;
    });
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const auto* entry : entries) paths.push_back(entry->first);
    return paths;
}

}  // namespace plovik

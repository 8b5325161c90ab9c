#include "core/logs/ClaudeCodeReader.h"

#include "core/common/Json.h"
#include "core/common/Text.h"
#include "core/logs/ChatFileWalk.h"
#include "core/logs/LineReader.h"
#include "core/logs/LogLineHandler.h"

#include <fcntl.h>

#include <algorithm>
#include <unordered_map>
#include <unicode/utf8.h>
#include <utility>

namespace plovik {

namespace {

// Collects the relative paths of the chat files a walk hands over; places that cannot be read are left out.
class PathCollector : public ChatFileWalk::Visitor {
public:
    explicit PathCollector(std::vector<std::string>& list) : m_list(list) {}
    void file(std::string_view relPath, const struct stat* status) override {
        if (status != nullptr) m_list.emplace_back(relPath);
    }
    void unreadable(std::string_view /*relPath*/, int /*error*/) override {}

private:
    std::vector<std::string>& m_list;
};

bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// Length of the tag name at text[from...] when one of the wrapped names stands there and is followed by
// ">"; 0 otherwise. The names are ide_[a-z_]+, system-reminder, command-[a-z-]+ and local-command-[a-z]+;
// each begins differently and each run ends before ">", so at most one name fits a place.
size_t tagNameLength(std::string_view text, size_t from) {
    const std::string_view rest = text.substr(std::min(from, text.size()));
    auto runEnd = [&](size_t start, auto allowed) {
        size_t end = start;
        while (end < rest.size() && allowed(rest[end])) ++end;
        return end > start ? end : 0;
    };
    size_t length = 0;
    if (rest.starts_with("ide_")) {
        length = runEnd(4, [](char c) { return isLower(c) || c == '_'; });
    } else if (rest.starts_with("system-reminder")) {
        length = 15;
    } else if (rest.starts_with("command-")) {
        length = runEnd(8, [](char c) { return isLower(c) || c == '-'; });
    } else if (rest.starts_with("local-command-")) {
        length = runEnd(14, isLower);
    }
    return (length > 0 && length < rest.size() && rest[length] == '>') ? length : 0;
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
    // Files that are not regular are listed too: reading one fails with its own error instead of being skipped.
    PathCollector collector(list);
    ChatFileWalk::walk(AT_FDCWD, folder.c_str(), prefix, {}, ChatFileWalk::Kinds::anyFile, collector);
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
    ChatLog chat = handler.finish(static_cast<uint64_t>(consumed));
    decoder.trim();  // a file that ended with a long line leaves no large buffers to the thread
    return chat;
}

// Removes what the regular expression <(ide_[a-z_]+|system-reminder|command-[a-z-]+|local-command-[a-z]+)>.*?</\1>
// (dot matching line ends too) matches, scanning as a regular-expression engine would: at each "<" from the
// left, an opening tag reaches to the first closing tag of the same name after it; without one, the scan
// moves on by one character. A backtracking engine takes quadratic time on a text of many opening tags that
// are never closed (seconds for 100 KB); finding the closing tags first keeps this linear.
std::string ClaudeCodeReader::removeTags(std::string_view text) {
    size_t open = text.find('<');
    if (open == std::string_view::npos) return std::string(text);

    // Closing tags by name, in text order; each name's cursor only moves forward.
    struct Closings {
        std::vector<size_t> at;
        size_t next = 0;
    };
    std::unordered_map<std::string_view, Closings> closings;
    for (size_t c = text.find("</", open); c != std::string_view::npos; c = text.find("</", c + 1)) {
        if (const size_t length = tagNameLength(text, c + 2)) closings[text.substr(c + 2, length)].at.push_back(c);
    }
    std::string out;
    size_t kept = 0;  // text before this is copied or removed
    while (open != std::string_view::npos) {
        const size_t length = closings.empty() ? 0 : tagNameLength(text, open + 1);
        if (length > 0) {
            const auto found = closings.find(text.substr(open + 1, length));
            if (found != closings.end()) {
                Closings& close = found->second;
                const size_t contentStart = open + length + 2;
                while (close.next < close.at.size() && close.at[close.next] < contentStart) ++close.next;
                if (close.next < close.at.size()) {
                    out.append(text.substr(kept, open - kept));
                    kept = close.at[close.next] + length + 3;
                    open = text.find('<', kept);
                    continue;
                }
            }
        }
        open = text.find('<', open + 1);
    }
    out.append(text.substr(kept));
    return out;
}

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

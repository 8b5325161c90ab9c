#include "core/analysis/Analysis.h"

#include <algorithm>
#include <unordered_map>

namespace plovik {

namespace {

Instant startOf(const Analysis::StartPair& pair) {
    return pair.chat->replies.front().t;
}

}  // namespace

std::vector<Analysis::StartPair> Analysis::startupChats(const std::optional<std::string>& project) const {
    std::vector<StartPair> pairs;
    for (const ChatLog& chat : m_chats) {
        if (chat.isHelper || chat.replies.empty() || chat.startup.isEmpty()) continue;
        if (project && chat.project != *project) continue;
        pairs.push_back({&chat, &chat.startup});
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const StartPair& a, const StartPair& b) { return startOf(a) < startOf(b); });
    return pairs;
}

std::vector<Analysis::StartPair> Analysis::latestStarts() const {
    std::vector<StartPair> latest;
    std::unordered_map<std::string_view, size_t> slotOf;  // project -> index in latest
    for (const StartPair& pair : startupChats(std::nullopt)) {
        const auto [slot, added] = slotOf.try_emplace(pair.chat->project, latest.size());
        if (added)
            latest.push_back(pair);
        else
            latest[slot->second] = pair;
    }
    std::stable_sort(latest.begin(), latest.end(),
                     [](const StartPair& a, const StartPair& b) { return startOf(b) < startOf(a); });
    return latest;
}

std::map<std::string, std::vector<Analysis::FileSize>> Analysis::instructionFileHistory(
    const std::optional<std::string>& project) const {
    std::map<std::string, std::vector<FileSize>> history;
    for (const StartPair& pair : startupChats(project)) {
        for (const StartupLoad::Part& part : pair.startup->parts) {
            if (part.kind != StartupLoad::Kind::instructionFile && part.kind != StartupLoad::Kind::memoryIndex)
                continue;
            history[part.name].push_back({startOf(pair), part.chars});
        }
    }
    return history;
}

}  // namespace plovik

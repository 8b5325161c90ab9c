#pragma once

#include "core/analysis/PeriodSummary.h"
#include "core/common/Instant.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// One chat's numbers over a time range or over its whole life, for the chat lists; identified by `id`.
struct ChatSummary {
    std::string id;  // the chat's log file, relative to its folder
    std::string chatID;
    std::string project;
    bool isHelper = false;
    std::optional<std::string> parent;
    Instant first;  // first and last counted reply
    Instant last;
    int64_t replies = 0;
    int64_t typedMessages = 0;  // with a time in the range and at least one character
    int64_t firstContext = 0;
    std::optional<int64_t> medianContext;
    int64_t maxContext = 0;
    int64_t totalTokens = 0;  // context + output of every counted reply
    double costUnits = 0;
    std::optional<double> usd;  // nothing when no counted reply is priced
    int64_t unpricedReplies = 0;
    PeriodSummary::Amount comebacks;
    int64_t compactions = 0;
    int64_t modelSwitches = 0;
    int64_t helpers = 0;  // helper chats counted into this one (filled in by the lists and the detail)
    double helperUSD = 0;
    double backgroundUSD = 0;
    std::vector<int64_t> growth;       // at most 60 points of context size, for a small graph
    std::optional<std::string> model;  // the model with the most counted replies
    std::optional<std::string> firstPrompt;
    std::vector<std::string> editedFiles;

    std::string title() const { return title(firstPrompt, editedFiles, chatID); }
    // A prompt of four words or more; else the name of the edited files; else the prompt or the chat id. A prompt
    // longer than 70 characters is cut to 69 and ends in "…".
    static std::string title(const std::optional<std::string>& firstPrompt, const std::vector<std::string>& editedFiles,
                             std::string_view chatID);
    std::optional<std::string> editedName() const;
    std::optional<double> usdWithHelpers() const;

    bool operator==(const ChatSummary&) const = default;
};

namespace ChatName {
// The file names without extension, each once, the first `max` of them joined with ", " and " +N more" for the
// rest; nothing for an empty list.
std::optional<std::string> fromEditedFiles(const std::vector<std::string>& paths, int64_t max);
}  // namespace ChatName

namespace ProjectName {
// The short name of a project folder name such as "-Users-me-Projects-shop-api" ("shop-api").
std::string displayName(std::string_view project);
}  // namespace ProjectName

// The name with the most replies, ties to the name that sorts first; nothing for an empty map.
std::optional<std::string> mostUsedModel(const std::map<std::string, int64_t>& counts);

}  // namespace plovik

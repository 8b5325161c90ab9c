#pragma once

#include "core/analysis/ChatSummary.h"
#include "core/analysis/PeriodSummary.h"
#include "core/common/Instant.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// One reply of a chat on the chat's timeline; identified by `index`.
struct ReplyPoint {
    int64_t index = 0;  // position in the chat's replies
    Instant t;
    int64_t context = 0;
    int64_t cacheWrite = 0;  // both lifetimes
    std::optional<double> gapMinutes;
    std::optional<ResaveCause> resave;
    bool compaction = false;
    bool modelSwitch = false;  // never into or out of "<synthetic>"
    bool comeback = false;
    std::optional<std::string> model;
    std::optional<double> usd;  // nothing when the reply is unpriced
    bool operator==(const ReplyPoint&) const = default;
};

// Everything the page of one chat shows.
struct ChatDetail {
    struct Share {
        std::string key;  // composition counter name
        double share = 0;
        bool operator==(const Share&) const = default;
    };
    struct ToolShare {
        std::string tool;
        double share = 0;  // of the non-tool composition total
        bool operator==(const ToolShare&) const = default;
    };
    // The chat's images of one source that have a time; identified by the source's raw text.
    struct ImageGroup {
        ImageRef::Source source = ImageRef::Source::typed;
        int64_t count = 0;
        int64_t tokens = 0;       // sum of the known estimates
        int64_t unknownSize = 0;  // images without an estimate
        int64_t carried = 0;      // each image's tokens times the replies after it and before the next compaction
        std::string_view id() const { return toRaw(source); }
        bool operator==(const ImageGroup&) const = default;
    };

    ChatSummary summary;  // whole chat, with the helper chats below counted in
    std::vector<ReplyPoint> points;
    std::vector<Share> composition;  // largest first
    std::vector<ToolShare> toolOutput;
    std::vector<ImageGroup> images;    // typed, tool, other; only sources that occur
    std::vector<ChatSummary> helpers;  // whole-chat summaries of the chat's helper chats, dearest first
    std::map<ResaveCause, PeriodSummary::Amount> resaves;  // a cause without re-saves has no entry

    bool operator==(const ChatDetail&) const = default;
};

}  // namespace plovik

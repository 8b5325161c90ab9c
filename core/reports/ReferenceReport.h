#pragma once

#include "core/common/Errors.h"
#include "core/common/Instant.h"
#include "core/common/JSONValue.h"
#include "core/common/TimeWindow.h"
#include "core/logs/ChatLog.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace plovik {

// The reference report of one folder of chat logs: a JSON document in a fixed layout (snake_case keys, fixed
// member order, exact integer and one-decimal rules) that an independent implementation of the same rules
// reproduces byte for byte. It reads the logs itself and measures cost in plain cost units, not dollars.
class ReferenceReport {
public:
    struct Arguments {
        std::string folder;                // the folder whose chat logs are read, subfolders included
        std::string tz = "+02:00";         // fixed offset in which days are counted
        std::optional<std::string> since;  // replies and typed messages before it are left out
        std::optional<std::string> until;  // replies and typed messages at or after it are left out
        std::optional<std::string> split;  // when given, the document ends with the totals before and after it
        bool includeSynthetic = false;     // keep replies whose model is "<synthetic>"

        explicit Arguments(std::string folderPath) : folder(std::move(folderPath)) {}
    };

    // An argument that does not read; what() is the offending text ("--tz " and the text for an offset).
    class ReportError : public Error {
    public:
        enum class Case { badArgument };

        static ReportError badArgument(std::string text) { return ReportError(Case::badArgument, std::move(text)); }
        Case errorCase() const { return m_case; }
        const std::string& text() const { return m_text; }

    private:
        ReportError(Case c, std::string text) : Error(text), m_case(c), m_text(std::move(text)) {}
        Case m_case;
        std::string m_text;
    };

    // Validates tz, then since, then until, and throws ReportError for the first that does not read.
    // The split is checked by document().
    ReferenceReport(Arguments args, std::vector<ChatLog> chats);

    const Arguments& args() const { return m_args; }
    const std::vector<ChatLog>& chats() const { return m_chats; }
    FixedOffset tz() const { return m_tz; }
    // The window of the since and until arguments.
    const TimeWindow& window() const { return m_window; }

    // The 17-member totals block of the in-window replies and typed messages whose time passes `keeping`.
    JSONValue totals(const std::function<bool(Instant)>& keeping) const;

    JSONValue gapGroups() const;
    JSONValue daily() const;
    JSONValue chatRows() const;
    JSONValue startingWeightAllTime() const;
    JSONValue images() const;
    JSONValue composition() const;
    static JSONValue formatHealth(const std::vector<std::map<std::string, int64_t>>& healthMaps);

    // The whole document; throws ReportError when the split does not read.
    JSONValue document() const;

    // Reads every chat log under args.folder (`threads` files at once; 0 means one per core) and returns the
    // document. Reading comes first: an unreadable file (FileError, the first in reading order) wins over a
    // bad argument. The result is the same for any number of threads, and memory stays within a few parses
    // in flight plus what the report keeps of each chat.
    static JSONValue run(const Arguments& args, int threads = 0);

private:
    Arguments m_args;
    std::vector<ChatLog> m_chats;
    FixedOffset m_tz;
    TimeWindow m_window;
};

}  // namespace plovik

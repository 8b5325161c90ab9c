#pragma once

#include "core/common/Errors.h"
#include "core/logs/ChatLog.h"
#include "core/store/FileStat.h"
#include "core/store/ScanReport.h"
#include "core/store/Store.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace plovik {

// Ends a scan that was asked to stop.
class ScanStopped : public Error {
public:
    ScanStopped() : Error("The scan was stopped.") {}
};

// Brings the store up to date with the chat-log folders on disk: new and changed files are parsed, up to
// `parallel` at once, and saved one after the other (those that finish together share one commit); files that
// left their folder are marked gone; the whole pass is one scan run. The scanning thread owns the report, the
// progress and every store call; the workers parse and make the texts the saves store.
class Scanner {
public:
    // Parses one chat file; throws on a file that cannot be read. Called from several threads at once.
    using ParseFunction =
        std::function<ChatLog(const std::filesystem::path& file, const std::string& relPath, const ParseOptions&)>;
    // The usable path of an enabled folder, or nothing when it cannot be opened.
    using UrlFor = std::function<std::optional<std::filesystem::path>(const Store::Source&)>;
    using Progress = std::function<void(const ScanProgress&)>;
    // The time a run starts and finishes; called on the scanning thread.
    using Now = std::function<Instant()>;

    Scanner(std::shared_ptr<Store> store, ParseOptions options, int parallel);
    // With a parse function in place of the reader's (tests count the files opened this way).
    Scanner(std::shared_ptr<Store> store, ParseOptions options, int parallel, ParseFunction parse);

    // Scans every enabled folder. Throws the first store error; what was saved before it stays saved and the
    // run stays unfinished. A stop asked through `stop` ends the scan the same way, with ScanStopped: no parse
    // starts after it, and parses in flight are awaited and their outcomes dropped.
    ScanReport scan(const UrlFor& urlFor, const Progress& progress, std::stop_token stop = {}) const;

    // The run's times come from `now` instead of the system clock.
    void setNow(Now now) { m_now = std::move(now); }

    static constexpr const char* kStatFailure = "Couldn't read the file's details";

private:
    std::shared_ptr<Store> m_store;
    ParseOptions m_options;
    int m_parallel;
    ParseFunction m_parse;
    Now m_now = [] { return Instant::now(); };
};

}  // namespace plovik

#include "core/store/Scanner.h"

#include "core/common/ParallelRunner.h"
#include "core/common/Saturating.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/store/ChatFileListing.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <system_error>

namespace plovik {

namespace {

// A file queued for parsing, with the details taken when it was compared.
struct Queued {
    std::string relPath;
    FileStat stat;
};

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

// One scan in progress: everything here belongs to the scanning thread.
class ScanPass {
public:
    ScanPass(Store& store, const Scanner::ParseFunction& parse, const ParseOptions& options, int parallel,
             const Scanner::Progress& progress, std::stop_token stop)
        : m_store(store),
          m_parse(parse),
          m_options(options),
          m_parallel(std::max(1, parallel)),
          m_progress(progress),
          m_stop(std::move(stop)) {}

    void stopWhenAsked() const {
        if (m_stop.stop_requested()) throw ScanStopped();
    }

    // Compares one reachable folder with its stored state, then parses and saves its changed files.
    void scanFolder(const Store::Source& source, const std::filesystem::path& root, const ChatFileListing& listing) {
        const std::map<std::string, Store::FileState> states = m_store.fileStates(source.id);
        report.filesSeen += static_cast<int64_t>(listing.files.size());
        for (const ChatFileListing::Unreadable& place : listing.unreadable)
            report.unreadableFolders.push_back({source.id, place.relPath, std::generic_category().message(place.error)});
        std::vector<Queued> queue;
        std::vector<int64_t> back;
        for (const ChatFileListing::File& file : listing.files) {
            const std::string& relPath = file.relPath;
            const std::optional<FileStat>& stat = file.stat;
            if (!stat) {
                report.failures.push_back({relPath, Scanner::kStatFailure});
                continue;
            }
            const auto it = states.find(relPath);
            if (it != states.end() && it->second.size == stat->size && it->second.mtime == stat->mtime &&
                it->second.inode == stat->inode) {
                ++report.filesUnchanged;
                if (!it->second.present) back.push_back(it->second.id);
            } else {
                queue.push_back({relPath, *stat});
            }
        }
        if (!back.empty()) m_store.setPresent(back, true);
        markGone(states, listing);
        m_totals.filesToRead += static_cast<int64_t>(queue.size());
        for (const Queued& file : queue) m_totals.bytesToRead = satAdd(m_totals.bytesToRead, file.stat.size);
        notify();
        parseAndSave(source.id, root, queue);
    }

    ScanReport report;

private:
    void markGone(const std::map<std::string, Store::FileState>& states, const ChatFileListing& listing) {
        std::vector<int64_t> gone;
        for (const auto& [relPath, state] : states) {
            if (state.present && !listing.contains(relPath) && !listing.isUnreadable(relPath)) gone.push_back(state.id);
        }
        if (gone.empty()) return;
        m_store.setPresent(gone, false);
        report.filesGone += static_cast<int64_t>(gone.size());
    }

    // Up to `parallel` parses run at once, one per worker. Whatever has finished by the time this thread is free
    // is saved in one store call, in the order the parses finished: when parsing outpaces saving, many files
    // share one commit. New files are handed out before the saves, so the workers keep going while this thread
    // writes. A store error leaves through here: the runner drops what is queued and waits for the parses in
    // flight, whose outcomes are dropped.
    void parseAndSave(int64_t sourceId, const std::filesystem::path& root, const std::vector<Queued>& queue) {
        if (queue.empty()) return;
        if (!m_runner) m_runner.emplace(m_parallel);
        std::map<size_t, const Queued*> inFlight;
        size_t next = 0;
        using Finished = ParallelRunner<Store::PreparedChat>::Finished;
        // The chats of the last batch, once saved, are freed by the worker that takes the next file: freeing
        // them here would hold up the saves.
        std::vector<Finished> spent;
        const auto startNext = [&] {
            const Queued& file = queue[next++];
            const size_t ticket = m_runner->submit(
                [this, path = root / file.relPath, relPath = file.relPath, spent = std::move(spent)]() mutable {
                    spent.clear();
                    // Files handed out ahead of a stop are not opened; the scanning thread drops the outcome.
                    stopWhenAsked();
                    return Store::prepare(m_parse(path, relPath, m_options));
                });
            spent.clear();
            inFlight.emplace(ticket, &file);
        };
        // Four files per worker are handed out: a worker that finishes takes its next file at once instead of
        // sleeping until this thread, busy saving, hands it one, and more finished files share each commit.
        const size_t ahead = 4 * static_cast<size_t>(m_parallel);
        while (next < queue.size() && inFlight.size() < ahead) startNext();
        std::vector<Finished> finished;
        std::vector<const Queued*> files;
        std::vector<Store::FileSave> saves;
        while (auto first = m_runner->next()) {
            spent = std::move(finished);
            finished.clear();
            finished.push_back(std::move(*first));
            while (auto more = m_runner->tryNext()) finished.push_back(std::move(*more));
            // A stop drops what finished unsaved; when the pass goes, its runner drops what is queued and awaits
            // the parses still running.
            stopWhenAsked();
            files.clear();
            saves.clear();
            for (const auto& outcome : finished) {
                const auto it = inFlight.find(outcome.ticket);
                const Queued& file = *it->second;
                inFlight.erase(it);
                files.push_back(&file);
                Store::FileSave save{.relPath = file.relPath,
                                     .chat = nullptr,
                                     .error = {},
                                     .size = file.stat.size,
                                     .mtime = file.stat.mtime,
                                     .inode = file.stat.inode};
                if (const auto* chat = std::get_if<Store::PreparedChat>(&outcome.outcome)) {
                    save.chat = chat;
                } else {
                    save.error = describe(std::get<std::exception_ptr>(outcome.outcome));
                }
                saves.push_back(std::move(save));
            }
            while (next < queue.size() && inFlight.size() < ahead) startNext();
            const Store::SaveOutcome saved = m_store.saveFiles(sourceId, saves);
            for (size_t i = 0; i < saved.saved; ++i) {
                if (saves[i].chat) {
                    ++report.filesParsed;
                } else {
                    report.failures.push_back({files[i]->relPath, saves[i].error});
                }
                ++m_totals.filesRead;
                m_totals.bytesRead = satAdd(m_totals.bytesRead, files[i]->stat.size);
                notify();
            }
            if (saved.error) std::rethrow_exception(saved.error);
        }
    }

    void notify() {
        if (m_progress) m_progress(m_totals);
    }

    Store& m_store;
    const Scanner::ParseFunction& m_parse;
    const ParseOptions& m_options;
    int m_parallel;
    const Scanner::Progress& m_progress;
    std::stop_token m_stop;
    ScanProgress m_totals;
    // Last: its workers stop before the members they use go.
    std::optional<ParallelRunner<Store::PreparedChat>> m_runner;
};

}  // namespace

std::optional<double> ScanProgress::fraction() const {
    if (bytesToRead > 0) {
        return std::min(1.0, static_cast<double>(bytesRead) / static_cast<double>(bytesToRead));
    }
    if (filesToRead > 0) return static_cast<double>(filesRead) / static_cast<double>(filesToRead);
    return std::nullopt;
}

Scanner::Scanner(std::shared_ptr<Store> store, ParseOptions options, int parallel)
    : Scanner(std::move(store), options, parallel,
              [](const std::filesystem::path& file, const std::string& relPath, const ParseOptions& opts) {
                  return ClaudeCodeReader(opts).parseFile(file, relPath);
              }) {}

Scanner::Scanner(std::shared_ptr<Store> store, ParseOptions options, int parallel, ParseFunction parse)
    : m_store(std::move(store)), m_options(options), m_parallel(parallel), m_parse(std::move(parse)) {}

ScanReport Scanner::scan(const UrlFor& urlFor, const Progress& progress, std::stop_token stop) const {
    const auto start = std::chrono::steady_clock::now();
    ScanPass pass(*m_store, m_parse, m_options, m_parallel, progress, std::move(stop));
    const int64_t runId = m_store->beginRun(m_now());
    std::vector<int64_t> scanned;
    for (const Store::Source& source : m_store->sources()) {
        pass.stopWhenAsked();
        if (!source.enabled) continue;
        const std::optional<std::filesystem::path> root = urlFor(source);
        std::optional<ChatFileListing> listing;
        if (root) listing = ChatFileListing::list(*root, m_parallel);
        if (!listing) {
            pass.report.unreachableSources.push_back(source.id);
            continue;
        }
        scanned.push_back(source.id);
        pass.scanFolder(source, *root, *listing);
    }
    pass.stopWhenAsked();
    pass.report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_store->finishRun(runId, pass.report, scanned, m_now());
    return pass.report;
}

}  // namespace plovik

#pragma once

#include "core/common/Blob.h"
#include "core/common/Errors.h"
#include "core/common/Instant.h"
#include "core/logs/ChatLog.h"
#include "core/store/ScanReport.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plovik {

class Database;
class Migrator;

// Everything learnt from the chat logs, in one SQLite database: the chat-log folders, one row per chat file
// ever seen with its parsed numbers and detail rows, and one row per scan run. Every operation is one read or
// one write transaction; database failures are thrown as StoreError unchanged. Safe to call from several
// threads: writes are serialised, reads run beside them. The database itself stays behind this interface.
class Store {
public:
    struct Source {
        int64_t id = 0;
        std::string path;
        std::optional<Blob> bookmark;
        bool enabled = true;
        bool main = false;
        Instant added;
        std::optional<Instant> lastScan;
        bool operator==(const Source&) const = default;
    };

    struct Run {
        int64_t id = 0;
        Instant started;
        std::optional<Instant> finished;
        int64_t filesSeen = 0;
        int64_t filesParsed = 0;
        int64_t filesUnchanged = 0;
        int64_t filesGone = 0;
        int64_t filesFailed = 0;
        int64_t foldersFailed = 0;  // places inside the folders that could not be listed
        std::optional<std::string> note;
        bool operator==(const Run&) const = default;
    };

    struct FileState {
        int64_t id = 0;
        std::string relPath;
        int64_t size = 0;
        int64_t mtime = 0;  // nanoseconds since 1970
        int64_t inode = 0;
        bool present = true;
        bool operator==(const FileState&) const = default;
    };

    struct SourceStats {
        int64_t files = 0;
        int64_t filesGone = 0;
        int64_t filesFailed = 0;
        int64_t mainChats = 0;
        int64_t helperChats = 0;
        int64_t replies = 0;
        std::optional<Instant> firstReply;
        std::optional<Instant> lastReply;
        std::map<std::string, int64_t> health;
        std::vector<FileFailure> failures;  // ordered by path
        // The places inside the folder that its newest completed scan could not list, ordered by path.
        std::vector<FileFailure> unreadableFolders;

        // Failures and unreadable folders compare by their paths alone.
        bool operator==(const SourceStats& other) const;
    };

    // Opens the database file (creating it when missing) and brings its schema up to date. Throws StoreError.
    // While opening, a lock that another process holds on the file is waited for up to `openWaitMs`.
    static std::shared_ptr<Store> init(const std::filesystem::path& path, int openWaitMs = 5000);

    // What kept a store from opening, or a later operation from ending, as far as the user can act on it: another
    // program holds the database (trying again later may work), SQLite finds the file damaged or not a database at
    // all (it must be left as it is), the file cannot be written (it, its folder or its file system is read-only),
    // there is no room for it to grow (the disk is full, or the file is at its size limit), or anything else.
    enum class Failure { inUse, damaged, readOnly, full, other };
    static Failure failureOf(const std::exception& error);

    // A file that held anything when it was opened is written to only once SQLite's quick check of the whole of it
    // has passed; the first write runs the check when it has not run yet, and waits while it runs. A caller may
    // run it earlier, on a thread of its own, beside the first reads. Throws the damage it finds as a StoreError.
    void checkIntegrity();
    // The damage SQLite has found in the file (at the check, or in any read or write since it opened), if any:
    // nothing more is written to it, every write fails with it, and the file is left as it is when the store goes.
    std::optional<StoreError> damage() const;
    // Called once, on the thread that met it, when damage is first found. Set it before the store is shared.
    void setDamageHandler(std::function<void()> handler);
    // The same on a private in-memory database.
    static std::shared_ptr<Store> initInMemory();
    // The schema's migrations, in order.
    static Migrator migrator();

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;
    ~Store();

    // Folders and scan runs.
    std::vector<Source> sources();
    Source addSource(const std::string& path, const std::optional<Blob>& bookmark, bool main);
    void setEnabled(bool enabled, int64_t sourceId);
    void setBookmark(const Blob& bookmark, int64_t sourceId);
    void removeSource(int64_t sourceId);
    // A run's times are the caller's, so that a program with a clock of its own stamps runs by it.
    int64_t beginRun(Instant started = Instant::now());
    void finishRun(int64_t runId, const ScanReport& report, const std::vector<int64_t>& sourceIds,
                   Instant finished = Instant::now());
    std::optional<Run> lastRun();

    // Saving what a scan found.
    std::map<std::string, FileState> fileStates(int64_t sourceId);
    void setPresent(const std::vector<int64_t>& fileIds, bool present);
    void saveParsed(int64_t sourceId, const ChatLog& log, const std::string& chatKey, int64_t size, int64_t mtime,
                    int64_t inode);
    void saveFailure(int64_t sourceId, const std::string& relPath, const std::string& error);

    // A parsed chat with the texts of its stored columns already made, so that the costly part of a save can
    // run on any thread before the write.
    struct PreparedChat {
        ChatLog log;
        std::optional<std::string> editedFiles;
        std::optional<std::string> startup;
        std::optional<std::string> costRecords;
        std::optional<std::string> commands;
        std::optional<std::string> limitHits;
    };
    static PreparedChat prepare(ChatLog log);

    // One file's outcome for saveFiles: its parsed chat, or the error that stopped its reading.
    struct FileSave {
        std::string relPath;
        const PreparedChat* chat = nullptr;  // nothing: a failure, saved as saveFailure saves it
        std::string error;
        int64_t size = 0;
        int64_t mtime = 0;
        int64_t inode = 0;
    };
    struct SaveOutcome {
        size_t saved = 0;          // the first files that were saved
        std::exception_ptr error;  // why the next one was not (its store error)
    };
    // Saves files in order, each as saveParsed or saveFailure would, in one write transaction: one commit
    // for many files. A file that fails is undone alone, the ones before it stay saved, those after it are
    // not tried; the error comes back rather than being thrown.
    SaveOutcome saveFiles(int64_t sourceId, std::span<const FileSave> files);

    // Loading: one chat per chat key of the enabled folders, ordered by relative path (code-point order),
    // ties by folder id. The tables are read on up to `connections` connections at once, one thread each, all
    // of them on one committed state; 1 reads them one after another on one connection. The result is the same.
    static constexpr int kLoadConnections = 5;
    std::vector<ChatLog> loadChats(int connections = kLoadConnections);

    // Which save of its file a loaded chat was read from: every save of a file gives it a stamp that no save of any
    // file had before, so a chat loaded under the same stamp as before reads exactly as it did then.
    struct ChatStamp {
        int64_t fileId = 0;
        int64_t stamp = 0;
        bool operator==(const ChatStamp&) const = default;
    };
    struct StampedChats {
        std::vector<ChatLog> chats;     // as loadChats gives them
        std::vector<ChatStamp> stamps;  // stamps[i] is chats[i]'s
    };
    // As loadChats, with each chat's stamp; a chat whose stamp `held` accepts is not read: it comes back with its
    // path alone, for a caller that holds the chat of that stamp already. `held` is asked on the load's reader
    // threads, several at once, as the file rows are read: it must only look things up.
    using HeldChat = std::function<bool(const ChatStamp&)>;
    StampedChats loadChats(int connections, const HeldChat& held);
    SourceStats sourceStats(int64_t sourceId);

private:
    // Tests reach the database through a seam of their own (tests/support/StoreTestAccess.h).
    friend class StoreTestAccess;

    explicit Store(std::unique_ptr<Database> db);

    std::unique_ptr<Database> m_db;
};

}  // namespace plovik

#pragma once

#include "core/store/ScanReport.h"
#include "core/store/Store.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

template <typename T>
class QPromise;

namespace plovik {

class AppContext;
struct AppFolders;

// The one owner of the store within a main window: opens the database, keeps the chat-log folders with their
// numbers, adds and switches folders, and publishes a data version that moves whenever the stored numbers may
// have changed. Lives on the GUI thread; the rows are read on a worker so that a large store never stalls the
// window, and are applied in one go when the reads return. Scans run on the context's scan pool, one at a time
// per model (LibraryScan.cpp).
class LibraryModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasStore READ hasStore NOTIFY storeChanged)
    Q_PROPERTY(bool opening READ opening NOTIFY openingChanged)
    Q_PROPERTY(qint64 dataVersion READ dataVersion NOTIFY dataVersionChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(std::optional<plovik::ScanProgress> progress READ progress NOTIFY progressChanged)

public:
    struct SourceRow {
        Store::Source source;
        Store::SourceStats stats;
        bool reachable = true;
        bool gone = false;  // not reachable because the folder is no longer there
    };

    // Starts opening the store on the work pool. Once it is open, the first refresh is issued and, unless the
    // "scanOnOpen" setting is off, a scan is queued; the check of the whole file that must pass before anything is
    // written to it starts on the pool beside the first reads. A store that another program holds is tried again,
    // a little later each time, until it opens; any other failure stays in `error`, and the file is left as it is.
    // A store found damaged later (by that check, a read, a scan or a write) is closed as one found damaged at
    // opening: nothing more is written to it, the rows go, and `error` names the file and what to do.
    explicit LibraryModel(AppContext& context, QObject* parent = nullptr);
    // A scan still running is asked to stop; it keeps the store alive until it has, and its outcome is dropped.
    ~LibraryModel() override;

    // The database file in the app's data folder, whose folder is made here (a failure to make it shows when the
    // store cannot open the file).
    static QString databasePath(const AppFolders& folders);

    const std::shared_ptr<Store>& store() const { return m_store; }
    bool hasStore() const { return m_store != nullptr; }
    // True while an attempt to open the store is under way (not while waiting to try again).
    bool opening() const { return m_opening; }
    const std::vector<SourceRow>& rows() const { return m_rows; }
    const std::optional<Store::Run>& lastRun() const { return m_lastRun; }
    int64_t dataVersion() const { return m_dataVersion; }
    const std::set<int64_t>& unreachable() const { return m_unreachable; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    // The screens write a failure of their own store work here (the removal of a folder).
    void setError(std::optional<QString> error);
    // "The scan stopped: …" with the number of files not read, from the newest scan that failed, until a later one
    // finishes; the numbers kept from before stay meanwhile.
    const std::optional<QString>& scanFailure() const { return m_scanFailure; }
    // What the screens show in their banner: without a store why it is missing, else a scan that stopped, else the
    // model's error.
    std::optional<QString> problem() const;
    const std::map<QString, QString>& chosenThisSession() const { return m_chosenThisSession; }
    bool scanning() const { return m_scanning; }
    // The running scan's progress; absent outside a scan and before its first report.
    const std::optional<ScanProgress>& progress() const { return m_progress; }
    // The report of the newest scan of this model that did not fail.
    const std::optional<ScanReport>& lastReport() const { return m_lastReport; }

    // The first row whose folder is the main one, and every other row, both in row order.
    std::optional<SourceRow> mainRow() const;
    std::vector<SourceRow> extraRows() const;
    // True while the store is being opened, a chosen main folder is being looked into, a change of the folders is
    // being written or a refresh's reads are under way: the rows may still change.
    bool refreshing() const {
        return m_opening || m_checkingFolder || !m_writes.empty() || m_appliedRefresh != m_issuedRefresh;
    }

    // Moves the data version at once and rereads the folders, their numbers and the newest run on a worker. Told
    // the stored chats are as they were, it leaves the version where it moved less than an hour ago: the numbers
    // built from it stand, while older ones are built again for the days and periods that moved on since.
    void refreshRows(bool chatsChanged = true);
    // Ask for a folder (FolderAccess::folderQuestion says where the panel opens: the main folder chosen before, if
    // any) and store it. A main folder without chat logs where Claude Code puts them is named first, on an alert
    // that asks again or keeps it; the look into it runs on the pool, and a second choice waits until it is done.
    void chooseMainFolder();
    void addExtraFolder();
    // Changes of the folders are written on the work pool, one after the other in the order asked, never on the GUI
    // thread (which would wait there for a running scan's commit); a failure goes to `error` and the rows are read
    // again either way. A scan asked for meanwhile starts once they are written and read.
    void setEnabled(bool enabled, const SourceRow& row);
    // Forgets the folder and everything read from it. Without a store it only refreshes.
    void removeFolder(const SourceRow& row);

    // Scans every folder that is switched on, unless there is no store or a scan is running (the request is then
    // dropped). The future finishes once the outcome is applied, the rows are refreshed and `scanning` is false;
    // at once for a dropped request; it is cancelled when the model goes first.
    QFuture<void> scan();
    // The number of parses a scan keeps in flight: the processors this process may run on, at least 2.
    static int scanParallelism();

signals:
    void storeChanged();
    void rowsChanged();
    void lastRunChanged();
    void dataVersionChanged();
    void unreachableChanged();
    void errorChanged();
    void chosenThisSessionChanged();
    void scanningChanged();
    void openingChanged();
    void scanFailureChanged();
    void progressChanged();
    void lastReportChanged();
    // A refresh's reads came back and were applied (or found failed); not sent for one overtaken by a newer.
    void refreshApplied();

private:
    friend class LibraryScanTest;  // feeds progress reports in the orders the queued calls could bring them
    struct RowsRead;
    struct ScanOutcome;
    struct OpenOutcome;

    // One attempt to open the store, on the work pool; applyOpen takes its outcome on the GUI thread.
    void openStore();
    void applyOpen(OpenOutcome outcome);
    void setScanFailure(std::optional<QString> failure);
    // Closes the store when it is still the model's and SQLite has found it damaged: the work under way that holds it
    // ends on its own, and what waited for the rows runs.
    void closeIfDamaged(const Store* store);
    // A store's failure as the window says it: a store that cannot be written or has no room to grow named with its
    // file and what to do, ending with "then <retry>."; SQLite's own text otherwise.
    static QString storeFailureText(const std::exception& error, const QString& path, const QString& retry);

    void addFolder(const QString& folder, bool main);
    void applyRefresh(RowsRead read);
    void setLastRun(std::optional<Store::Run> run);
    // Runs `then` once no refresh is in flight: at once, or when the newest one has been applied.
    void whenRowsSettled(std::function<void()> then);
    // Runs what waited for the rows, once none are being read or written.
    void runSettled();
    // Queues a write of the folders, and what follows it on the GUI thread once the rows are asked for again.
    void writeFolders(std::function<void(Store&)> write, std::function<void()> then = {});
    void startWrite();

    // Scans asked for by the model itself (at start, for a folder added or switched on) start from the event loop,
    // never inside the call that asked; one asked for during a scan runs after it.
    void queueScan();
    void startScan(uint64_t scan);
    void finishScan(uint64_t scan, ScanOutcome outcome);
    // The scan is over: `scanning` turns false and its future finishes.
    void endScan(uint64_t scan);
    // Takes a progress report of the scan with that number, unless it is stale (see LibraryScan.cpp).
    void applyProgress(uint64_t scan, const ScanProgress& progress);
    void setScanning(bool scanning);
    void setProgress(std::optional<ScanProgress> progress);
    void setUnreachable(std::set<int64_t> unreachable, std::set<int64_t> gone);

    AppContext& m_context;
    std::shared_ptr<Store> m_store;
    QString m_databasePath;  // known once an attempt to open it came back
    bool m_opening = false;
    bool m_checkingFolder = false;  // a chosen main folder is being looked into
    int m_openAttempts = 0;         // failed because the store was in use, since the last success
    std::vector<SourceRow> m_rows;
    std::optional<Store::Run> m_lastRun;
    int64_t m_dataVersion = 0;
    std::optional<Instant> m_versionMoved;  // by the app's clock
    std::set<int64_t> m_unreachable;
    std::set<int64_t> m_gone;  // the unreachable folders that are no longer there
    std::optional<QString> m_error;
    std::optional<QString> m_scanFailure;
    std::map<QString, QString> m_chosenThisSession;  // standardised path -> the path as picked

    // Refreshes are numbered; only the newest one's reads are applied.
    uint64_t m_issuedRefresh = 0;
    uint64_t m_appliedRefresh = 0;
    std::vector<std::function<void()>> m_whenSettled;
    // The folder writes asked for and not yet done; the first one is running.
    struct FolderWrite {
        std::function<void(Store&)> write;
        std::function<void()> then;
    };
    std::deque<FolderWrite> m_writes;

    bool m_scanning = false;
    bool m_scanReading = false;  // the scan under way has taken its folders
    bool m_scanAgain = false;    // a folder came in after that
    std::optional<ScanProgress> m_progress;
    std::optional<ScanReport> m_lastReport;
    uint64_t m_scanNumber = 0;  // of the newest scan started
    std::stop_source m_scanStop;
    std::unique_ptr<QPromise<void>> m_scanDone;
    // A scan asked for while the store was still opening, run once it is open.
    std::shared_ptr<QPromise<void>> m_scanAfterOpen;
};

}  // namespace plovik

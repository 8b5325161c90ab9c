// LibraryModel: scans.

#include "app/look/Formatters.h"
#include "app/models/LibraryModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/LocalPath.h"
#include "core/store/Scanner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <sched.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <utility>

namespace plovik {

namespace {

// Where a scan finds one folder: the path picked this session, else its stored bookmark, resolved on the scan's
// thread so that the GUI thread never waits on the file system.
struct FolderLocation {
    int64_t id = 0;
    std::optional<QString> picked;
    QByteArray bookmark;
    QString stored;  // the path the store keeps
};

// The location map the scanner's callback answers from. A stale bookmark is renewed and stored; a failure to
// renew or store it leaves the old one for the next scan, and a bookmark that no longer resolves leaves the
// folder out, so the scanner reports it unreachable.
std::map<int64_t, std::filesystem::path> resolveLocations(const std::vector<FolderLocation>& locations, Store& store) {
    std::map<int64_t, std::filesystem::path> map;
    for (const FolderLocation& location : locations) {
        if (location.picked) {
            map[location.id] = localPath(*location.picked);
            continue;
        }
        const std::optional<FolderAccess::ResolvedBookmark> resolved = FolderAccess::resolve(location.bookmark);
        if (!resolved) continue;
        if (resolved->stale) {
            if (const std::optional<QByteArray> renewed = FolderAccess::makeBookmark(resolved->folder)) {
                try {
                    store.setBookmark(Blob(renewed->begin(), renewed->end()), location.id);
                } catch (const std::exception&) {
                    // Kept stale; the next scan tries again.
                }
            }
        }
        map[location.id] = localPath(resolved->folder);
    }
    return map;
}

// The unreachable folders that are no longer there at all, as far as can be told: where the scan looked for them
// (or, for one whose bookmark no longer leads anywhere, the path stored) names nothing.
std::set<int64_t> goneFolders(const std::vector<int64_t>& unreachable, const std::vector<FolderLocation>& locations,
                              const std::map<int64_t, std::filesystem::path>& map) {
    std::set<int64_t> gone;
    for (const int64_t id : unreachable) {
        const auto location = std::find_if(locations.begin(), locations.end(),
                                           [id](const FolderLocation& candidate) { return candidate.id == id; });
        if (location == locations.end()) continue;
        const auto found = map.find(id);
        const std::filesystem::path path = found != map.end() ? found->second : localPath(location->stored);
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(path, error);
        if (status.type() == std::filesystem::file_type::not_found) gone.insert(id);
    }
    return gone;
}

}  // namespace

// A scan's outcome as it crosses back to the GUI thread: exceptions stay on the thread that threw them.
struct LibraryModel::ScanOutcome {
    std::optional<ScanReport> report;
    std::set<int64_t> gone;
    QString error;
    int64_t filesNotRead = 0;  // of those the failed scan had found to read
};

int LibraryModel::scanParallelism() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = ::sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::max(2, processors);
}

void LibraryModel::queueScan() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A folder added or switched on after the scan under way took its folders is not among them: it gets
            // a scan of its own once that one ends, rather than waiting for the next launch. A scan still waiting
            // for the rows will find it.
            if (m_scanning) {
                m_scanAgain = m_scanAgain || m_scanReading;
                return;
            }
            scan();
        },
        Qt::QueuedConnection);
}

QFuture<void> LibraryModel::scan() {
    if (m_scanning) return QtFuture::makeReadyFuture();
    if (!m_store) {
        // The store opens on the pool, so a scan asked for at once (the scheduled pass at first show) runs as soon
        // as it is open; without an opening under way there is nothing to scan.
        if (!m_opening) return QtFuture::makeReadyFuture();
        if (!m_scanAfterOpen) {
            m_scanAfterOpen = std::make_shared<QPromise<void>>();
            m_scanAfterOpen->start();
        }
        return m_scanAfterOpen->future();
    }
    const uint64_t number = ++m_scanNumber;
    setScanning(true);
    setProgress(std::nullopt);
    setError(std::nullopt);
    m_scanStop = std::stop_source();
    m_scanDone = std::make_unique<QPromise<void>>();
    m_scanDone->start();
    QFuture<void> done = m_scanDone->future();
    // The locations come from the rows of the newest refresh, so a folder added just before is found.
    whenRowsSettled([this, number] { startScan(number); });
    return done;
}

void LibraryModel::startScan(uint64_t number) {
    // The store was closed as damaged while the scan waited for the rows.
    if (!m_store) return endScan(number);
    m_scanReading = true;
    std::vector<FolderLocation> locations;
    for (const SourceRow& row : m_rows) {
        if (!row.source.enabled) continue;
        // A folder picked since launch is read where it was picked, whatever its bookmark says.
        const QString stored = QString::fromStdString(row.source.path);
        const auto picked = m_chosenThisSession.find(stored);
        if (picked != m_chosenThisSession.end()) {
            locations.push_back({row.source.id, picked->second, {}, stored});
        } else if (row.source.bookmark) {
            const Blob& bookmark = *row.source.bookmark;
            locations.push_back(
                {row.source.id, std::nullopt,
                 QByteArray(reinterpret_cast<const char*>(bookmark.data()), static_cast<qsizetype>(bookmark.size())),
                 stored});
        }
    }

    // Reports cross to the GUI thread as queued calls that hold the model weakly: one that comes after the
    // model is gone finds nothing to report to.
    const QPointer<LibraryModel> model(this);
    Scanner::Progress progress = [model, number](const ScanProgress& report) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [model, number, report] {
                if (model) model->applyProgress(number, report);
            },
            Qt::QueuedConnection);
    };
    Scanner scanner = m_context.makeScanner(m_store, scanParallelism());
    // The run is stamped by the app's clock, as every other time the app shows; the clock outlives the scan pool.
    scanner.setNow([&clock = m_context.clock()] { return clock.now(); });
    auto* watcher = new QFutureWatcher<ScanOutcome>(this);
    connect(watcher, &QFutureWatcher<ScanOutcome>::finished, this, [this, watcher, number] {
        watcher->deleteLater();
        finishScan(number, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(
        &m_context.scanPool(), [store = m_store, scanner = std::move(scanner), locations = std::move(locations),
                                progress = std::move(progress), stop = m_scanStop.get_token(), path = m_databasePath] {
            ScanOutcome outcome;
            // The scanner reports its progress on this thread: the last report counts what a failure left unread.
            ScanProgress last;
            const Scanner::Progress tracked = [&last, &progress](const ScanProgress& report) {
                last = report;
                progress(report);
            };
            try {
                const std::map<int64_t, std::filesystem::path> map = resolveLocations(locations, *store);
                outcome.report = scanner.scan(
                    [&map](const Store::Source& source) -> std::optional<std::filesystem::path> {
                        const auto found = map.find(source.id);
                        if (found == map.end()) return std::nullopt;
                        return found->second;
                    },
                    tracked, stop);
                outcome.gone = goneFolders(outcome.report->unreachableSources, locations, map);
            } catch (const std::exception& e) {
                outcome.error = storeFailureText(e, path, QStringLiteral("scan again"));
                outcome.filesNotRead = std::max<int64_t>(0, last.filesToRead - last.filesRead);
            }
            return outcome;
        }));
}

void LibraryModel::finishScan(uint64_t number, ScanOutcome outcome) {
    if (number != m_scanNumber) return;
    // A scan that met damage, or whose store was closed as damaged meanwhile, leaves nothing to show but that.
    if (m_store && m_store->damage()) closeIfDamaged(m_store.get());
    if (!m_store) return endScan(number);
    // A scan that read no file anew, found none gone and met no failure left the stored chats as they were: the
    // numbers built from them stand, and rebuilding them (a million replies loaded again, beside the ones shown)
    // after every such scan would only cost time and memory. A scan that stopped may have saved part of its work.
    const bool chatsChanged = !outcome.report || outcome.report->filesParsed > 0 || outcome.report->filesGone > 0 ||
                              !outcome.report->failures.empty();
    if (outcome.report) {
        std::set<int64_t> unreachable(outcome.report->unreachableSources.begin(),
                                      outcome.report->unreachableSources.end());
        m_lastReport = std::move(outcome.report);
        emit lastReportChanged();
        setUnreachable(std::move(unreachable), std::move(outcome.gone));
        setScanFailure(std::nullopt);
    } else {
        const QString stopped = QStringLiteral("The scan stopped: ") + outcome.error;
        setError(stopped);
        const QString notRead = QString::number(outcome.filesNotRead) +
                                countNoun(outcome.filesNotRead, u" file wasn't read", u" files weren't read");
        // The count goes inside the last sentence of a reason that ends with one.
        const QString sentence = stopped.endsWith(u'.') ? stopped.chopped(1) : stopped;
        setScanFailure(sentence + QStringLiteral(" (") + notRead +
                       QStringLiteral("; the numbers below are from before it stopped)."));
    }
    refreshRows(chatsChanged);
    // The scan ends once its refresh is applied, so that when `scanning` turns false the rows, the newest run and
    // each row's reachability already show it.
    whenRowsSettled([this, number] { endScan(number); });
}

void LibraryModel::endScan(uint64_t number) {
    if (number != m_scanNumber) return;
    m_scanReading = false;
    setScanning(false);
    setProgress(std::nullopt);
    if (m_scanDone) {
        m_scanDone->finish();
        m_scanDone.reset();
    }
    if (std::exchange(m_scanAgain, false)) queueScan();
}

// Queued calls may run in any order, and may come after their scan ended: a report is taken only during its own
// scan, and never one that would move the count of files read backwards. One with an equal count (newer totals)
// is taken.
void LibraryModel::applyProgress(uint64_t number, const ScanProgress& report) {
    if (!m_scanning || number != m_scanNumber) return;
    if (m_progress && report.filesRead < m_progress->filesRead) return;
    setProgress(report);
}

void LibraryModel::setScanning(bool scanning) {
    if (scanning == m_scanning) return;
    m_scanning = scanning;
    emit scanningChanged();
}

void LibraryModel::setProgress(std::optional<ScanProgress> progress) {
    if (progress == m_progress) return;
    m_progress = progress;
    emit progressChanged();
}

void LibraryModel::setUnreachable(std::set<int64_t> unreachable, std::set<int64_t> gone) {
    if (unreachable == m_unreachable && gone == m_gone) return;
    m_unreachable = std::move(unreachable);
    m_gone = std::move(gone);
    emit unreachableChanged();
}

}  // namespace plovik

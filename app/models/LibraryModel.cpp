#include "app/models/LibraryModel.h"

#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/LocalPath.h"
#include "app/platform/PoolWork.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace plovik {

// What one refresh read: the rows when every folder's numbers came back, the newest run when that read came
// back too, and the failure that stopped the reads.
struct LibraryModel::RowsRead {
    uint64_t refresh = 0;
    std::optional<std::vector<SourceRow>> rows;
    std::optional<std::optional<Store::Run>> lastRun;
    std::optional<QString> error;
};

namespace {

// How long one attempt to open the store waits for another program's lock; the model tries again itself, so the
// window never waits on a lock and the message comes at once.
constexpr int kOpenWaitMs = 250;
// The pause before the next attempt to open a store in use: doubling from the first, up to the last.
constexpr std::chrono::milliseconds kFirstRetry{1000};
constexpr std::chrono::milliseconds kLongestRetry{30000};

}  // namespace

// One attempt to open the store: the store, or why there is none.
struct LibraryModel::OpenOutcome {
    std::shared_ptr<Store> store;
    Store::Failure failure = Store::Failure::other;
    QString path;
    QString reason;
};

namespace {

// The tail of every message about a damaged store: the file is the user's to move away or restore.
QString damagedText(const QString& path, const QString& reason) {
    return path + QStringLiteral(" is damaged (") + reason +
           QStringLiteral(
               "). Plovik leaves it as it is; move it elsewhere or put back a copy, and Plovik starts a new "
               "one when it opens next.");
}

}  // namespace

QString LibraryModel::storeFailureText(const std::exception& error, const QString& path, const QString& retry) {
    switch (Store::failureOf(error)) {
        case Store::Failure::readOnly:
            return path +
                   QStringLiteral(
                       " is read-only, so Plovik can't save its numbers there. Make the file and its "
                       "folder writable, then ") +
                   retry + u'.';
        case Store::Failure::full:
            return QStringLiteral("there's no room left to write to ") + path +
                   QStringLiteral(
                       " (its disk is full, or the file has reached its size limit). Free some space, "
                       "then ") +
                   retry + u'.';
        default:
            return failureText(error);
    }
}

LibraryModel::LibraryModel(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {
    openStore();
}

// A refresh still reading holds the store itself, and so does a scan; the results of both are dropped with the
// model, whose watchers go with it.
LibraryModel::~LibraryModel() {
    m_scanStop.request_stop();
}

QString LibraryModel::databasePath(const AppFolders& folders) {
    QDir().mkpath(folders.data);
    return QDir(folders.data).filePath(QStringLiteral("plovik.sqlite"));
}

void LibraryModel::openStore() {
    m_opening = true;
    emit openingChanged();
    auto* watcher = new QFutureWatcher<OpenOutcome>(this);
    connect(watcher, &QFutureWatcher<OpenOutcome>::finished, this, [this, watcher] {
        watcher->deleteLater();
        applyOpen(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&workPool(), [folders = m_context.folders()] {
        OpenOutcome outcome;
        outcome.path = databasePath(folders);
        try {
            outcome.store = Store::init(localPath(outcome.path), kOpenWaitMs);
        } catch (const std::exception& e) {
            outcome.failure = Store::failureOf(e);
            outcome.reason = outcome.failure == Store::Failure::damaged
                                 ? failureText(e)
                                 : storeFailureText(e, outcome.path, QStringLiteral("open Plovik again"));
        }
        return outcome;
    }));
}

void LibraryModel::applyOpen(OpenOutcome outcome) {
    // The attempt ends once its outcome is in place, so that `opening` turning false finds the store or the error.
    const auto ended = qScopeGuard([this] {
        m_opening = false;
        emit openingChanged();
    });
    m_databasePath = outcome.path;
    if (outcome.store) {
        m_openAttempts = 0;
        m_store = std::move(outcome.store);
        // Damage found from here on, on whatever thread, closes the store on this one. Reports hold the model
        // weakly: one that comes after the model is gone finds nothing to close.
        const QPointer<LibraryModel> model(this);
        const Store* opened = m_store.get();
        m_store->setDamageHandler([model, opened] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [model, opened] {
                    if (model) model->closeIfDamaged(opened);
                },
                Qt::QueuedConnection);
        });
        // The check of the whole file, beside the first reads; the first write waits for it. What it finds reaches the
        // handler; a check that could not run is run again by that write, whose failure says why.
        workPool().start([store = m_store] {
            try {
                store->checkIntegrity();
            } catch (const std::exception&) {
            }
        });
        setError(std::nullopt);
        emit storeChanged();
        refreshRows();
        if (m_scanAfterOpen) {
            scan().then(this, [waiting = std::exchange(m_scanAfterOpen, nullptr)] { waiting->finish(); });
        } else if (m_context.preferences().switchOn(PreferenceKeys::scanOnOpen)) {
            queueScan();
        }
        return;
    }
    // A scan waiting for the store ends with an opening that failed for good; one in use is tried again.
    if (m_scanAfterOpen && outcome.failure != Store::Failure::inUse) {
        std::exchange(m_scanAfterOpen, nullptr)->finish();
    }
    const QString lead = QStringLiteral("Plovik couldn't open its database: ");
    switch (outcome.failure) {
        case Store::Failure::inUse: {
            setError(QStringLiteral("Plovik's database is in use by another program; trying again\u2026"));
            const std::chrono::milliseconds pause =
                std::min(kLongestRetry, kFirstRetry * (int64_t{1} << std::min(m_openAttempts, 5)));
            ++m_openAttempts;
            m_context.clock().singleShot(pause, this, [this] { openStore(); });
            return;
        }
        case Store::Failure::damaged:
            // Nothing writes to a damaged file: without a store the model stays inert, and the file is the
            // user's to move away or restore.
            setError(lead + damagedText(outcome.path, outcome.reason));
            return;
        case Store::Failure::readOnly:
        case Store::Failure::full:
            setError(lead + outcome.reason);
            return;
        case Store::Failure::other:
            setError(lead + outcome.path + QStringLiteral(": ") + outcome.reason);
            return;
    }
}

// The store is let go here (on the pool, where closing its files may take a moment), and closes once the work that
// still holds it (a refresh, a scan, a load) has ended: that work writes nothing more to it, and its outcome is
// dropped. Without a store the model is as after a failed opening; the numbers on screen stay, as the data version
// does not move.
void LibraryModel::closeIfDamaged(const Store* store) {
    if (!m_store || m_store.get() != store) return;
    const std::optional<StoreError> damage = m_store->damage();
    if (!damage) return;
    releaseInPool(std::exchange(m_store, nullptr));
    m_scanStop.request_stop();
    m_appliedRefresh = ++m_issuedRefresh;  // the reads under way are dropped
    m_rows.clear();
    emit rowsChanged();
    setLastRun(std::nullopt);
    setUnreachable({}, {});
    setScanFailure(std::nullopt);
    setError(QStringLiteral("Plovik stopped using its database: ") +
             damagedText(m_databasePath, QString::fromUtf8(damage->what())));
    emit storeChanged();
    runSettled();
}

std::optional<QString> LibraryModel::problem() const {
    if (m_store && m_scanFailure) return m_scanFailure;
    return m_error;
}

void LibraryModel::setScanFailure(std::optional<QString> failure) {
    if (failure == m_scanFailure) return;
    m_scanFailure = std::move(failure);
    emit scanFailureChanged();
}

void LibraryModel::setError(std::optional<QString> error) {
    if (error == m_error) return;
    m_error = std::move(error);
    emit errorChanged();
}

void LibraryModel::setLastRun(std::optional<Store::Run> run) {
    if (run == m_lastRun) return;
    m_lastRun = std::move(run);
    emit lastRunChanged();
}

std::optional<LibraryModel::SourceRow> LibraryModel::mainRow() const {
    for (const SourceRow& row : m_rows)
        if (row.source.main) return row;
    return std::nullopt;
}

std::vector<LibraryModel::SourceRow> LibraryModel::extraRows() const {
    std::vector<SourceRow> extra;
    for (const SourceRow& row : m_rows)
        if (!row.source.main) extra.push_back(row);
    return extra;
}

void LibraryModel::refreshRows(bool chatsChanged) {
    if (!m_store) return;
    // The version moves before anything is read, so it moves even when the reads fail.
    constexpr int64_t kHour = int64_t{3600} * 1'000'000;
    const Instant now = m_context.clock().now();
    if (chatsChanged || !m_versionMoved || now.micros - m_versionMoved->micros >= kHour || now < *m_versionMoved) {
        m_versionMoved = now;
        ++m_dataVersion;
        emit dataVersionChanged();
    }

    const uint64_t refresh = ++m_issuedRefresh;
    // The watcher belongs to the model, so a model that is gone takes the result's delivery with it.
    auto* watcher = new QFutureWatcher<RowsRead>(this);
    connect(watcher, &QFutureWatcher<RowsRead>::finished, this, [this, watcher] {
        watcher->deleteLater();
        applyRefresh(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(&workPool(), [store = m_store, refresh, path = m_databasePath] {
        RowsRead read;
        read.refresh = refresh;
        try {
            std::vector<SourceRow> rows;
            for (Store::Source& source : store->sources()) {
                Store::SourceStats stats = store->sourceStats(source.id);
                rows.push_back(SourceRow{std::move(source), std::move(stats), true});
            }
            read.rows = std::move(rows);
            read.lastRun = store->lastRun();
        } catch (const std::exception& e) {
            read.error = storeFailureText(e, path, QStringLiteral("try again"));
        }
        return read;
    }));
}

void LibraryModel::applyRefresh(RowsRead read) {
    // A newer refresh was issued meanwhile: its reads are the ones that count.
    if (read.refresh != m_issuedRefresh) return;
    // Reads that met damage close the store at once (the damage's own report may come after).
    if (m_store && read.error && m_store->damage()) return closeIfDamaged(m_store.get());
    m_appliedRefresh = read.refresh;
    if (read.rows) {
        for (SourceRow& row : *read.rows) {
            row.reachable = !m_unreachable.contains(row.source.id);
            row.gone = m_gone.contains(row.source.id);
        }
        m_rows = std::move(*read.rows);
        emit rowsChanged();
    }
    if (read.lastRun) setLastRun(std::move(*read.lastRun));
    if (read.error) setError(std::move(read.error));
    emit refreshApplied();
    runSettled();
}

void LibraryModel::runSettled() {
    // Rows read while a folder write is still queued are not yet the settled ones.
    if (!m_writes.empty() || m_appliedRefresh != m_issuedRefresh) return;
    // What waited for the rows may itself refresh them again, so it runs from a list of its own.
    std::vector<std::function<void()>> waiting = std::exchange(m_whenSettled, {});
    for (const std::function<void()>& then : waiting) then();
}

void LibraryModel::whenRowsSettled(std::function<void()> then) {
    if (!m_writes.empty() || m_appliedRefresh != m_issuedRefresh)
        m_whenSettled.push_back(std::move(then));
    else
        then();
}

void LibraryModel::chooseMainFolder() {
    if (m_checkingFolder) return;
    const std::optional<SourceRow> main = mainRow();
    const std::optional<QString> folder = m_context.dialogs().chooseFolder(
        FolderAccess::folderQuestion(FolderAccess::FolderPurpose::projects, m_context.folders().home,
                                     main ? QString::fromStdString(main->source.path) : QString()));
    if (!folder) return;
    if (QFileInfo(QDir::cleanPath(*folder)).fileName() == QStringLiteral(".claude")) {
        setError(QStringLiteral("That's the .claude folder. Open it and choose the projects folder inside."));
        return;
    }
    if (!m_store) return;  // nothing could keep it
    // Whether Claude Code's logs are where it puts them is looked up on the pool: the look is bounded, but a folder
    // as large as a whole home, or on a slow disk, must not hold up the window. A folder without them (the home, an
    // empty projects folder) is named before anything is stored or scanned, and the user chooses again or keeps it.
    m_checkingFolder = true;
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, folder = *folder] {
        watcher->deleteLater();
        m_checkingFolder = false;
        if (watcher->result()) {
            addFolder(folder, true);
            return;
        }
        // The alert runs its own event loop; nothing here depends on what was read before it.
        const std::optional<int> answer = m_context.dialogs().alert(FolderAccess::noChatLogsAlert(folder));
        if (answer == FolderAccess::kChooseAgain)
            chooseMainFolder();
        else if (answer == FolderAccess::kKeepFolder)
            addFolder(folder, true);
    });
    watcher->setFuture(
        QtConcurrent::run(&workPool(), [folder = *folder] { return FolderAccess::holdsChatLogs(folder); }));
}

void LibraryModel::addExtraFolder() {
    const std::optional<QString> folder = m_context.dialogs().chooseFolder(
        FolderAccess::folderQuestion(FolderAccess::FolderPurpose::extraLogs, m_context.folders().home));
    if (folder) addFolder(*folder, false);
}

void LibraryModel::addFolder(const QString& folder, bool main) {
    if (!m_store) return;
    setError(std::nullopt);
    const QString key = QDir::cleanPath(QDir(folder).absolutePath());
    // Kept even when the bookmark cannot be made, so that the folder can be read through this path until the
    // app quits.
    m_chosenThisSession[key] = folder;
    emit chosenThisSessionChanged();

    std::optional<Blob> bookmark;
    if (const std::optional<QByteArray> made = FolderAccess::makeBookmark(folder)) {
        bookmark = Blob(made->begin(), made->end());
    } else {
        setError(QStringLiteral("This computer didn't let Plovik keep access to this folder after it closes, so "
                                "you'll be asked again next time (") +
                 QStringLiteral("the folder could not be found") + QStringLiteral(")."));
    }
    // Written on the pool like every change of the folders: the write may wait for a scan's commit, or for the
    // check of the file after opening.
    writeFolders([path = key.toStdString(), bookmark = std::move(bookmark),
                  main](Store& store) { store.addSource(path, bookmark, main); },
                 [this] { queueScan(); });
}

void LibraryModel::setEnabled(bool enabled, const SourceRow& row) {
    const int64_t id = row.source.id;
    writeFolders([enabled, id](Store& store) { store.setEnabled(enabled, id); },
                 [this, enabled] {
                     if (enabled) queueScan();
                 });
}

// A folder's rows cascade from it: every file, chat and reply read from it goes too.
void LibraryModel::removeFolder(const SourceRow& row) {
    const int64_t id = row.source.id;
    writeFolders([id](Store& store) { store.removeSource(id); });
}

void LibraryModel::writeFolders(std::function<void(Store&)> write, std::function<void()> then) {
    if (!m_store) {
        refreshRows();
        if (then) then();
        return;
    }
    m_writes.push_back({std::move(write), std::move(then)});
    if (m_writes.size() == 1) startWrite();
}

void LibraryModel::startWrite() {
    runInPool(
        this,
        [store = m_store, write = m_writes.front().write, path = m_databasePath]() -> std::optional<QString> {
            try {
                write(*store);
                return std::nullopt;
            } catch (const std::exception& e) {
                return storeFailureText(e, path, QStringLiteral("try again"));
            }
        },
        [this](std::optional<QString> failure) {
            const FolderWrite done = std::move(m_writes.front());
            m_writes.pop_front();
            if (m_store && m_store->damage()) closeIfDamaged(m_store.get());
            if (!m_store) {
                // Closed as damaged: the writes still asked for are dropped with it.
                m_writes.clear();
                runSettled();
                return;
            }
            if (failure) setError(std::move(failure));
            refreshRows();
            if (done.then) done.then();
            if (!m_writes.empty()) startWrite();
        });
}

}  // namespace plovik

#include "tests/app/shots/SourcesShots.h"

#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/platform/QtDialogs.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/setup/HealthView.h"
#include "app/screens/setup/SourcePanel.h"
#include "app/screens/setup/Sources.h"
#include "app/screens/setup/SourcesView.h"
#include "app/widgets/Backdrop.h"
#include "tests/app/models/library/LibraryTestSupport.h"
#include "tests/app/shots/ExportShots.h"
#include "tests/app/support/FixtureHome.h"
#include "tests/app/support/ParseGate.h"
#include "tests/support/StoreTestAccess.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QPainter>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <string>

namespace plovik::shots {
namespace {

namespace fs = std::filesystem;

constexpr int kFailures = 7;

fs::path pathOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Copies of the first `files` chat logs of the projects folder into `folder`, in the same layout.
void copyLogs(const fs::path& projects, const fs::path& folder, int files) {
    int copied = 0;
    for (const auto& entry : fs::recursive_directory_iterator(projects)) {
        if (copied == files) return;
        if (!entry.is_regular_file() || entry.path().extension() != ".jsonl") continue;
        const fs::path target = folder / fs::relative(entry.path(), projects);
        fs::create_directories(target.parent_path());
        fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        ++copied;
    }
}

// The screen and the models it is built from, on a backdrop; the screen goes first, the models outlive it. An empty
// home of its own stands in for the fixture's when asked.
class SourcesHost final : public Backdrop {
public:
    SourcesHost(AppContext& fixture, bool empty) {
        if (empty) m_emptyHome = std::make_unique<test::FixtureHome>(test::FixtureHome::Contents::empty);
        AppContext& context = empty ? m_emptyHome->context() : fixture;
        Preferences& preferences = context.preferences();
        m_scanOnOpen = preferences.switchOn(PreferenceKeys::scanOnOpen);
        m_preferences = &preferences;
        // The fixture's store is scanned already: no scan at opening.
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(false));
        m_navigator = std::make_unique<Navigator>(preferences);
        m_library = std::make_unique<LibraryModel>(context);
        m_insights = std::make_unique<InsightsModel>(context);
        m_environment =
            std::make_unique<ScreenEnvironment>(ScreenEnvironment{context, *m_navigator, *m_library, *m_insights});
        test::settle(*m_library);
        // "Runs when Plovik opens" holds for the fixture's user.
        preferences.set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(!empty));
    }
    ~SourcesHost() override {
        delete m_view;
        // A scan leaves the store as the next shots expect it, once what this one planted is gone.
        if (m_rescanWhenDone) {
            m_library->scan();
            test::settle(*m_library);
        }
        m_preferences->set(PreferenceKeys::scanOnOpen, PreferenceValue::boolean(m_scanOnOpen));
    }

    void rescanWhenDone() { m_rescanWhenDone = true; }

    LibraryModel& library() { return *m_library; }

    SourcesView& showView() {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new SourcesView(*m_environment, this);
        layout->addWidget(m_view);
        return *m_view;
    }

    // Two extra folders beside the projects folder, added once: "copies" switched off, and "backup" read, then gone
    // from the disk, with files that couldn't be read. Each host scans once, so that "backup" shows out of reach.
    void addExtras(AppContext& context) {
        Store& store = *m_library->store();
        const fs::path home = pathOf(context.folders().home);
        const fs::path projects = home / ".claude" / "projects";
        const fs::path copies = home / "copies";
        const fs::path backup = home / "backup";
        if (m_library->extraRows().empty()) {
            copyLogs(projects, copies, 6);
            copyLogs(projects, backup, 12);
            for (const fs::path& folder : {copies, backup}) {
                const QString path = QFile::decodeName(folder.c_str());
                const std::optional<QByteArray> bookmark = FolderAccess::makeBookmark(path);
                store.addSource(folder.string(), Blob(bookmark->begin(), bookmark->end()), false);
            }
            m_library->refreshRows();
            m_library->scan();
            test::settle(*m_library);
            const int64_t backupId = m_library->extraRows().back().source.id;
            for (int i = 1; i <= kFailures; ++i)
                store.saveFailure(backupId, "-home-me-archive/broken-" + std::to_string(i) + ".jsonl",
                                  i % 2 ? "line 1: the file is not valid UTF-8" : "Permission denied");
            m_library->setEnabled(false, m_library->extraRows().front());
            test::settle(*m_library);
            fs::remove_all(backup);
        }
        m_library->scan();
        test::settle(*m_library);
    }

private:
    std::unique_ptr<test::FixtureHome> m_emptyHome;
    Preferences* m_preferences = nullptr;
    bool m_scanOnOpen = true;
    std::unique_ptr<Navigator> m_navigator;
    std::unique_ptr<LibraryModel> m_library;
    std::unique_ptr<InsightsModel> m_insights;
    std::unique_ptr<ScreenEnvironment> m_environment;
    SourcesView* m_view = nullptr;
    bool m_rescanWhenDone = false;
};

// A picture drawn at the top left, at its own size: the window is taken at the size the picture was taken.
class Picture final : public QWidget {
public:
    explicit Picture(QPixmap picture) : m_picture(std::move(picture)) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, m_picture); }

private:
    QPixmap m_picture;
};

// Draws the host at the size the shot will take, and keeps the picture.
QPixmap photograph(QWidget& host, QSize size) {
    host.resize(size);
    host.show();
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return host.grab();
}

}  // namespace

std::unique_ptr<QWidget> sourcesView(AppContext& context, SourcesShot shot) {
    auto host = std::make_unique<SourcesHost>(context, shot == SourcesShot::notSetUp);
    if (shot == SourcesShot::notSetUp) {
        host->showView();
        return host;
    }
    if (shot == SourcesShot::unreadableFolder) {
        // A project folder of another user's, as a run of Claude Code under sudo leaves it: unreadable for anyone
        // but root. The shot runs as root, so a loop of links stands in for it, and the reason is the one a user sees.
        const fs::path locked = pathOf(context.folders().home) / ".claude" / "projects" / "-home-me-admin-tools";
        fs::create_symlink(locked.filename(), locked);
        host->library().scan();
        test::settle(host->library());
        fs::remove(locked);
        StoreTestAccess::db(*host->library().store()).write([](Connection& c) {
            c.exec("UPDATE unreadableFolder SET error = 'Permission denied'");
        });
        host->library().refreshRows();
        test::settle(host->library());
        host->rescanWhenDone();
        host->showView();
        return host;
    }
    if (shot == SourcesShot::folders) {
        host->addExtras(context);
        SourcesView& view = host->showView();
        for (SourcePanel* panel : view.panels())
            if (!panel->row().reachable) panel->health()->setTypesShown(true);
        return host;
    }
    // A scan held at its first parse: the shot's own settling waits for idle pools, so the screen is photographed
    // here while the scan waits, and the scan is let go before the picture is handed over.
    auto gate = std::make_shared<test::Gate>();
    test::holdParses(context, *gate);
    const fs::path projects = pathOf(context.folders().home) / ".claude" / "projects";
    for (const auto& entry : fs::recursive_directory_iterator(projects))
        if (entry.is_regular_file()) {
            fs::last_write_time(entry.path(), fs::file_time_type::clock::now());
            break;
        }
    host->showView();
    host->library().scan();
    QDeadlineTimer deadline(30'000);
    while (gate->entered() == 0 && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPixmap picture = photograph(*host, QSize(1180, 900));
    gate->open();
    test::settle(host->library());
    // Later shots scan as the app does.
    context.setScannerFactory([](std::shared_ptr<Store> store, int parallel) {
        return Scanner(std::move(store), ParseOptions::scanner(), parallel);
    });
    host.reset();
    return std::make_unique<Picture>(picture);
}

std::unique_ptr<QWidget> removeFolderDialog(AppContext& context) {
    QtDialogs dialogs(context.folders().home);
    const QString path = context.folders().home + QStringLiteral("/backup");
    return onBackdrop(photographModal([&] { dialogs.alert(Sources::removalAlert(12, path)); }));
}

std::unique_ptr<QWidget> chooseHomeFolder(AppContext& context) {
    QtDialogs dialogs(context.folders().home);
    return onBackdrop(photographModal([&] { dialogs.alert(FolderAccess::noChatLogsAlert(context.folders().home)); }));
}

}  // namespace plovik::shots

/*
 * Builds the Nudges screen for one NudgesShot over .claude folders written just for it. The
 * constructor first clears a scratch folder under the fixture home, writes the settings files that
 * state needs and saves the folder bookmarks in the shared preferences. Only then does it make the
 * ShotModels, the NudgesView and a SheetHost, and it routes the environment's sheet callbacks to
 * that host. The destructor undoes this: it deletes the sheet host and the view, removes both
 * bookmark keys and deletes the scratch folder, so later shots over the same context do not see
 * them. nudgesView only wraps the host in a unique_ptr.
 */
#include "tests/app/shots/NudgesViewShots.h"

#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/setup/NudgesView.h"
#include "app/shell/SheetHost.h"
#include "app/widgets/Backdrop.h"
#include "core/nudges/NudgeInstaller.h"
#include "tests/app/shots/ShotModels.h"

#include <QFile>
#include <QVBoxLayout>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace plovik::shots {
namespace {

namespace fs = std::filesystem;

// QFile::encodeName turns the text into the file system's 8-bit encoding, so paths with non-ASCII
// characters name the same file both ways; textOf reverses it.
fs::path pathOf(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString textOf(const fs::path& path) {
    return QFile::decodeName(path.string().c_str());
}

// Parent folders are made first, so callers can write deep paths such as
// projects/shop/.claude/settings.json at once. A failed open also sets the stream's fail state, so
// the throw covers both a file that cannot be opened and a write that fails.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("nudges shot: cannot write " + file.string());
}

class NudgesHost final : public Backdrop {
public:
    NudgesHost(AppContext& context, NudgesShot shot) : m_context(context) {
        // m_scratch is cleared before anything is written, so a folder left by an earlier run
        // cannot add files to this state.
        const fs::path home = pathOf(context.folders().home);
        m_scratch = home / "nudges-shot";
        fs::remove_all(m_scratch);
        // Only the active state uses the home's real .claude folder; every other state works in
        // scratch/.claude, which the destructor removes.
        const fs::path claude = shot == NudgesShot::active ? home / ".claude" : m_scratch / ".claude";
        // The non-active states start from a settings.json that already has a model and a status
        // line of its own.
        if (shot != NudgesShot::active)
            writeFile(claude / "settings.json",
                      R"({"model": "opus", "statusLine": {"type": "command", "command": "~/bin/my-status.sh"}})");
        // Installs with a clock held at one instant, then appends a line to the installed guard
        // script so that it no longer matches the app's copy.
        if (shot == NudgesShot::updateAvailable) {
            installer(claude).install(true);
            std::ofstream(claude / "plovik" / "plovik-guard.sh", std::ios::app) << "# edited by hand\n";
        }
        Preferences& preferences = context.preferences();
        // The Claude folder bookmark is saved for every state; the projects bookmark is saved only
        // for active.
        FolderAccess::saveBookmark(preferences, textOf(claude), PreferenceKeys::claudeFolderBookmark);
        if (shot == NudgesShot::active) {
            const fs::path projects = m_scratch / "Projects";
            // Of the three projects, shop and docs-site set a status line (one in settings.json,
            // one in settings.local.json), and api sets only a model.
            writeFile(projects / "shop" / ".claude" / "settings.json",
                      R"({"statusLine": {"type": "command", "command": "npx ccstatusline@latest"}})");
            writeFile(projects / "docs-site" / ".claude" / "settings.local.json",
                      R"({"statusLine": {"type": "command", "command": "bash ~/.claude/old-line.sh --compact"}})");
            writeFile(projects / "api" / ".claude" / "settings.json", R"({"model": "sonnet"})");
            FolderAccess::saveBookmark(preferences, textOf(projects), PreferenceKeys::projectsFolderBookmark);
        }

        // The models and the view are made after the folders and bookmarks exist, so they are
        // built over the state written above.
        m_models = std::make_unique<ShotModels>(context);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new NudgesView(m_models->environment(), this);
        layout->addWidget(m_view);
        m_sheets = new SheetHost(this);
        // The lambdas capture this, so sheets shown by the view appear in this host's SheetHost
        // rather than in a window's.
        m_models->environment().presentSheet = [this](std::unique_ptr<QWidget> content, std::function<void()> cancel) {
            return m_sheets->present({std::move(content), std::move(cancel)});
        };
        m_models->environment().dismissSheet = [this] { m_sheets->dismiss(); };
        // The plan sheet is asked for at once, and the constructor throws if it did not appear, so
        // this state never yields a screen without it.
        if (shot == NudgesShot::planSheet) {
            m_view->model().prepare(NudgesModel::Pending::Action::install);
            if (!m_view->planSheet()) throw std::runtime_error("nudges shot: no plan sheet");
        }
    }
    // The QWidget base would delete its children only after m_models has been destroyed; deleting
    // the view and the sheet host here makes them go while the models they use still exist.
    ~NudgesHost() override {
        delete m_sheets;
        delete m_view;
        m_context.preferences().remove(PreferenceKeys::claudeFolderBookmark);
        m_context.preferences().remove(PreferenceKeys::projectsFolderBookmark);
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(m_scratch, ignored);
    }

private:
    // The clock is read once, and the lambda returns that same instant on each call, so every time
    // the installer takes is the time of this call.
    NudgeInstaller installer(const fs::path& claude) const {
        const Instant at = m_context.clock().now();
        return NudgeInstaller(claude, NudgeFiles::load(pathOf(m_context.folders().resources) / "nudges"),
                              [at] { return at; });
    }

    AppContext& m_context;
    fs::path m_scratch;
    std::unique_ptr<ShotModels> m_models;
    NudgesView* m_view = nullptr;
    SheetHost* m_sheets = nullptr;
};

}  // namespace

std::unique_ptr<QWidget> nudgesView(AppContext& context, NudgesShot shot) {
    return std::make_unique<NudgesHost>(context, shot);
}

}  // namespace plovik::shots

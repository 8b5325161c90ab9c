/*
 * Holds what the nudges settings show: the chosen Claude Code and projects folders, the
 * installer's status, the nudge configuration, per-project overrides, a pending install or
 * uninstall and the last error. Each action builds a fresh NudgeInstaller from the Claude folder
 * and the app's bundled nudge files, so a folder change takes effect on the next call. Choosing a
 * folder saves its bookmark and then refreshes. Installs and uninstalls go through prepare, which
 * stores a plan as Pending, then confirm, which carries the action out and refreshes. Failures
 * become the error text rather than escaping.
 */
#include "app/models/NudgesModel.h"

#include "app/platform/AppContext.h"
#include "app/platform/FolderAccess.h"
#include "app/platform/LocalPath.h"
#include "app/platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <filesystem>
#include <utility>

namespace plovik {

namespace {

// The installer writes Claude Code's settings, scripts and a command file into the folder it is given, so only
// a folder that is Claude Code's by name is taken.
bool isClaudeFolder(const QString& folder) {
    return QFileInfo(QDir::cleanPath(folder)).fileName() == QStringLiteral(".claude");
}

}  // namespace

// The folders come from the saved bookmarks, and refresh runs at once, so status, config and
// overrides are filled before anything reads them.
NudgesModel::NudgesModel(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {
    Preferences& preferences = m_context.preferences();
    m_claudeDir = FolderAccess::resolveBookmark(preferences, PreferenceKeys::claudeFolderBookmark);
    m_projectsRoot = FolderAccess::resolveBookmark(preferences, PreferenceKeys::projectsFolderBookmark);
    refresh();
}

NudgesModel::~NudgesModel() = default;

void NudgesModel::setClaudeDir(std::optional<QString> folder) {
    if (folder == m_claudeDir) return;
    m_claudeDir = std::move(folder);
    emit claudeDirChanged();
}

void NudgesModel::setProjectsRoot(std::optional<QString> folder) {
    if (folder == m_projectsRoot) return;
    m_projectsRoot = std::move(folder);
    emit projectsRootChanged();
}

void NudgesModel::setStatus(const NudgeInstaller::Status& status) {
    if (status == m_status) return;
    m_status = status;
    emit statusChanged();
}

void NudgesModel::setConfig(const NudgeConfig& config) {
    if (config == m_config) return;
    m_config = config;
    emit configChanged();
}

void NudgesModel::setOverrides(std::vector<ProjectOverride> overrides) {
    if (overrides == m_overrides) return;
    m_overrides = std::move(overrides);
    emit overridesChanged();
}

void NudgesModel::setError(std::optional<QString> error) {
    if (error == m_error) return;
    m_error = std::move(error);
    emit errorChanged();
}

void NudgesModel::setPending(std::optional<Pending> pending) {
    // Unlike the other setters, this one notifies even when the value is unchanged.
    m_pending = std::move(pending);
    emit pendingChanged();
}

std::optional<NudgeInstaller> NudgesModel::makeInstaller() const {
    const QString& resources = m_context.folders().resources;
    // Without a chosen Claude folder or a resources folder there is no installer, and every caller
    // then does nothing.
    if (!m_claudeDir || resources.isEmpty()) return std::nullopt;
    try {
        NudgeFiles files = NudgeFiles::load(localPath(resources) / "nudges");
        const Clock& clock = m_context.clock();
        // The time source captures the context's Clock by reference, so the installer must not
        // outlive m_context.
        return NudgeInstaller(localPath(*m_claudeDir), std::move(files), [&clock] { return clock.now(); });
    } catch (const std::exception&) {
        // An app without its nudge files can show nothing installed and change nothing; it says nothing either.
        return std::nullopt;
    }
}

void NudgesModel::refresh() {
    // Older errors go first, so any error left afterwards is this refresh's own.
    setError(std::nullopt);
    if (const std::optional<NudgeInstaller> installer = makeInstaller()) {
        try {
            setStatus(installer->status());
            setConfig(NudgeConfig::load(installer->configFile()));
        } catch (const std::exception& e) {
            setError(failureText(e));
        }
    }
    // Overrides are scanned even without an installer; with no projects folder the list is
    // emptied.
    setOverrides(m_projectsRoot ? ProjectOverride::scan(localPath(*m_projectsRoot)) : std::vector<ProjectOverride>{});
}

void NudgesModel::chooseClaudeFolder() {
    const std::optional<QString> folder = m_context.dialogs().chooseFolder(
        FolderAccess::folderQuestion(FolderAccess::FolderPurpose::claude, m_context.folders().home,
                                     m_claudeDir.value_or(QString())));
    if (!folder) return;
    // A refused folder is neither saved nor set; only the error tells the user.
    if (!isClaudeFolder(*folder)) {
        setError(QStringLiteral("That folder isn't named .claude. Pick the .claude folder in your home folder."));
        return;
    }
    // The cleaned path is what gets bookmarked and compared, so a trailing slash or "." parts do
    // not count as a new folder.
    const QString chosen = QDir::cleanPath(*folder);
    FolderAccess::saveBookmark(m_context.preferences(), chosen, PreferenceKeys::claudeFolderBookmark);
    setClaudeDir(chosen);
    refresh();
}

void NudgesModel::chooseProjectsFolder() {
    const std::optional<QString> folder = m_context.dialogs().chooseFolder(
        FolderAccess::folderQuestion(FolderAccess::FolderPurpose::overrideProjects, m_context.folders().home,
                                     m_projectsRoot.value_or(QString())));
    if (!folder) return;
    const QString chosen = QDir::cleanPath(*folder);
    FolderAccess::saveBookmark(m_context.preferences(), chosen, PreferenceKeys::projectsFolderBookmark);
    setProjectsRoot(chosen);
    refresh();
}

void NudgesModel::prepare(Pending::Action action) {
    const std::optional<NudgeInstaller> installer = makeInstaller();
    if (!installer) return;
    try {
        // An install keeps a year of chat history, so the numbers have something to look back on.
        NudgeInstaller::Plan plan =
            action == Pending::Action::install ? installer->installPlan(true) : installer->uninstallPlan();
        // Each preparation gets a new UUID, so two requests for the same action are never equal.
        setPending(Pending{QUuid::createUuid(), action, std::move(plan)});
    } catch (const std::exception& e) {
        setError(failureText(e));
    }
}

void NudgesModel::confirm(Pending change) {
    // The pending change is cleared before acting, so it is gone even when no installer can be
    // made or the change fails.
    setPending(std::nullopt);
    const std::optional<NudgeInstaller> installer = makeInstaller();
    if (!installer) return;
    std::optional<QString> failure;
    try {
        if (change.action == Pending::Action::install)
            installer->install(true);
        else
            installer->uninstall();
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // Nothing is undone: the refreshed status shows what a failed change left behind, and its reason outlasts
    // the refresh that clears older errors.
    refresh();
    if (failure) setError(std::move(failure));
}

void NudgesModel::saveConfig() {
    const std::optional<NudgeInstaller> installer = makeInstaller();
    // Nothing is written while the nudges are not installed.
    if (!installer || !m_status.installed()) return;
    try {
        m_config.save(installer->configFile());
    } catch (const std::exception& e) {
        setError(failureText(e));
    }
}

}  // namespace plovik

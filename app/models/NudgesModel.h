#pragma once

#include "core/nudges/NudgeConfig.h"
#include "core/nudges/NudgeInstaller.h"
#include "core/nudges/ProjectOverride.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace plovik {

class AppContext;

// What the nudges screen and the nudge settings show and do: the .claude folder and the folder of the user's
// projects (kept as bookmarks across launches), what is installed in the .claude folder, its thresholds, the
// projects whose own status line hides Plovik's, and an install or uninstall in two steps, a plan the user sees
// (prepare) and then the change itself (confirm).
//
// Every instance stands alone: two of them share only the files on disk and the preferences. Everything runs
// synchronously on the GUI thread; the reads and writes are a handful of small files in the .claude folder and
// one listing of the projects folder. Each operation makes a fresh installer, so a change made on disk by
// another instance or by hand is seen at the next operation. A failure shows as its own text in `error`.
class NudgesModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString claudeDir READ claudeDirText NOTIFY claudeDirChanged)
    Q_PROPERTY(QString projectsRoot READ projectsRootText NOTIFY projectsRootChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged)

public:
    // An install or uninstall waiting for the user's confirmation. The plan is only what the user was shown:
    // confirming works the change out again from what is on disk then.
    struct Pending {
        enum class Action { install, uninstall };

        QUuid id;  // new for every prepared change, so a confirmation sheet is shown anew for each
        Action action = Action::install;
        NudgeInstaller::Plan plan;
    };

    // Finds both folders through their bookmarks, then reads what is there.
    explicit NudgesModel(AppContext& context, QObject* parent = nullptr);
    ~NudgesModel() override;

    const std::optional<QString>& claudeDir() const { return m_claudeDir; }
    QString claudeDirText() const { return m_claudeDir.value_or(QString()); }
    const std::optional<QString>& projectsRoot() const { return m_projectsRoot; }
    QString projectsRootText() const { return m_projectsRoot.value_or(QString()); }
    const NudgeInstaller::Status& status() const { return m_status; }
    const NudgeConfig& config() const { return m_config; }
    const std::vector<ProjectOverride>& overrides() const { return m_overrides; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    const std::optional<Pending>& pending() const { return m_pending; }
    bool hasPending() const { return m_pending.has_value(); }

    // The screens edit the thresholds here (and then call saveConfig), show failures of their own work, and
    // drop a pending change the user cancelled.
    void setConfig(const NudgeConfig& config);
    void setError(std::optional<QString> error);
    void setPending(std::optional<Pending> pending);

    // Rereads what is installed, the thresholds and the project overrides; clears `error` first.
    void refresh();
    // Ask for a folder, keep it, refresh. A .claude folder must be named so; another is refused and nothing
    // changes but `error`.
    void chooseClaudeFolder();
    void chooseProjectsFolder();
    // Puts the plan of the change into `pending`; `error` holds why when it cannot be made.
    void prepare(Pending::Action action);
    // Clears `pending`, carries the change out and refreshes; a failure of the change stays in `error` after
    // that refresh. Takes its own copy: the change passed is often the one `pending` held.
    void confirm(Pending change);
    // Writes the thresholds to the installed nudges' file. Before an install there is no file to write: the
    // install writes the defaults, and the thresholds stay in `config` meanwhile.
    void saveConfig();

signals:
    void claudeDirChanged();
    void projectsRootChanged();
    void statusChanged();
    void configChanged();
    void overridesChanged();
    void errorChanged();
    // On every assignment, also of nothing over nothing.
    void pendingChanged();

private:
    // An installer for the .claude folder; none without a folder or when the nudge files cannot be read.
    std::optional<NudgeInstaller> makeInstaller() const;
    void setClaudeDir(std::optional<QString> folder);
    void setProjectsRoot(std::optional<QString> folder);
    void setStatus(const NudgeInstaller::Status& status);
    void setOverrides(std::vector<ProjectOverride> overrides);

    AppContext& m_context;
    std::optional<QString> m_claudeDir;
    std::optional<QString> m_projectsRoot;
    NudgeInstaller::Status m_status;
    NudgeConfig m_config;
    std::vector<ProjectOverride> m_overrides;
    std::optional<QString> m_error;
    std::optional<Pending> m_pending;
};

}  // namespace plovik

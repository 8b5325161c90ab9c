#pragma once

#include "app/models/NudgesModel.h"
#include "app/screens/setup/PlanSheet.h"
#include "app/widgets/StatusLinePreview.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace plovik {

class AppContext;
class ErrorBanner;
class GlassChip;
class GlassCard;
class GlassPillButton;
class GlassSegmented;
class KCard;
class PathPill;
class PlainLabel;
class ScreenHero;
class ScreenPage;
struct ScreenEnvironment;

// A small on/off switch with its label: a capsule track, green while on, and a white knob.
class NudgeSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    NudgeSwitch(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The terminal-like box that previews the status line for the thresholds shown.
class StatusLineBox final : public QWidget {
    Q_OBJECT

public:
    explicit StatusLineBox(QWidget* parent = nullptr);
    void setSamples(const std::vector<StatusLineSample>& samples);
    const std::vector<StatusLinePreview*>& lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    std::vector<StatusLinePreview*> m_lines;
};

// The project settings whose own status line hides Plovik's, one row each with its "Remove" button, drawn by one
// widget however many there are. Project names, file names and commands are drawn as plain text.
class OverrideList final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 44;
    static constexpr int kRowSpacing = 8;

    explicit OverrideList(QWidget* parent = nullptr);
    void setOverrides(std::vector<ProjectOverride> overrides);
    const std::vector<ProjectOverride>& overrides() const { return m_overrides; }
    QRect rowRect(int row) const;
    QRect removeRect(int row) const;

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void removeClicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int rowAt(QPoint point) const;

    std::vector<ProjectOverride> m_overrides;
    int m_pressed = -1;
};

// The Nudges screen: the .claude folder and what of the nudges is installed there, with install, update and
// uninstall through a plan the user sees first; the thresholds, guard and switches that the installed scripts read
// from nudge.json, with a preview of the status line; and the projects whose own status line hides Plovik's.
// Side by side from a page width of 1300 (Claude Code over Project overrides, Thresholds on the right), stacked
// below it.
//
// Each visit builds a new screen and with it a new NudgesModel, which reads its few files on the GUI thread. Every
// change of the thresholds is kept in order (amber below red) and saved at once; saving writes only while the
// nudges are installed.
class NudgesView final : public QWidget {
    Q_OBJECT

public:
    explicit NudgesView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~NudgesView() override;

    NudgesModel& model() const { return *m_model; }
    // What "Remove" does for the override at `index` of the model's list.
    void removeOverride(int index);
    bool twoColumns() const { return m_twoColumns; }

    ScreenPage* page() const { return m_page; }
    ScreenHero* hero() const { return m_hero; }
    ErrorBanner* banner() const { return m_banner; }
    GlassCard* claudeCard() const { return m_claudeCard; }
    GlassCard* thresholdsCard() const { return m_thresholdsCard; }
    GlassCard* overridesCard() const { return m_overridesCard; }
    PathPill* claudePath() const { return m_claudePath; }
    GlassPillButton* claudeButton() const { return m_claudeButton; }
    const std::vector<GlassChip*>& chips() const { return m_chips; }
    PlainLabel* otherStatusLineNote() const { return m_otherNote; }
    GlassPillButton* installButton() const { return m_install; }
    GlassPillButton* updateButton() const { return m_update; }
    GlassPillButton* uninstallButton() const { return m_uninstall; }
    PlainLabel* installFirstNote() const { return m_installFirst; }
    QWidget* thresholdBlocks() const { return m_blocks; }
    KCard* amberCard() const { return m_amber; }
    KCard* redCard() const { return m_red; }
    KCard* comebackCard() const { return m_comeback; }
    GlassSegmented* guardControl() const { return m_guard; }
    PlainLabel* guardDescription() const { return m_guardDescription; }
    NudgeSwitch* idleSwitch() const { return m_idle; }
    NudgeSwitch* coloursSwitch() const { return m_colours; }
    StatusLineBox* preview() const { return m_preview; }
    PathPill* projectsPath() const { return m_projectsPath; }
    GlassPillButton* projectsButton() const { return m_projectsButton; }
    QWidget* noOverridesLabel() const { return m_noOverrides; }
    OverrideList* overrideList() const { return m_overrideList; }
    PlainLabel* backupNote() const { return m_backupNote; }
    // The plan sheet while one is up.
    PlanSheet* planSheet() const { return qobject_cast<PlanSheet*>(m_sheet.data()); }

private:
    QWidget* makeClaudePanel(AppContext& context);
    QWidget* makeThresholdsPanel(AppContext& context);
    QWidget* makeOverridesPanel(AppContext& context);
    void layOut(int pageWidth);
    void showState();
    void showConfig();
    void configChanged();
    void editConfig(const std::function<void(NudgeConfig&)>& edit);
    void pendingChanged();

    ScreenEnvironment& m_environment;
    NudgesModel* m_model;
    NudgeConfig m_shownConfig;  // the configuration last kept, for telling which threshold moved
    bool m_twoColumns = false;
    bool m_keeping = false;  // while the kept configuration is put back into the model

    ScreenPage* m_page;
    ScreenHero* m_hero;
    ErrorBanner* m_banner;
    QWidget* m_panels;
    QVBoxLayout* m_left;
    QVBoxLayout* m_right;
    QWidget* m_rightColumn;
    GlassCard* m_claudeCard = nullptr;
    GlassCard* m_thresholdsCard = nullptr;
    GlassCard* m_overridesCard = nullptr;

    PathPill* m_claudePath = nullptr;
    GlassPillButton* m_claudeButton = nullptr;
    QWidget* m_claudeDetails = nullptr;
    std::vector<GlassChip*> m_chips;
    PlainLabel* m_otherNote = nullptr;
    QWidget* m_otherNoteRow = nullptr;
    GlassPillButton* m_install = nullptr;
    GlassPillButton* m_update = nullptr;
    GlassPillButton* m_uninstall = nullptr;

    PlainLabel* m_installFirst = nullptr;
    QWidget* m_blocks = nullptr;
    KCard* m_amber = nullptr;
    KCard* m_red = nullptr;
    KCard* m_comeback = nullptr;
    GlassSegmented* m_guard = nullptr;
    PlainLabel* m_guardDescription = nullptr;
    NudgeSwitch* m_idle = nullptr;
    NudgeSwitch* m_colours = nullptr;
    StatusLineBox* m_preview = nullptr;

    PathPill* m_projectsPath = nullptr;
    GlassPillButton* m_projectsButton = nullptr;
    QWidget* m_noOverrides = nullptr;
    OverrideList* m_overrideList = nullptr;
    PlainLabel* m_backupNote = nullptr;

    QPointer<QWidget> m_sheet;  // the plan sheet this screen put up, until it goes
    QUuid m_sheetId;            // the change it shows
};

}  // namespace plovik

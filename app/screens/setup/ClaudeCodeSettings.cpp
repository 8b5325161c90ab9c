/*
 * Builds the "In Claude Code" card from the nudges model and keeps it in step with it. The
 * constructor places the error banner, calls build() and connects signals. A change of the .claude
 * folder runs build() again, since the set of rows differs. Status, config and limit-sample
 * changes run update(), which copies the model's state into the widgets that build() made. Each
 * switch or picker writes a changed copy of the config back to the model, and the model's
 * configChanged then runs update() again.
 */
#include "app/screens/setup/ClaudeCodeSettings.h"

#include "app/look/Fonts.h"
#include "app/models/InsightsModel.h"
#include "app/models/NudgesModel.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/TextLabels.h"

#include <QVBoxLayout>

namespace plovik {

namespace {

// Fixed width of the guard picker, so its three segments keep one size whatever the row's width.
constexpr int kGuardWidth = 220;

// Gives the option values and the selection one key form, so the selection set in update() matches
// an option added in build().
QString guardRaw(NudgeConfig::GuardMode mode) {
    return QString::fromLatin1(toRaw(mode));
}

}  // namespace

ClaudeCodeSettings::ClaudeCodeSettings(NudgesModel& nudges, InsightsModel& insights,
                                       std::function<void()> showNudges, QWidget* parent)
    : FeatureRows(parent), m_nudges(nudges), m_insights(insights), m_showNudges(std::move(showNudges)) {
    // The banner is made before build(), so that build() can keep it as the column's first widget.
    m_banner = new ErrorBanner(QString(), this);
    column()->addWidget(m_banner);
    m_banner->hide();
    build();
    // Only a change of the folder rebuilds the rows; the other signals refresh the widgets that
    // are already there.
    connect(&nudges, &NudgesModel::claudeDirChanged, this, &ClaudeCodeSettings::build);
    connect(&nudges, &NudgesModel::statusChanged, this, &ClaudeCodeSettings::update);
    connect(&nudges, &NudgesModel::configChanged, this, &ClaudeCodeSettings::update);
    connect(&nudges, &NudgesModel::errorChanged, this, &ClaudeCodeSettings::updateError);
    connect(&insights, &InsightsModel::limitSamplesChanged, this, &ClaudeCodeSettings::update);
    // Sets the banner from any error the model already holds.
    updateError();
}

void ClaudeCodeSettings::build() {
    // The banner stays at the top; everything under it is made anew.
    column()->removeWidget(m_banner);
    // clearRows() would schedule every widget in the column for deletion, the banner included, so
    // the banner is taken out first and added back after.
    clearRows();
    column()->addWidget(m_banner);
    // The old widgets are only scheduled for deletion, so these pointers are cleared rather than
    // left pointing at them.
    m_note = nullptr;
    m_idleWarn = nullptr;
    m_guard = nullptr;
    m_logLimits = nullptr;
    m_statusLine = nullptr;
    m_limits = nullptr;
    // This flag decides the card's shape here, and update() checks it before it touches any row
    // widget.
    m_setUp = m_nudges.claudeDir().has_value();

    // Every button of the card runs the same callback given to the constructor.
    const auto leadToNudges = [this](GlassPillButton* button) {
        connect(button, &QAbstractButton::clicked, this, [this] { m_showNudges(); });
    };
    // Not set up: one row and an early return, so update() never runs here and the controls stay
    // null.
    if (!m_setUp) {
        m_button = new GlassPillButton(QStringLiteral("Nudges\u2026"), GlassPillButton::Kind::secondary, this);
        leadToNudges(m_button);
        addRow({QStringLiteral("folder.badge.questionmark"), Palette::accentAmber, QStringLiteral("Not set up"),
                QStringLiteral("Choose your .claude folder on the Nudges screen to install the status line and "
                               "guard.")},
               m_button);
        return;
    }

    // Starts with no text; update() sets it from the status line's state.
    m_button = new GlassPillButton(QString(), GlassPillButton::Kind::secondary, this);
    leadToNudges(m_button);
    m_statusLine = addRow(
        {QStringLiteral("rectangle.bottomthird.inset.filled"), Palette::accentGreen, QStringLiteral("Status line"),
         QStringLiteral("Shows the chat's size, a red-line flag and its $ at the bottom of Claude Code. Runs each time "
                        "the line refreshes (about 0.1 s). Only you see it; the AI never does."),
         QString(), Palette::textTertiary,
         QStringLiteral("~/.claude/settings.json (its own entry, backed up first) and ~/.claude/plovik/")},
        m_button);

    m_idleWarn = new FeatureSwitch(this);
    // Connected to clicked, which is emitted only on user action. The setChecked() calls in
    // update() therefore don't write the config back again.
    connect(m_idleWarn, &QAbstractButton::clicked, this, [this](bool on) {
        NudgeConfig config = m_nudges.config();
        config.idleWarn = on;
        m_nudges.setConfig(config);
    });
    addRow({QStringLiteral("clock.badge.exclamationmark"), Palette::accentAmber, QStringLiteral("Expired-chat warning"),
            QStringLiteral("The status line says when a big chat's saved copy has expired, so you know the next "
                           "message re-saves it all.")},
           m_idleWarn);

    m_guard = new GlassSegmented(this);
    m_guard->setOptions({{guardRaw(NudgeConfig::GuardMode::blockOnce), QStringLiteral("Stop once"), QString()},
                         {guardRaw(NudgeConfig::GuardMode::warn), QStringLiteral("Warn"), QString()},
                         {guardRaw(NudgeConfig::GuardMode::off), QStringLiteral("Off"), QString()}});
    m_guard->setFixedWidth(kGuardWidth);
    // Values that don't map to a mode are ignored, and so are activations while the picker is
    // disabled, that is, before the nudges are installed.
    connect(m_guard, &GlassSegmented::activated, this, [this](const QVariant& value) {
        const std::optional<NudgeConfig::GuardMode> mode = guardModeFromRaw(value.toString().toStdString());
        if (!mode || !m_guard->isEnabled()) return;
        NudgeConfig config = m_nudges.config();
        config.guardMode = *mode;
        m_nudges.setConfig(config);
    });
    addRow({QStringLiteral("hand.raised.fill"), Palette::accentRed, QStringLiteral("Comeback guard"),
            QStringLiteral("Before a message goes into a big chat whose saved copy expired: stop it once (send again "
                           "to go ahead), only warn, or do nothing."),
            std::nullopt, Palette::textTertiary,
            QStringLiteral("~/.claude/plovik/state/ (a note that you were stopped, so the next send goes through)"),
            TokenImpact::saves},
           m_guard);

    m_logLimits = new FeatureSwitch(this);
    connect(m_logLimits, &QAbstractButton::clicked, this, [this](bool on) {
        NudgeConfig config = m_nudges.config();
        config.logLimits = on;
        m_nudges.setConfig(config);
    });
    m_limits = addRow(
        {QStringLiteral("gauge.with.needle.fill"), Palette::accentPurple, QStringLiteral("Record plan-limit %"),
         QStringLiteral("When Claude Code passes your 5-hour and weekly limit figures to the status line, keep them "
                        "for the Dashboard. Terminal sessions only: the VS Code extension doesn't run status lines, "
                        "so there the Dashboard counts limit hits from your logs instead."),
         QString(), Palette::textTertiary,
         QStringLiteral("~/.claude/plovik/state/limits.jsonl (one line a minute at most)")},
        m_logLimits);

    // Shown by update() only while the nudges are not installed.
    m_note = TextLabels::plainLabel(QStringLiteral("The switches above take effect once the nudges are installed."),
                                    Fonts::ui(12), Palette::textTertiary, this);
    m_note->setContentsMargins(0, 10, 0, 10);
    addBelow(m_note);
    // Fills in statuses, button text and control states for the rows just built.
    update();
}

void ClaudeCodeSettings::update() {
    // Without setup, only the "Not set up" row exists and every pointer used below is null.
    if (!m_setUp) return;
    const NudgeInstaller::Status& status = m_nudges.status();
    const bool installed = status.installed();
    const SettingsText::StatusLineState line = SettingsText::statusLineState(status);
    m_statusLine->setStatus(line.status.text, line.status.tint);
    m_button->setText(line.button);
    const RowStatus limits = SettingsText::limitsStatus(m_insights.limitSamples());
    m_limits->setStatus(limits.text, limits.tint);

    const NudgeConfig& config = m_nudges.config();
    m_idleWarn->setChecked(config.idleWarn);
    m_logLimits->setChecked(config.logLimits);
    m_guard->setSelection(guardRaw(config.guardMode));
    // The three controls take input only once the nudges are installed.
    for (QWidget* control : {static_cast<QWidget*>(m_idleWarn), static_cast<QWidget*>(m_guard),
                             static_cast<QWidget*>(m_logLimits)})
        control->setEnabled(installed);
    m_note->setVisible(!installed);
}

// The text and the visibility come from separate getters; the banner shows only while error()
// holds a value.
void ClaudeCodeSettings::updateError() {
    m_banner->setText(m_nudges.errorText());
    m_banner->setVisible(m_nudges.error().has_value());
}

}  // namespace plovik

/*
 * Builds the "Claude commentary" card as four fixed rows and keeps the statuses of two of them
 * current. Both switches persist straight to Preferences. The summary row's status is recomputed
 * from the summary switch and the insights model's written and problem state. The command row's
 * status and detail are recomputed from the nudges' folder and install status and from the week's
 * period view and money. Signals from both models drive these two updates, and the constructor
 * runs each once so the rows start filled.
 */
#include "app/screens/setup/CommentarySettings.h"

#include "app/look/Formatters.h"
#include "app/models/InsightsModel.h"
#include "app/models/NudgesModel.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/findings/CopySummaryButton.h"
#include "app/widgets/GlassPillButton.h"

namespace plovik {

namespace {

// The fixed opening of the command row's detail. updateCommand() appends the cost estimate to it,
// and the trailing space separates the two.
const QString kCommandDetail = QStringLiteral(
    "Type /plovik in Claude Code (or /plovik Morvane for one project) and Claude reads the summary and says what to "
    "change. Comes with the nudges. ");

}  // namespace

CommentarySettings::CommentarySettings(AppContext& context, NudgesModel& nudges, InsightsModel& insights,
                                       std::function<void()> showNudges, QWidget* parent)
    : FeatureRows(parent), m_context(context), m_nudges(nudges), m_insights(insights) {
    // The lambdas below keep this reference, so the context's preferences must outlive the card.
    Preferences& preferences = context.preferences();

    m_summary = new FeatureSwitch(this);
    m_summary->setChecked(preferences.switchOn(PreferenceKeys::summaryFile));
    // The switch is checked before this connection is made, so loading the stored value doesn't
    // write it back. Only later toggles persist.
    connect(m_summary, &QAbstractButton::toggled, this, [this, &preferences](bool on) {
        preferences.set(PreferenceKeys::summaryFile, PreferenceValue::boolean(on));
        // Refreshes the summary row at once, without waiting for the summary to be written again.
        updateSummary();
    });
    m_summaryRow = addRow(
        {QStringLiteral("doc.text.fill"), Palette::accentBlue, QStringLiteral("Summary file for Claude"),
         QStringLiteral("After each scan, a file with your numbers, findings and suggestions only: no chat content, "
                        "and no chat titles unless you allow them below."),
         QString(), Palette::textTertiary, QStringLiteral("~/.claude/plovik/summary.json")},
        m_summary);

    m_nudgesButton = new GlassPillButton(QStringLiteral("Nudges\u2026"), GlassPillButton::Kind::secondary, this);
    // The callback is moved into the lambda; the card keeps no copy of its own.
    connect(m_nudgesButton, &QAbstractButton::clicked, this, [showNudges = std::move(showNudges)] { showNudges(); });
    m_commandRow = addRow({QStringLiteral("command"), Palette::accentPurple, QStringLiteral("/plovik command"),
                           kCommandDetail, QString(), Palette::textTertiary,
                           QStringLiteral("~/.claude/commands/plovik.md"), TokenImpact::onDemand},
                          m_nudgesButton);

    m_titles = new FeatureSwitch(this);
    m_titles->setChecked(preferences.boolean(PreferenceKeys::summaryChatTitles));
    connect(m_titles, &QAbstractButton::toggled, this, [&preferences](bool on) {
        preferences.set(PreferenceKeys::summaryChatTitles, PreferenceValue::boolean(on));
    });
    addRow({QStringLiteral("text.quote"), Palette::accentAmber, QStringLiteral("Chat titles in the summary"),
            QStringLiteral("Lets Claude name your chats (titles come from your first message). Off: chats are named "
                           "by their short ID."),
            std::nullopt, Palette::textTertiary, std::nullopt, TokenImpact::little},
           m_titles);

    // Takes the insights model and the context's clock, and sits in this row as its control.
    m_copy = new CopySummaryButton(insights, context.clock(), this);
    addRow({QStringLiteral("doc.on.clipboard"), Palette::accentMint, QStringLiteral("Copy summary for Claude"),
            QStringLiteral("The same summary with a short request, on the clipboard, to paste into Claude Code or any "
                           "Claude chat. Also on Findings."),
            std::nullopt, Palette::textTertiary, std::nullopt, TokenImpact::onPaste},
           m_copy);

    // A newly written summary or a new problem changes the summary row's status.
    connect(&insights, &InsightsModel::summaryWrittenChanged, this, &CommentarySettings::updateSummary);
    connect(&insights, &InsightsModel::summaryProblemChanged, this, &CommentarySettings::updateSummary);
    // The period views are in place once the findings are.
    connect(&insights, &InsightsModel::findingsChanged, this, &CommentarySettings::updateCommand);
    connect(&insights, &InsightsModel::numbersVersionChanged, this, &CommentarySettings::updateCommand);
    connect(&insights, &InsightsModel::planMoneyChanged, this, &CommentarySettings::updateCommand);
    // The command row's status depends on whether a folder is chosen and on the nudges' install
    // status.
    connect(&nudges, &NudgesModel::claudeDirChanged, this, &CommentarySettings::updateCommand);
    connect(&nudges, &NudgesModel::statusChanged, this, &CommentarySettings::updateCommand);
    updateSummary();
    updateCommand();
}

void CommentarySettings::updateSummary() {
    // Combines the switch, whether a summary was written, any problem and the user's locale into
    // one status text and tint.
    const RowStatus status =
        SettingsText::summaryStatus(m_context.preferences().switchOn(PreferenceKeys::summaryFile),
                                    m_insights.summaryWritten(), m_insights.summaryProblem(), userLocale());
    m_summaryRow->setStatus(status.text, status.tint);
}

void CommentarySettings::updateCommand() {
    const RowStatus status = SettingsText::commandStatus(m_nudges.claudeDir().has_value(), m_nudges.status());
    m_commandRow->setStatus(status.text, status.tint);
    // The command file is a few hundred bytes, read again on each update.
    const std::shared_ptr<const PeriodView> week = m_insights.periodView(Period::week);
    // Rebuilt from the constant each time, so estimates never pile up in the detail.
    m_commandRow->setDetail(
        kCommandDetail +
        SettingsText::commandEstimate(SettingsText::shippedCommandFootprint(m_context.folders().resources),
                                      week ? std::optional<PeriodSummary>(week->comparison.current) : std::nullopt,
                                      m_insights.moneyForPeriod(Period::week)));
}

}  // namespace plovik

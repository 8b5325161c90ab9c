#include "app/shell/WindowNotices.h"

#include "app/models/InsightsModel.h"
#include "app/platform/Preferences.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassPillButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plovik {

namespace WindowNoticeText {

std::optional<QString> summary(const std::optional<QString>& summaryProblem) {
    const QString leadIn = QString::fromUtf8(InsightsModel::kSummaryWriteFailed);
    if (!summaryProblem || !summaryProblem->startsWith(leadIn)) return std::nullopt;
    return QStringLiteral("Plovik couldn't write the summary for Claude: ") + summaryProblem->mid(leadIn.size());
}

QStringList lines(const std::optional<QString>& settingsReset, const std::optional<QString>& settingsUnsaved,
                  const std::optional<QString>& pricesReset, const std::optional<QString>& summary,
                  const QStringList& dismissed) {
    QStringList shown;
    for (const std::optional<QString>& line : {settingsReset, settingsUnsaved, pricesReset, summary})
        if (line && !dismissed.contains(*line)) shown.push_back(*line);
    return shown;
}

}  // namespace WindowNoticeText

WindowNotices::WindowNotices(Preferences& preferences, InsightsModel& insights, QWidget* parent)
    : QWidget(parent),
      m_preferences(preferences),
      m_insights(insights),
      m_settingsReset(preferences.takeResetNotice()),
      m_pricesReset(insights.takePricesNotice()),
      m_saveProblem(preferences.saveProblem()) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, 0);
    m_banner = new ErrorBanner(QString(), this);
    m_dismiss = new GlassPillButton(QStringLiteral("Dismiss"), GlassPillButton::Kind::secondary, m_banner);
    // Inside the banner, after its text: the banner's row lays out its symbol and text.
    if (auto* row = qobject_cast<QHBoxLayout*>(m_banner->layout())) row->addWidget(m_dismiss, 0, Qt::AlignTop);
    connect(m_dismiss, &QAbstractButton::clicked, this, &WindowNotices::dismiss);
    column->addWidget(m_banner);
    connect(&insights, &InsightsModel::summaryProblemChanged, this, &WindowNotices::refresh);
    connect(&preferences, &Preferences::saveProblemChanged, this, &WindowNotices::followSaveProblem);
    refresh();
}

void WindowNotices::dismiss() {
    m_dismissed = WindowNoticeText::lines(m_settingsReset, m_saveProblem, m_pricesReset,
                                          WindowNoticeText::summary(m_insights.summaryProblem()), {});
    refresh();
}

// A failure dismissed stays away while the writes go on failing the same way; once one succeeds, the next failure is
// news again.
void WindowNotices::followSaveProblem() {
    if (m_saveProblem && m_preferences.saveProblem() != m_saveProblem) m_dismissed.removeAll(*m_saveProblem);
    m_saveProblem = m_preferences.saveProblem();
    refresh();
}

void WindowNotices::refresh() {
    const QStringList lines =
        WindowNoticeText::lines(m_settingsReset, m_saveProblem, m_pricesReset,
                                WindowNoticeText::summary(m_insights.summaryProblem()), m_dismissed);
    m_banner->setText(lines.join(u'\n'));
    setVisible(!lines.isEmpty());
}

}  // namespace plovik

#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace plovik {

class ErrorBanner;
class GlassPillButton;
class InsightsModel;
class Preferences;

// What the main window says beyond any one screen, as plain functions.
namespace WindowNoticeText {

// A summary for Claude that could not be written, as the window says it; none while the summary is written, switched
// off or waits for its folder.
std::optional<QString> summary(const std::optional<QString>& summaryProblem);
// The lines shown: the settings reset at this start, the settings that could not be saved, the prices reset, then the
// summary's. A line dismissed stays away until its text changes.
QStringList lines(const std::optional<QString>& settingsReset, const std::optional<QString>& settingsUnsaved,
                  const std::optional<QString>& pricesReset, const std::optional<QString>& summary,
                  const QStringList& dismissed);

}  // namespace WindowNoticeText

// The strip under the top bar that says them, with a button that dismisses what it says; hidden when there is
// nothing to say. The settings' and the prices' notices are taken from the preferences and the insights model when
// the strip is made, so each is said once. Settings that could not be saved are said while their writes fail: once,
// and again when a write fails after one succeeded.
class WindowNotices final : public QWidget {
    Q_OBJECT

public:
    WindowNotices(Preferences& preferences, InsightsModel& insights, QWidget* parent = nullptr);

    static constexpr int kSideMargin = 28;
    static constexpr int kTopMargin = 10;

    ErrorBanner* banner() const { return m_banner; }
    GlassPillButton* dismissButton() const { return m_dismiss; }
    void dismiss();

private:
    void refresh();
    void followSaveProblem();

    Preferences& m_preferences;
    InsightsModel& m_insights;
    std::optional<QString> m_settingsReset;
    std::optional<QString> m_pricesReset;
    std::optional<QString> m_saveProblem;
    QStringList m_dismissed;
    ErrorBanner* m_banner;
    GlassPillButton* m_dismiss;
};

}  // namespace plovik

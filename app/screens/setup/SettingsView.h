#pragma once

#include "app/models/Screen.h"
#include "app/screens/setup/SettingsText.h"

#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace plovik {

class AppContext;
class ClaudeCodeSettings;
class CommentarySettings;
class FeatureRows;
class FindingThresholds;
class GlassPillButton;
class InsightsModel;
class LibraryModel;
class MoneySettings;
class Navigator;
class NudgesModel;
class ReadingSettings;
class SettingsIndex;
struct ScreenEnvironment;

// The settings sheet: everything Plovik does, one card per section under the token summary, beside a side index
// that marks the first card in view and jumps to a card. Narrow sheets show the rows in their compact form; wide ones
// the index. The sheet keeps a nudges model of its own for the Claude Code card.
//
// Opening writes nothing. Later changes are followed: the summary file's two switches have the insights model
// write the summary again, and a change of the nudges' switches is saved to nudge.json, then read back into the
// insights model. "Done" (or Return) lowers the navigator's showSettings; buttons that lead to another screen
// close the sheet first and switch the screen once the click is over.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kIdealWidth = 940;
    static constexpr int kIdealHeight = 720;
    static constexpr int kMinWidth = 600;
    static constexpr int kMinHeight = 480;
    // The width assumed before the first measurement: not compact, no index.
    static constexpr int kInitialWidth = 860;
    static constexpr int kJumpMs = 250;

    explicit SettingsView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~SettingsView() override;

    void done();
    // Closes the sheet, then shows the screen unless it is shown already.
    void goToScreen(Screen screen);
    // Scrolls the section's card to the top of the view (as far as the content goes), in a quarter second or at once.
    void jumpTo(SettingsSection section, bool animated = true);

    bool isCompact() const { return SettingsText::isCompact(m_width); }
    int measuredWidth() const { return m_width; }
    std::optional<SettingsSection> current() const;
    NudgesModel& nudges() const { return *m_nudges; }
    SettingsIndex* index() const { return m_index; }
    QScrollArea* scrollArea() const { return m_scroll; }
    GlassPillButton* doneButton() const { return m_done; }
    QWidget* card(SettingsSection section) const { return m_cards[static_cast<size_t>(section)]; }
    ReadingSettings* reading() const { return m_reading; }
    ClaudeCodeSettings* claudeCode() const { return m_claudeCode; }
    CommentarySettings* commentary() const { return m_commentary; }
    MoneySettings* money() const { return m_money; }
    FindingThresholds* findings() const { return m_findings; }
    const QVariantAnimation& jumpAnimation() const { return m_jump; }

    QSize sizeHint() const override { return {kIdealWidth, kIdealHeight}; }
    QSize minimumSizeHint() const override { return {kMinWidth, kMinHeight}; }
    // The column scrolls on its own: at any width the sheet makes do with its least height.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int /*width*/) const override { return kMinHeight; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* buildHeader(ScreenEnvironment& environment);
    QWidget* buildCard(SettingsSection section, QWidget* content);
    void followWidth(int width);
    void updateVisible();

    Navigator& m_navigator;
    InsightsModel& m_insights;
    std::unique_ptr<NudgesModel> m_nudges;
    int m_width = kInitialWidth;
    SettingsIndex* m_index = nullptr;
    QWidget* m_indexLine = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    GlassPillButton* m_done = nullptr;
    ReadingSettings* m_reading = nullptr;
    ClaudeCodeSettings* m_claudeCode = nullptr;
    CommentarySettings* m_commentary = nullptr;
    MoneySettings* m_money = nullptr;
    FindingThresholds* m_findings = nullptr;
    std::array<QWidget*, kAllSettingsSections.size()> m_cards{};
    std::vector<FeatureRows*> m_rowGroups;
    QVariantAnimation m_jump;
};

}  // namespace plovik

#pragma once

#include "app/models/Screen.h"
#include "app/screens/help/Welcome.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace plovik {

class AppContext;
class BenefitCard;
class ElidedLabel;
class GlassPillButton;
class GlassSegmented;
class Hint;
class InsightsModel;
class LibraryModel;
class LinkCard;
class LookTile;
class Navigator;
class PlainLabel;
class ProgressPill;
class ScanProgressPanel;
class Spinner;
class StepRow;
class SymbolIcon;
struct ScreenEnvironment;

// The welcome sheet: a greeting, what Plovik offers, a quick start of four steps that tick themselves off from the
// models and the preferences, a first look at the last 30 days once there are numbers, and links to Help and
// Settings. It keeps no numbers of its own: every change of the library, the insights or a preference it reads
// redraws it, and it writes only through its buttons. Leaving lowers the navigator's showWelcome, which takes it
// down; "Compare plans…" and "Open Settings" raise their sheet a moment later, once this one is gone.
class WelcomeView final : public QWidget {
    Q_OBJECT

public:
    // How long the sheet's exit is given before the next sheet comes up.
    static constexpr int kHandOverMs = 350;

    explicit WelcomeView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~WelcomeView() override;

    const Welcome::State& state() const { return m_state; }
    Welcome::FirstLook firstLook() const { return m_firstLook; }
    // The content width that lays out the benefit cards.
    int contentWidth() const { return m_width; }
    bool benefitsInOneRow() const { return m_benefitsInOneRow; }

    // The actions of the sheet's buttons.
    void choosePlan(Plan plan);
    void comparePlans();
    void showAdvice();
    void openNudges();
    void openHelp();
    void openSettings();
    void goToDashboard();
    void close();

    GlassPillButton* chooseFolderButton() const { return m_chooseFolder; }
    Hint* folderHint() const { return m_folderHint; }
    ElidedLabel* folderPath() const { return m_path; }
    Spinner* folderSpinner() const { return m_folderSpinner; }
    PlainLabel* folderError() const { return m_error; }
    GlassSegmented* planPicker() const { return m_plans; }
    QWidget* comparePlansButton() const { return m_compare; }
    GlassPillButton* adviceButton() const { return m_advice; }
    Hint* adviceHint() const { return m_adviceHint; }
    GlassPillButton* nudgesButton() const { return m_nudges; }
    Hint* nudgesHint() const { return m_nudgesHint; }
    const std::vector<StepRow*>& steps() const { return m_steps; }
    ProgressPill* progressPill() const { return m_progress; }
    const std::vector<LookTile*>& lookTiles() const { return m_tiles; }
    // Pictures of the tiles that went in the change under way, fading out.
    const std::vector<QPointer<QWidget>>& leavingTiles() const { return m_leavingTiles; }
    ScanProgressPanel* readingPanel() const { return m_readingPanel; }
    SymbolIcon* placeholderSymbol() const { return m_placeholderSymbol; }
    PlainLabel* placeholderText() const { return m_placeholderText; }
    QCheckBox* showAtLaunch() const { return m_showAtLaunch; }
    GlassPillButton* closeButton() const { return m_close; }
    GlassPillButton* mainButton() const { return m_main; }
    const std::vector<LinkCard*>& linkCards() const { return m_links; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {Welcome::kMinWidth, Welcome::kMinHeight}; }
    // The sections scroll on their own, so the sheet makes do with its least height in a small window.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int /*width*/) const override { return Welcome::kMinHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBenefits();
    QWidget* buildQuickStart();
    QWidget* buildFolderStep();
    QWidget* buildPlanStep();
    QWidget* buildAdviceStep();
    QWidget* buildNudgesStep();
    QWidget* buildFirstLook();
    QWidget* buildLinks();
    QWidget* buildBottomBar();

    void refresh();
    void refreshFolder();
    void refreshFirstLook();
    void placeTiles(const std::vector<Welcome::TileSpec>& specs);
    // The first look's new content comes in: the tiles grow from 97 % while they fade in, the rest fades in. Tiles
    // that go shrink to 97 % and fade out where they stood.
    void bringInFirstLook();
    void keepLeavingTiles();
    void showFirstLookAt(qreal progress);
    // Ends the change under way: what came in is in, what went is gone.
    void settleFirstLook();
    void placeBenefits();
    void followSpinners();
    // Leaves for a screen, marking the advice seen first when asked.
    void goTo(Screen screen, bool markAdviceSeen);
    void dismiss();

    AppContext& m_context;
    Navigator& m_navigator;
    LibraryModel& m_library;
    InsightsModel& m_insights;

    Welcome::State m_state;
    Welcome::FirstLook m_firstLook = Welcome::FirstLook::placeholder;
    bool m_lookNumbersReady = false;  // numbersReady when the first look was last shown
    bool m_lookChangeOpen = false;    // numbersReady changed in this turn of the event loop
    std::vector<Welcome::TileSpec> m_tileSpecs;
    int m_width = Welcome::kIdealWidth;
    bool m_benefitsInOneRow = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QGridLayout* m_benefitGrid = nullptr;
    std::vector<BenefitCard*> m_benefits;
    ProgressPill* m_progress = nullptr;
    std::vector<StepRow*> m_steps;

    SymbolIcon* m_warningIcon = nullptr;
    SymbolIcon* m_checkIcon = nullptr;
    PlainLabel* m_warning = nullptr;
    GlassPillButton* m_chooseFolder = nullptr;
    ElidedLabel* m_path = nullptr;
    Spinner* m_folderSpinner = nullptr;
    Hint* m_folderHint = nullptr;
    PlainLabel* m_error = nullptr;

    GlassSegmented* m_plans = nullptr;
    QWidget* m_compare = nullptr;
    GlassPillButton* m_advice = nullptr;
    Hint* m_adviceHint = nullptr;
    GlassPillButton* m_nudges = nullptr;
    Hint* m_nudgesHint = nullptr;

    QVBoxLayout* m_figures = nullptr;
    QWidget* m_figuresBox = nullptr;
    std::vector<LookTile*> m_tiles;
    PlainLabel* m_indicative = nullptr;
    QWidget* m_readingBox = nullptr;
    ScanProgressPanel* m_readingPanel = nullptr;
    QWidget* m_placeholderBox = nullptr;
    SymbolIcon* m_placeholderSymbol = nullptr;
    PlainLabel* m_placeholderText = nullptr;

    std::vector<LinkCard*> m_links;
    QCheckBox* m_showAtLaunch = nullptr;
    GlassPillButton* m_close = nullptr;
    GlassPillButton* m_main = nullptr;
    QVariantAnimation m_spin;  // the folder step's spinner; named "spin" for tests
    // The first look's change when the numbers become ready or go; named "firstLook" for tests. What comes in is
    // held weakly: the tiles are replaced whenever their figures change.
    QVariantAnimation m_lookChange;
    std::vector<QPointer<LookTile>> m_enteringTiles;
    std::vector<QPointer<QWidget>> m_enteringFades;
    std::vector<QPointer<QWidget>> m_leavingTiles;
};

}  // namespace plovik

#pragma once

#include "app/models/Period.h"
#include "app/screens/dashboard/DashboardState.h"

#include <QWidget>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

class QTimer;

namespace plovik {

class AdvicePanel;
class AppContext;
class ChatMapPanel;
class DollarTrendPanel;
class EmptyPanel;
class ErrorBanner;
class ExportReportButton;
class GlassSegmented;
class InsightsModel;
class LibraryModel;
class MetricTile;
class Navigator;
class ScanProgressPanel;
class ScreenHero;
class ScreenPage;
class WhereItWentPanel;
struct PeriodView;
struct ScreenEnvironment;

// The first screen of a main window: for the chosen period, the six headline tiles, the advice, the chat map, where
// the money went and the weekly dollar trend; before there are numbers, what the user has to do (choose the logs
// folder, give permission again) or how far the first scan has got.
//
// Computes nothing but its layout and its state: the numbers of a period come from InsightsModel::periodView, worked
// out with the rebuild off the GUI thread. A burst of model changes is drawn once, on the next turn of the event
// loop; the panels are made once and updated in place, and a change of width only moves them.
class DashboardView final : public QWidget {
    Q_OBJECT

public:
    DashboardView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~DashboardView() override;

    Period period() const { return m_period; }
    // What the period control does: stores the period as "dashboardPeriod" and shows it at once.
    void setPeriod(Period period);

    const DashboardState::Layout& numbersLayout() const { return m_layout; }
    DashboardState::Body body() const { return m_body; }

    ScreenPage* page() const { return m_page; }
    ScreenHero* hero() const { return m_hero; }
    ErrorBanner* errorBanner() const { return m_banner; }
    GlassSegmented* periodControl() const { return m_periodControl; }
    ExportReportButton* exportButton() const { return m_export; }
    // The set-up card of the folder and store states, also the locked-out one over the numbers; null otherwise.
    EmptyPanel* folderCard() const { return m_card; }
    // The scan's progress card; null unless it shows.
    ScanProgressPanel* progressCard() const;
    // The numbers' panels: made the first time the numbers show, hidden with them. They are laid out on the next turn
    // of the event loop and drawn over the turns after it, the tiles first.
    const std::array<MetricTile*, 6>& tiles() const { return m_tileWidgets; }
    // Null when the findings hold no entry for the period.
    AdvicePanel* advicePanel() const { return m_advice; }
    ChatMapPanel* chatMap() const { return m_chatMap; }
    WhereItWentPanel* whereItWent() const { return m_whereItWent; }
    DollarTrendPanel* dollarTrend() const { return m_trend; }
    // Something waits for a later turn of the event loop: a refresh, a part of the first numbers to show, or the
    // panels to take the numbers the tiles show.
    bool settling() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Draws again on the next turn; `numbers` when what the numbers show may have changed.
    void scheduleRefresh(bool numbers);
    void refresh();
    void refreshHero(const PeriodView* view);
    void showSetup(DashboardState::Body body);
    // The card of a set-up state (not progress), made again only when its state or text changed.
    void showCard(DashboardState::Body body);
    void showNumbers(const std::shared_ptr<const PeriodView>& view);
    void buildNumbers(const PeriodView& view);
    static void holdRoomWhenHidden(QWidget& part, bool hold);
    // What the turn timer does: shows the next part of the first numbers, then gives the panels the numbers that
    // wait for them.
    void nextTurn();
    void showPanels();
    void makeChatMap();
    // The tiles now; the panels below them now too, or with `panelsLater` on the next turn of the event loop.
    void updateNumbers(const std::shared_ptr<const PeriodView>& shared, bool panelsLater);
    // The advice, chat map, where-it-went and trend of m_panelsView.
    void updatePanels();
    void updateAdvice();
    void arrangeNumbers();
    void applyWidth(int width);
    void clearCard();

    AppContext& m_context;
    Navigator& m_navigator;
    LibraryModel& m_library;
    InsightsModel& m_insights;

    Period m_period;
    DashboardState::Layout m_layout;
    DashboardState::Body m_body = DashboardState::Body::progress;
    bool m_refreshQueued = false;
    bool m_numbersDirty = true;  // the tiles, advice, chat map and where-it-went
    bool m_trendDirty = true;    // the dollar trend, which no period changes
    // A switch of period draws the tiles in its own turn and the panels in the next: both in one turn held the GUI
    // thread longer than a frame over a large store, the first time a period shows most of all.
    bool m_switching = false;
    QTimer* m_turnTimer;
    // How far the first numbers have been laid out and shown.
    bool m_laidOut = false;
    size_t m_shownTiles = 0;
    bool m_panelsShown = false;
    std::shared_ptr<const PeriodView> m_panelsView;

    ScreenPage* m_page;
    ScreenHero* m_hero;
    ErrorBanner* m_banner;
    GlassSegmented* m_periodControl;
    ExportReportButton* m_export;

    // The set-up area: one card at a time.
    QWidget* m_setup;
    EmptyPanel* m_card = nullptr;
    std::optional<DashboardState::Body> m_cardBody;
    QString m_cardText;
    QString m_cardDisabledBecause;  // why its button is off; empty when it is on
    ScanProgressPanel* m_progress = nullptr;

    // The numbers.
    QWidget* m_tiles = nullptr;
    std::array<MetricTile*, 6> m_tileWidgets{};
    QWidget* m_adviceSlot = nullptr;
    AdvicePanel* m_advice = nullptr;
    QWidget* m_charts = nullptr;
    ChatMapPanel* m_chatMap = nullptr;
    int64_t m_chatMapRedLine = 0;
    WhereItWentPanel* m_whereItWent = nullptr;
    DollarTrendPanel* m_trend = nullptr;
};

}  // namespace plovik

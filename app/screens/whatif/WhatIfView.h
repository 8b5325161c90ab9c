#pragma once

#include "app/models/Period.h"
#include "app/screens/whatif/WhatIf.h"

#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace plovik {

class AppContext;
class EmptyPanel;
class ErrorBanner;
class GlassSegmented;
class IndicativeNote;
class InsightsModel;
class KCard;
class LibraryModel;
class MetricTile;
class Navigator;
class ScreenHero;
class ScreenPage;
class WhatIfChatRow;
class WhatIfRunner;
struct ScreenEnvironment;

// The What-if screen: the user picks a habit, its thresholds and a period, and sees what replaying their own chats
// with that habit would have saved, the chats it would change and the assumptions behind the replay.
//
// The habit and each slider's value are stored settings (each habit keeps its own values); the period is the
// Dashboard's. Every change of the habit, the period, the library's data or the rebuild flag asks the runner for a
// new replay; the last result stays on screen until the new one is in. Before the first numbers the screen shows
// only "Reading your chats…". The nouns and assumptions follow the habit picked now, the numbers the last replay.
class WhatIfView final : public QWidget {
    Q_OBJECT

public:
    explicit WhatIfView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~WhatIfView() override;

    WhatIf::Choice choice() const { return m_choice; }
    Period period() const { return m_period; }
    // Shows the period and stores it as the shared choice.
    void choosePeriod(Period period);
    // Shows the habit's sliders and stores the habit.
    void chooseKind(WhatIf::HabitKind kind);
    // As the user moving the slider of `key` to `value` does.
    void setSliderValue(const PreferenceKey& key, int64_t value);
    // The screen shows the hero's badge: a replay runs, the numbers are rebuilt or the logs scanned.
    bool busy() const;

    WhatIfRunner& runner() const { return *m_runner; }
    ScreenHero* hero() const { return m_hero; }
    ErrorBanner* errorBanner() const { return m_banner; }
    GlassSegmented* periodControl() const { return m_periods; }
    // Null while there is an analysis.
    EmptyPanel* emptyPanel() const { return m_empty; }
    // Null without an analysis.
    QWidget* habitPanel() const { return m_habitPanel; }
    GlassSegmented* kindControl() const { return m_kinds; }
    const std::vector<KCard*>& sliderCards() const { return m_cards; }
    // Null until a replay's result is in.
    QWidget* results() const { return m_results; }
    const std::array<MetricTile*, 3>& tiles() const { return m_tiles; }
    const std::vector<WhatIfChatRow*>& chatRows() const { return m_rows; }
    // "and N more", or "None in this period…"; null when neither shows.
    QLabel* chatsFooter() const { return m_chatsFooter; }
    // Why the chats' dollars read "—" (WhatIf::chatsMoneyNote); null until a replay's result is in, hidden when
    // they show.
    QLabel* chatsMoneyNote() const { return m_moneyNote; }
    const std::vector<QLabel*>& assumptionLabels() const { return m_assumptions; }
    IndicativeNote* indicativeNote() const { return m_note; }

    static constexpr int kCardSpacing = 14;

private:
    void buildHeader(AppContext& context);
    void rebuildBody();
    void buildHabitPanel();
    void rebuildSliders();
    void showResults();
    void buildResults();
    void dropResults();
    QWidget* chatsCard();
    QWidget* assumptionsCard();
    void fillChats(const WhatIfResult& result);
    void fillAssumptions(const WhatIfResult& result);
    void requestReplay(bool always);
    void updateBadge();
    void updateBanner();

    AppContext& m_context;
    Navigator& m_navigator;
    LibraryModel& m_library;
    InsightsModel& m_insights;
    WhatIf::Choice m_choice;
    Period m_period = Period::week;
    std::optional<WhatIf::Key> m_requested;
    WhatIfRunner* m_runner = nullptr;

    ScreenPage* m_page = nullptr;
    ScreenHero* m_hero = nullptr;
    ErrorBanner* m_banner = nullptr;
    GlassSegmented* m_periods = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    EmptyPanel* m_empty = nullptr;
    QWidget* m_habitPanel = nullptr;
    GlassSegmented* m_kinds = nullptr;
    QWidget* m_sliderRow = nullptr;
    std::vector<KCard*> m_cards;
    // The results are built with the first replay's numbers and filled in place by every later one (a slider
    // drag replays many times); rows and assumption lines beyond those shown now stay hidden for the next.
    QWidget* m_results = nullptr;
    std::array<MetricTile*, 3> m_tiles{};
    QWidget* m_rowBox = nullptr;
    std::vector<WhatIfChatRow*> m_rowPool;
    std::vector<WhatIfChatRow*> m_rows;  // the first of the pool, shown
    QLabel* m_noneLabel = nullptr;
    QLabel* m_moreLabel = nullptr;
    QLabel* m_chatsFooter = nullptr;  // whichever of the two shows
    QLabel* m_moneyNote = nullptr;
    QWidget* m_assumptionBox = nullptr;
    std::vector<std::pair<QWidget*, QLabel*>> m_assumptionPool;  // a line and its text
    std::vector<QLabel*> m_assumptions;                          // the texts shown
    IndicativeNote* m_note = nullptr;
};

}  // namespace plovik

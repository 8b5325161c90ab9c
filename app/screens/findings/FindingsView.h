#pragma once

#include "app/models/InsightsModel.h"
#include "app/models/Period.h"
#include "core/findings/Finding.h"

#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>
#include <vector>

class QGridLayout;
class QVBoxLayout;

namespace plovik {

class AdvicePanel;
class CopySummaryButton;
class EmptyPanel;
class ErrorBanner;
class ExportReportButton;
class FindingPanel;
class GlassSegmented;
class LibraryModel;
class Navigator;
class ScreenHero;
class ScreenPage;
struct ScreenEnvironment;

// The Findings screen: for the period picked it shows the ranked advice, then one panel per finding of that
// period, with buttons to copy the summary for Claude, export the period's report and open the help page.
//
// The body is rebuilt whenever the numbers, the plan or the period change; model changes are gathered into one
// rebuild on the next event-loop turn, so a rebuild's several announcements cost one body. The layout follows the
// page's width: panels two by two from kWideWidth, the advice's rows in two columns from kAdviceRowsWidth.
//
// Each time the view is shown it takes the navigator's focusFinding (clearing it at once) and, on the next turn,
// brings that finding's panel to the top of the page.
class FindingsView final : public QWidget {
    Q_OBJECT

public:
    enum class Body { reading, findings, nothing };

    FindingsView(ScreenEnvironment& environment, QWidget* parent = nullptr);
    ~FindingsView() override;

    // The body shown: "Reading your chats…" before the first numbers, the findings page when the period has
    // findings (of any tone), else "Nothing to fix in this period".
    static Body bodyFor(bool hasAnalysis, const FindingsByPeriod* findings, Period period);
    // Where panel `index` stands: two to a row when wide, else one under the other.
    struct Cell {
        int row = 0;
        int column = 0;
        bool operator==(const Cell&) const = default;
    };
    static Cell cellOf(int index, bool wide);
    static bool isWide(int pageWidth) { return pageWidth >= kWideWidth; }
    static int adviceRowColumns(int pageWidth) { return pageWidth >= kAdviceRowsWidth ? 2 : 1; }

    Period period() const { return m_period; }
    // Shows the period and stores it as the shared choice.
    void choosePeriod(Period period);
    Body body() const { return m_body; }
    int pageWidth() const { return m_width; }

    ScreenPage* page() const { return m_page; }
    ScreenHero* hero() const { return m_hero; }
    ErrorBanner* errorBanner() const { return m_banner; }
    CopySummaryButton* copyButton() const { return m_copy; }
    ExportReportButton* exportButton() const { return m_export; }
    GlassSegmented* periodControl() const { return m_periods; }
    // Null unless the body is the findings page.
    AdvicePanel* advicePanel() const { return m_advice; }
    EmptyPanel* emptyPanel() const { return m_empty; }
    QGridLayout* panelGrid() const { return m_grid; }
    // The finding panels in the period's order; empty unless the body is the findings page.
    const std::vector<FindingPanel*>& panels() const { return m_panels; }
    // The panel of the finding with that code; null when the page has none.
    FindingPanel* panel(const QString& code) const;

    // Brings the finding's panel to the top of the page (as far as the page scrolls), with a short animation or at
    // once. A code that no panel has scrolls nowhere and gives false.
    bool scrollToFinding(const QString& code, bool animated);
    // The animated scroll; named "scroll" for tests.
    QVariantAnimation& scrollAnimation() { return m_scroll; }

    static constexpr int kWideWidth = 1480;
    static constexpr int kAdviceRowsWidth = 1300;
    static constexpr int kAdviceItems = 5;
    static constexpr int kGridSpacing = 18;
    static constexpr int kScrollMs = 300;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a body was built from; an equal one needs no rebuild.
    struct Inputs {
        bool hasAnalysis = false;
        FindingsSnapshot findings;
        Period period = Period::week;
        Plan plan = Plan::api;
        std::optional<double> rate;
        bool operator==(const Inputs&) const = default;
    };

    void buildHeader(ScreenEnvironment& environment);
    Inputs currentInputs() const;
    void scheduleRefresh();
    void refresh();
    void rebuildBody();
    void clearBody();
    void buildFindingsPage(FindingsSnapshot snapshot, const std::vector<Finding>& findings);
    void buildAdvice();
    void placePanels();
    void pageWidthChanged(int width);
    void updateBadge();
    void updateBanner();
    void takeFocus();

    AppContext& m_context;
    Navigator& m_navigator;
    LibraryModel& m_library;
    InsightsModel& m_insights;
    Period m_period = Period::week;
    int m_width = 1000;  // until the page reports its own
    Body m_body = Body::reading;
    std::optional<Inputs> m_built;
    bool m_refreshPending = false;

    ScreenPage* m_page = nullptr;
    ScreenHero* m_hero = nullptr;
    ErrorBanner* m_banner = nullptr;
    CopySummaryButton* m_copy = nullptr;
    ExportReportButton* m_export = nullptr;
    GlassSegmented* m_periods = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    EmptyPanel* m_empty = nullptr;
    AdvicePanel* m_advice = nullptr;
    QWidget* m_panelBox = nullptr;
    QGridLayout* m_grid = nullptr;
    std::vector<FindingPanel*> m_panels;
    // The page's findings, for rebuilding the advice at another width: a list of the shared snapshot, held with it.
    FindingsSnapshot m_snapshot;
    const std::vector<Finding>* m_findings = nullptr;
    int m_adviceRowColumns = 1;
    bool m_wide = false;
    QVariantAnimation m_scroll;
};

}  // namespace plovik

#pragma once

#include "core/analysis/Plan.h"
#include "core/analysis/PlanComparison.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QVBoxLayout;

namespace plovik {

class AppContext;
class GlassPillButton;
class GlassSegmented;
class InsightsModel;
class LibraryModel;
class Navigator;
class PlanAssumptionsCard;
class PlanComparisonTable;
class PlanVerdictCard;
class ScreenPage;
class Spinner;
struct ScreenEnvironment;

// The compare-plans sheet: how the last 90 days would have gone on each subscription plan and on paying per use,
// for the plan picked (the stored one when it opens) and the plan history the user records here. The comparison is
// worked out off the GUI thread and asked for again whenever its key changes (the plan looked at, the model's
// numbers, the stored history); the spinner stands in for the cards meanwhile, and a comparison whose key is no
// longer the sheet's is dropped. The cards of a comparison that lands are made one per turn of the event loop, above
// the spinner, which turns (and the sheet stays `loading`) until the last is in. The sheet never changes the stored
// plan; "Done" (or Return) lowers the navigator's showPlans, which takes it down.
class ComparePlansView final : public QWidget {
    Q_OBJECT

public:
    using Compare = std::function<QFuture<std::optional<PlanComparison>>(Plan plan)>;
    enum class Body { loading, empty, comparison };

    // Comparisons come from `compare`, or from the insights model without one.
    explicit ComparePlansView(ScreenEnvironment& environment, Compare compare = {}, QWidget* parent = nullptr);
    ~ComparePlansView() override;

    Plan current() const { return m_current; }
    bool loading() const { return m_loading; }
    const std::optional<PlanComparison>& result() const { return m_result; }
    Body body() const;
    // What the comparison shown, or under way, was asked for.
    const QString& key() const { return m_key; }

    // The plan picker's choice, and the "Before that" and "until" choices.
    void choosePlan(Plan plan);
    void choosePrevious(std::optional<Plan> previous);
    void chooseChangeDate(QDate date);
    void done();

    GlassSegmented* planPicker() const { return m_planPicker; }
    QLabel* planNote() const { return m_note; }
    QComboBox* previousPicker() const { return m_previous; }
    QDateEdit* changeDate() const { return m_date; }
    QLabel* untilLabel() const { return m_until; }
    GlassPillButton* doneButton() const { return m_done; }
    Spinner* spinner() const { return m_spinner; }
    QLabel* emptyNote() const { return m_empty; }
    PlanVerdictCard* verdictCard() const { return m_verdict; }
    PlanComparisonTable* table() const { return m_table; }
    PlanAssumptionsCard* assumptionsCard() const { return m_assumptions; }

    QSize sizeHint() const override { return {kIdealWidth, kIdealHeight}; }
    QSize minimumSizeHint() const override { return {kMinWidth, kMinHeight}; }
    // The body scrolls on its own, so at any width the sheet makes do with its least height: a sheet host that
    // clamps it to a small window then shrinks it, and the header stays in view.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int /*width*/) const override { return kMinHeight; }

    static constexpr int kIdealWidth = 860;
    static constexpr int kIdealHeight = 760;
    static constexpr int kMinWidth = 640;
    static constexpr int kMinHeight = 480;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildHeader(ScreenEnvironment& environment);
    QWidget* buildPlanRow();
    QWidget* buildHistoryRow();
    void updatePlanBlock();
    void requestComparison();
    void comparisonArrived(const QString& key);
    void showBody();
    void clearBody();
    void addNextCard(uint64_t build);
    void followSpinner();
    QString emptyText() const;

    AppContext& m_context;
    Navigator& m_navigator;
    InsightsModel& m_insights;
    LibraryModel& m_library;
    Compare m_compare;

    Plan m_current = Plan::pro;
    std::optional<Plan> m_previousFor;  // the plan the "Before that" options were made for
    std::optional<PlanComparison> m_result;
    bool m_loading = true;
    QString m_key;
    uint64_t m_build = 0;  // the newest making of cards; an older one's next turn does nothing
    // The comparison under way; replaced by the next one, so an older one never arrives.
    std::unique_ptr<QFutureWatcher<std::optional<PlanComparison>>> m_watcher;

    ScreenPage* m_page = nullptr;
    GlassPillButton* m_done = nullptr;
    GlassSegmented* m_planPicker = nullptr;
    QLabel* m_note = nullptr;
    QComboBox* m_previous = nullptr;
    QLabel* m_until = nullptr;
    QDateEdit* m_date = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    Spinner* m_spinner = nullptr;
    QLabel* m_empty = nullptr;
    PlanVerdictCard* m_verdict = nullptr;
    PlanComparisonTable* m_table = nullptr;
    PlanAssumptionsCard* m_assumptions = nullptr;
    QVariantAnimation m_spin;  // the spinner's angle; named "spin" for tests
};

}  // namespace plovik

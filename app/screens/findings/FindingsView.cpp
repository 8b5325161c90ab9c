/*
 * Builds the Findings screen: a hero header with copy, export, period picker and help; an error
 * banner; and a body rebuilt from the insights model for the chosen period. Model signals are
 * gathered into one queued refresh, and rebuildBody compares the current inputs with those of the
 * last build, so a signal that changes none of them leaves the widgets alone. The body is a
 * reading placeholder, an empty notice, or advice above a grid of FindingPanels laid out in one or
 * two columns by page width. Each panel's object name is its finding's focus code, which
 * scrollToFinding uses to jump to it, from an advice item or from the navigator's pending focus
 * when the view is shown.
 */
#include "app/screens/findings/FindingsView.h"

#include "app/look/Palette.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/dashboard/DashboardState.h"
#include "app/screens/export/ExportReportButton.h"
#include "app/screens/export/ReportExport.h"
#include "app/screens/findings/AdvicePanel.h"
#include "app/screens/findings/CopySummaryButton.h"
#include "app/screens/findings/FindingPanel.h"
#include "app/widgets/Badge.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace plovik {
namespace {

const QString kAdviceNote =
    QStringLiteral("Savings overlap (a big comeback is often also a red-line chat), so don't add them up.");

// The raw form of a period is both the segment's value and its label, and periodFromRaw turns a
// picked value back into a Period.
QString rawText(Period period) {
    return QString::fromLatin1(toRaw(period));
}

}  // namespace

FindingsView::FindingsView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      m_context(environment.context),
      m_navigator(environment.navigator),
      m_library(environment.library),
      m_insights(environment.insights),
      m_period(DashboardState::storedPeriod(environment.context.preferences())) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new ScreenPage(this);
    layout->addWidget(m_page);

    // Built first, so the hero sits above the banner and body in the page's order of added
    // widgets.
    buildHeader(environment);
    m_banner = new ErrorBanner(QString(), this);
    m_page->addWidget(m_banner);
    auto* bodyBox = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(bodyBox);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(ScreenPage::kSpacing);
    m_page->addWidget(bodyBox);

    m_scroll.setObjectName(QStringLiteral("scroll"));
    m_scroll.setDuration(kScrollMs);
    m_scroll.setEasingCurve(QEasingCurve::InOutCubic);
    // Each animated value is written straight onto the page's scroll bar; the animation only runs
    // from scrollToFinding.
    connect(&m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_page->verticalScrollBar()->setValue(value.toInt()); });

    connect(m_page, &ScreenPage::widthChanged, this, &FindingsView::pageWidthChanged);
    // These changes only schedule a refresh, so several of them in one turn cost a single rebuild.
    for (auto signal : {&InsightsModel::analysisChanged, &InsightsModel::findingsChanged, &InsightsModel::planChanged,
                        &InsightsModel::planMoneyChanged})
        connect(&m_insights, signal, this, &FindingsView::scheduleRefresh);
    connect(&m_insights, &InsightsModel::buildingChanged, this, &FindingsView::updateBadge);
    connect(&m_library, &LibraryModel::scanningChanged, this, &FindingsView::updateBadge);
    connect(&m_insights, &InsightsModel::errorChanged, this, &FindingsView::updateBanner);
    for (const auto signal : {&LibraryModel::errorChanged, &LibraryModel::scanFailureChanged, &LibraryModel::storeChanged})
        connect(&m_library, signal, this, &FindingsView::updateBanner);
    // Another screen storing a new period switches this view too; the stored != m_period check
    // means the store made inside choosePeriod comes back here and stops.
    connect(&m_context.preferences(), &Preferences::changed, this, [this](const QString& key) {
        if (key != Preferences::name(PreferenceKeys::dashboardPeriod)) return;
        if (const Period stored = DashboardState::storedPeriod(m_context.preferences()); stored != m_period)
            choosePeriod(stored);
    });

    // The first state is built at once rather than queued, so the view is never shown empty.
    updateBadge();
    updateBanner();
    rebuildBody();
}

FindingsView::~FindingsView() = default;

void FindingsView::buildHeader(ScreenEnvironment& environment) {
    m_hero = new ScreenHero(QStringLiteral("Findings"),
                            QStringLiteral("What cost the most, the chats behind it, and the one thing to change."),
                            ScreenHero::BadgeText{QStringLiteral("Updating\u2026"), Palette::accentBlue}, this);
    auto* trailing = new QWidget(m_hero);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    m_copy = new CopySummaryButton(m_insights, m_context.clock(), trailing);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);

    m_export = new ExportReportButton(
        m_context, [this] { return ReportExport::capture(m_insights, m_period, m_context.clock().now()); }, trailing);
    m_export->setNumbersAvailable(m_insights.hasNumbers());
    connect(&m_insights, &InsightsModel::analysisChanged, m_export,
            [this] { m_export->setNumbersAvailable(m_insights.hasNumbers()); });
    row->addWidget(m_export, 0, Qt::AlignVCenter);

    m_periods = new GlassSegmented(trailing);
    std::vector<GlassSegmented::Option> options;
    for (const Period period : kAllPeriods) options.push_back({rawText(period), rawText(period), QString()});
    m_periods->setOptions(std::move(options));
    m_periods->setTextSize(13);
    m_periods->setShowLabels(true);
    m_periods->setSelection(rawText(m_period));
    connect(m_periods, &GlassSegmented::activated, this, [this](const QVariant& value) {
        if (const std::optional<Period> period = periodFromRaw(value.toString())) choosePeriod(*period);
    });
    row->addWidget(m_periods, 0, Qt::AlignVCenter);

    row->addWidget(new HelpButton(QStringLiteral("findings"), false, environment.context.preferences(),
                                  environment.context.commands(), trailing),
                   0, Qt::AlignVCenter);
    m_hero->addTrailing(trailing);
    m_page->addWidget(m_hero);
}

// No analysis yet reads as still reading; a missing map, a period absent from it, or an empty list
// all read as nothing to fix.
FindingsView::Body FindingsView::bodyFor(bool hasAnalysis, const FindingsByPeriod* findings, Period period) {
    if (!hasAnalysis) return Body::reading;
    if (findings) {
        const auto found = findings->find(period);
        if (found != findings->end() && !found->second.empty()) return Body::findings;
    }
    return Body::nothing;
}

// Wide grids fill two per row: index 5 goes to row 2, column 1; narrow grids give index 5 row 5,
// column 0.
FindingsView::Cell FindingsView::cellOf(int index, bool wide) {
    return wide ? Cell{index / 2, index % 2} : Cell{index, 0};
}

// The selector and preference are updated even when the period is unchanged; only a real change
// rebuilds the body.
void FindingsView::choosePeriod(Period period) {
    const bool changed = period != m_period;
    m_period = period;
    m_periods->setSelection(rawText(period));
    DashboardState::storePeriod(m_context.preferences(), period);
    if (changed) rebuildBody();
}

// Linear search over the panels by the focus code set as each one's object name; null when the
// body shows no such finding.
FindingPanel* FindingsView::panel(const QString& code) const {
    for (FindingPanel* shown : m_panels)
        if (shown->objectName() == code) return shown;
    return nullptr;
}

FindingsView::Inputs FindingsView::currentInputs() const {
    const Money money = m_insights.moneyForPeriod(m_period);
    // Plan and rate are part of the inputs so a money change rebuilds the panels even when the
    // findings stay the same.
    return Inputs{m_insights.analysis() != nullptr, m_insights.findings(), m_period, money.plan, money.rate};
}

void FindingsView::scheduleRefresh() {
    // A refresh already queued for this turn covers later signals too.
    if (m_refreshPending) return;
    m_refreshPending = true;
    QMetaObject::invokeMethod(this, &FindingsView::refresh, Qt::QueuedConnection);
}

void FindingsView::refresh() {
    m_refreshPending = false;
    rebuildBody();
}

void FindingsView::rebuildBody() {
    const Inputs inputs = currentInputs();
    // Nothing in the inputs changed since the last build, so the existing panels stay in place.
    if (m_built == inputs) return;
    m_built = inputs;
    clearBody();
    m_body = bodyFor(inputs.hasAnalysis, inputs.findings.get(), inputs.period);
    switch (m_body) {
        case Body::reading:
            m_empty = new EmptyPanel(QStringLiteral("hourglass"), QStringLiteral("Reading your chats\u2026"),
                                     QStringLiteral("Findings appear once Plovik has read your logs."));
            m_bodyLayout->addWidget(m_empty);
            break;
        case Body::nothing:
            m_empty =
                new EmptyPanel(QStringLiteral("checkmark.seal.fill"), QStringLiteral("Nothing to fix in this period"),
                               QStringLiteral("No habit crossed a threshold. Try a longer period to look further "
                                              "back."));
            m_bodyLayout->addWidget(m_empty);
            break;
        case Body::findings:
            // at() cannot miss here: bodyFor returned findings only when the period is in the map
            // with at least one finding.
            buildFindingsPage(inputs.findings, inputs.findings->at(inputs.period));
            break;
    }
}

void FindingsView::clearBody() {
    // Stopped first, since a running animation would keep writing into the scroll bar while the
    // body is torn down.
    m_scroll.stop();
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_empty = nullptr;
    m_advice = nullptr;
    m_panelBox = nullptr;
    m_grid = nullptr;
    m_panels.clear();
    m_findings = nullptr;
    // The snapshot goes last, after the panels and the pointer into its findings have been
    // dropped.
    m_snapshot.reset();
}

void FindingsView::buildFindingsPage(FindingsSnapshot snapshot, const std::vector<Finding>& findings) {
    // Kept for as long as the panels live, so the vector m_findings points into stays valid;
    // clearBody releases both together.
    m_snapshot = std::move(snapshot);
    m_findings = &findings;
    buildAdvice();
    m_panelBox = new QWidget;
    m_grid = new QGridLayout(m_panelBox);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGridSpacing);
    const Money money = m_insights.moneyForPeriod(m_period);
    const auto open = [this](const QString& chat) { m_navigator.goToChat(chat); };
    for (const Finding& finding : *m_findings) {
        auto* shown = new FindingPanel(m_context, finding, money, open, m_panelBox);
        shown->setObjectName(DashboardState::focusCode(finding.kind));
        m_panels.push_back(shown);
    }
    // Uses the last width the page reported, so a rebuild matches the current layout without
    // waiting for a resize.
    m_wide = isWide(m_width);
    placePanels();
    m_bodyLayout->addWidget(m_panelBox);
}

void FindingsView::buildAdvice() {
    const Money money = m_insights.moneyForPeriod(m_period);
    m_adviceRowColumns = adviceRowColumns(m_width);
    auto* advice = new AdvicePanel(
        m_context, plovik::buildAdvice(*m_findings, kAdviceItems, findingStyle(money)), money, 1, m_adviceRowColumns,
        kAdviceNote, [this](Finding::Kind kind) { scrollToFinding(DashboardState::focusCode(kind), true); });
    // An existing advice panel is swapped in its own layout slot: replaceWidget hands back the old
    // layout item, which is deleted along with the old widget. Otherwise the new one goes first,
    // above the panel grid.
    if (m_advice) {
        delete m_bodyLayout->replaceWidget(m_advice, advice);
        delete m_advice;
    } else {
        m_bodyLayout->insertWidget(0, advice);
    }
    m_advice = advice;
}

void FindingsView::placePanels() {
    // Every panel leaves the grid before any is placed again, so a switch between one and two
    // columns leaves none in its old cell.
    for (FindingPanel* shown : m_panels) m_grid->removeWidget(shown);
    for (size_t i = 0; i < m_panels.size(); ++i) {
        const Cell cell = cellOf(static_cast<int>(i), m_wide);
        // Side by side, a panel takes its column's width even when its rows would like more: otherwise two wide
        // panels push the page past the window and its header out of reach.
        QSizePolicy policy = m_panels[i]->sizePolicy();
        policy.setHorizontalPolicy(m_wide ? QSizePolicy::Ignored : QSizePolicy::Preferred);
        m_panels[i]->setSizePolicy(policy);
        m_grid->addWidget(m_panels[i], cell.row, cell.column, Qt::AlignTop);
    }
    // Two equal columns when wide, so that a lone last panel keeps the left column's width and the right cell
    // stays empty.
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, m_wide ? 1 : 0);
}

void FindingsView::pageWidthChanged(int width) {
    // Remembered even when no findings are shown, so the next build starts at the right width.
    m_width = width;
    if (m_body != Body::findings) return;
    // Advice is rebuilt only when its row columns change, and panels are moved only when the wide
    // layout flips, not on every pixel of resize.
    if (adviceRowColumns(width) != m_adviceRowColumns) buildAdvice();
    if (isWide(width) != m_wide) {
        m_wide = isWide(width);
        placePanels();
    }
}

void FindingsView::updateBadge() {
    // Shown while either model is still working, so the header says the figures may still change.
    m_hero->badge()->setVisible(m_insights.building() || m_library.scanning());
}

void FindingsView::updateBanner() {
    const std::optional<QString> problem = DashboardState::bannerText(m_library.problem(), m_insights.error());
    m_banner->setText(problem.value_or(QString()));
    // With no problem the banner is emptied and hidden.
    m_banner->setVisible(problem.has_value());
}

void FindingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window; only a
    // show made by the application takes a pending focus.
    if (!event->spontaneous()) takeFocus();
}

void FindingsView::takeFocus() {
    const std::optional<QString> code = m_navigator.focusFinding();
    if (!code) return;
    // The pending focus is cleared at once so a later show does not scroll to it again.
    m_navigator.setFocusFinding(std::nullopt);
    // On the next turn: the page has been laid out at its shown size by then.
    QMetaObject::invokeMethod(
        this, [this, code = *code] { scrollToFinding(code, false); }, Qt::QueuedConnection);
}

bool FindingsView::scrollToFinding(const QString& code, bool animated) {
    FindingPanel* target = panel(code);
    // False when no panel carries the code, for instance while the body shows a placeholder.
    if (!target) return false;
    // Layouts still waiting to run would move the panel after it was measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = m_page->verticalScrollBar();
    // Clamped to the scroll range: a panel 1800 pixels down with a maximum of 1200 scrolls to
    // 1200, so the animation ends where the bar actually stops.
    const int top = std::min(target->mapTo(m_page->widget(), QPoint(0, 0)).y(), bar->maximum());
    // A scroll already running is stopped so it cannot overwrite the new position.
    m_scroll.stop();
    if (!animated) {
        bar->setValue(top);
        return true;
    }
    m_scroll.setStartValue(bar->value());
    m_scroll.setEndValue(top);
    m_scroll.start();
    return true;
}

}  // namespace plovik

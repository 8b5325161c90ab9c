/*
 * Runs the compare-plans sheet: a fixed header above a ScreenPage that holds the plan and history
 * pickers, followed by a body box whose contents are swapped by state. Model signals and picker
 * choices feed updatePlanBlock, which refreshes the pickers, and requestComparison, which builds a
 * key from the plan, numbers version and history and starts a new future only when that key
 * changes. When a result lands, comparisonArrived hands over to addNextCard, which adds one card
 * per queued call above the spinner frame. m_build, bumped by each clearBody, stops any older
 * chain. followSpinner ties the angle animation to whether a spinner exists and the sheet is
 * visible.
 */
#include "app/screens/plans/ComparePlansView.h"

#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/Clock.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/plans/ComparePlans.h"
#include "app/screens/plans/ComparePlansCards.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/Spinner.h"
#include "app/widgets/TextLabels.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace plovik {
namespace {

constexpr int kSideMargin = 24;
// Both picker rows give their title this fixed width, so the plan picker and the history combo
// start at the same x.
constexpr int kLabelWidth = 80;
constexpr int kSpinnerSide = 16;
// The angle goes from 0 to 360 over 1000 ms, so the spinner makes one full turn per second.
constexpr int kSpinMs = 1000;
constexpr int kStateMinHeight = 120;

QString rawText(Plan plan) {
    // Used as the value of the plan picker's options and the history combo's items; planFromRaw
    // turns it back into a Plan.
    return QString::fromLatin1(toRaw(plan));
}

PlainLabel* rowTitle(const QString& text, QWidget* parent) {
    PlainLabel* label =
        TextLabels::plainLabel(text, Fonts::ui(13, Fonts::Weight::semibold), Palette::textSecondary, parent);
    label->setFixedWidth(kLabelWidth);
    return label;
}

QHBoxLayout* plainRow(QWidget* owner, int spacing) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QDate localDate(Instant moment) {
    // Instant holds microseconds, and dividing by 1000 gives the milliseconds Qt expects; for
    // example, 1,000,000 µs becomes 1000 ms. The date is taken in local time.
    return QDateTime::fromMSecsSinceEpoch(moment.micros / 1000).date();
}

}  // namespace

ComparePlansView::ComparePlansView(ScreenEnvironment& environment, Compare compare, QWidget* parent)
    : QWidget(parent),
      m_context(environment.context),
      m_navigator(environment.navigator),
      m_insights(environment.insights),
      m_library(environment.library),
      m_compare(std::move(compare)) {
    // Without an injected function, comparisons come from the insights model for whichever plan is
    // asked for.
    if (!m_compare) m_compare = [this](Plan plan) { return m_insights.comparePlans(plan); };
    setMinimumSize(kMinWidth, kMinHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(environment));

    m_page = new ScreenPage(this);
    m_page->column()->setContentsMargins(kSideMargin, 18, kSideMargin, 18);
    layout->addWidget(m_page, 1);

    auto* planBlock = new QWidget(this);
    auto* planColumn = new QVBoxLayout(planBlock);
    planColumn->setContentsMargins(0, 0, 0, 0);
    planColumn->setSpacing(10);
    planColumn->addWidget(buildPlanRow());
    planColumn->addWidget(buildHistoryRow());
    m_page->addWidget(planBlock);

    auto* bodyBox = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(bodyBox);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_bodyLayout->setSpacing(ScreenPage::kSpacing);
    m_page->addWidget(bodyBox);

    m_spin.setParent(this);  // found by its name; as a member it leaves the children before the sheet goes
    m_spin.setObjectName(QStringLiteral("spin"));
    m_spin.setDuration(kSpinMs);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    // A loop count of -1 repeats until followSpinner stops it.
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& angle) {
        // When no spinner is shown, m_spinner is null and the angle is dropped.
        if (m_spinner) m_spinner->setAngle(angle.toReal());
    });

    // A change of the stored plan refreshes only the pickers and note; the comparison key is built
    // from the plan looked at, not the stored one.
    connect(&m_insights, &InsightsModel::planChanged, this, &ComparePlansView::updatePlanBlock);
    // A history change touches both the "Before that" row and the comparison key, so it does both.
    connect(&m_insights, &InsightsModel::planHistoryChanged, this, [this] {
        updatePlanBlock();
        requestComparison();
    });
    connect(&m_insights, &InsightsModel::numbersVersionChanged, this, &ComparePlansView::requestComparison);
    connect(&m_library, &LibraryModel::lastRunChanged, this, [this] {
        // Only an empty note on screen needs updating; otherwise m_empty is null.
        if (m_empty) m_empty->setText(emptyText());
    });

    // The sheet opens on the stored plan; with pay-per-use stored it stays on Pro, which is not the user's plan.
    m_current = ComparePlans::openingPlan(m_insights.plan());
    updatePlanBlock();
    requestComparison();
}

ComparePlansView::~ComparePlansView() = default;

QWidget* ComparePlansView::buildHeader(ScreenEnvironment& environment) {
    auto* header = new QWidget(this);
    QHBoxLayout* row = plainRow(header, 12);
    row->setContentsMargins(kSideMargin, 22, kSideMargin, 14);

    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(TextLabels::plainLabel(QStringLiteral("Compare plans"), Fonts::ui(26, Fonts::Weight::heavy),
                                             Palette::textPrimary, header));
    titles->addWidget(TextLabels::plainLabel(QStringLiteral("The last 90 days on each plan, from your own logs."),
                                             Fonts::ui(13), Palette::textSecondary, header));
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(new HelpButton(QStringLiteral("plans"), false, environment.context.preferences(),
                                  environment.context.commands(), header),
                   0, Qt::AlignVCenter);
    m_done = new GlassPillButton(QStringLiteral("Done"), GlassPillButton::Kind::primary, header);
    connect(m_done, &QAbstractButton::clicked, this, &ComparePlansView::done);
    row->addWidget(m_done, 0, Qt::AlignVCenter);
    return header;
}

QWidget* ComparePlansView::buildPlanRow() {
    auto* box = new QWidget(this);
    QHBoxLayout* row = plainRow(box, 12);
    row->addWidget(rowTitle(QStringLiteral("Your plan"), box));
    m_planPicker = new GlassSegmented(box);
    std::vector<GlassSegmented::Option> options;
    for (const Plan plan : ComparePlans::kSubscriptionPlans)
        options.push_back({rawText(plan), ComparePlans::planTitle(plan), QString()});
    m_planPicker->setOptions(std::move(options));
    m_planPicker->setTextSize(13);
    connect(m_planPicker, &GlassSegmented::activated, this, [this](const QVariant& value) {
        // A value that planFromRaw cannot read is ignored.
        if (const std::optional<Plan> plan = planFromRaw(value.toString().toStdString())) choosePlan(*plan);
    });
    row->addWidget(m_planPicker, 0, Qt::AlignVCenter);
    m_note = TextLabels::plainLabel({}, Fonts::ui(12), Palette::textTertiary, box);
    row->addWidget(m_note, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return box;
}

QWidget* ComparePlansView::buildHistoryRow() {
    auto* box = new QWidget(this);
    QHBoxLayout* row = plainRow(box, 12);
    row->addWidget(rowTitle(QStringLiteral("Before that"), box));
    m_previous = new QComboBox(box);
    FocusRing::followStandard(*m_previous);
    m_previous->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_previous, &QComboBox::activated, this,
            [this](int index) { choosePrevious(planFromRaw(m_previous->itemData(index).toString().toStdString())); });
    row->addWidget(m_previous, 0, Qt::AlignVCenter);
    m_until = TextLabels::plainLabel(QStringLiteral("until"), Fonts::ui(13), Palette::textSecondary, box);
    row->addWidget(m_until, 0, Qt::AlignVCenter);
    m_date = new QDateEdit(box);
    m_date->setCalendarPopup(true);
    // The date is shown in the user's short locale format.
    m_date->setDisplayFormat(userLocale().dateFormat(QLocale::ShortFormat));
    // userDateChanged fires only on user edits, and updatePlanBlock also blocks it while setting
    // the date itself.
    connect(m_date, &QDateEdit::userDateChanged, this, &ComparePlansView::chooseChangeDate);
    row->addWidget(m_date, 0, Qt::AlignVCenter);
    PlainLabel* reading =
        TextLabels::plainLabel(QStringLiteral("Each limit stop is read against the plan you had when it happened."),
                               Fonts::ui(12), Palette::textTertiary, box);
    // Wraps in a narrow sheet rather than pushing the page past its right edge.
    reading->setWordWrap(true);
    row->addWidget(reading, 1, Qt::AlignVCenter);
    return box;
}

// The pickers and the note as the plan looked at and the stored history stand now.
void ComparePlansView::updatePlanBlock() {
    // This runs after the plan or history changes, so the picker and note follow m_current rather
    // than the stored plan.
    m_planPicker->setSelection(rawText(m_current));
    const std::optional<QString> note = ComparePlans::planNote(m_current, m_insights.plan());
    m_note->setText(note.value_or(QString()));
    m_note->setVisible(note.has_value());

    const std::optional<PlanHistory> matching = m_insights.planHistoryMatching(m_current);
    // The blocker silences the combo for the rest of this method, so refilling and reselecting it
    // emit nothing.
    const QSignalBlocker quietPicker(m_previous);
    // The options change with the plan looked at only; refilling them as the picker reports a choice would pull its
    // items away under it.
    if (m_previousFor != m_current) {
        m_previousFor = m_current;
        m_previous->clear();
        for (const std::optional<Plan>& option : ComparePlans::previousOptions(m_current))
            m_previous->addItem(ComparePlans::previousTitle(option), option ? rawText(*option) : QString());
    }
    // When previousShown gives no plan, the lookup uses an empty QString, the same data stored for
    // the combo's no-plan option. findData returns -1 if nothing matches, which leaves the combo
    // with no item selected.
    m_previous->setCurrentIndex(m_previous->findData(
        ComparePlans::previousShown(matching) ? rawText(*ComparePlans::previousShown(matching)) : QString()));

    // "until" and the date edit are shown and hidden together, only when the matching history has
    // a change date.
    const bool dated = ComparePlans::showsChangeDate(matching);
    m_until->setVisible(dated);
    m_date->setVisible(dated);
    if (dated) {
        // Without this blocker, setting the date would call chooseChangeDate and write the history
        // back to the model.
        const QSignalBlocker quietDate(m_date);
        const Instant now = m_context.clock().now();
        // Capping at today's local date keeps a change date from being picked in the future.
        m_date->setMaximumDate(localDate(now));
        m_date->setDate(localDate(ComparePlans::changeMoment(*matching, now)));
    }
}

void ComparePlansView::choosePlan(Plan plan) {
    m_current = plan;
    updatePlanBlock();
    requestComparison();
}

void ComparePlansView::choosePrevious(std::optional<Plan> previous) {
    // Only the model's history is written here; the sheet itself is refreshed only through the
    // planHistoryChanged connection made in the constructor.
    m_insights.setPlanHistory(ComparePlans::choosePrevious(
        m_current, previous, m_insights.planHistoryMatching(m_current), m_context.clock().now()));
}

void ComparePlansView::chooseChangeDate(QDate date) {
    const std::optional<PlanHistory> matching = m_insights.planHistoryMatching(m_current);
    // An invalid date, or a history that shows no change date, leaves the stored history as it is.
    if (!ComparePlans::showsChangeDate(matching) || !date.isValid()) return;
    m_insights.setPlanHistory(ComparePlans::chooseChangeDate(*matching, date, m_context.clock().now()));
}

void ComparePlansView::done() {
    m_navigator.setShowPlans(false);
}

ComparePlansView::Body ComparePlansView::body() const {
    // m_loading stays true until the last card is in, so a sheet still adding cards reports
    // loading even though m_result is set.
    if (m_loading) return Body::loading;
    return m_result ? Body::comparison : Body::empty;
}

void ComparePlansView::requestComparison() {
    const QString key = ComparePlans::comparisonKey(m_current, m_insights.numbersVersion(), m_insights.planHistory());
    // Repeated signals with unchanged inputs therefore neither restart the computation nor clear
    // the cards on screen.
    if (key == m_key) return;
    m_key = key;
    m_loading = true;
    // Replacing the watcher destroys the previous one, so its finished signal can no longer reach
    // comparisonArrived.
    m_watcher = std::make_unique<QFutureWatcher<std::optional<PlanComparison>>>();
    connect(m_watcher.get(), &QFutureWatcherBase::finished, this, [this, key] { comparisonArrived(key); });
    // setFuture comes after the connect, so a future that has already finished still delivers
    // finished.
    m_watcher->setFuture(m_compare(m_current));
    // Showing the loading state clears the body, and clearBody bumps m_build, which ends any card
    // chain still running.
    showBody();
}

void ComparePlansView::comparisonArrived(const QString& key) {
    // The key is checked again because the watcher's finished could, in principle, arrive after
    // another request changed m_key.
    if (key != m_key || !m_watcher) return;
    const QFuture<std::optional<PlanComparison>> future = m_watcher->future();
    // A future with no result, such as a cancelled one, is treated as no comparison and shows the
    // empty note.
    m_result = future.resultCount() > 0 ? future.result() : std::nullopt;
    if (!m_result) {
        m_loading = false;
        showBody();
        return;
    }
    // Made at once, the cards would hold the window for a few frames: the spinner keeps turning between them.
    addNextCard(m_build);
}

// Cards are added in a fixed order, one per call: verdict, then table, then assumptions. With
// [frame] in the layout, before is 0, which gives [verdict, frame], then [verdict, table, frame],
// and finally [verdict, table, assumptions, frame], after which the frame is taken out.
void ComparePlansView::addNextCard(uint64_t build) {
    // A clear since this chain began, or a lost result, ends the chain quietly.
    if (build != m_build || !m_result) return;
    QWidget* box = m_bodyLayout->parentWidget();
    const int before = m_bodyLayout->count() - 1;  // the spinner's frame stays last
    if (!m_verdict) {
        m_verdict = new PlanVerdictCard(*m_result, box);
        m_bodyLayout->insertWidget(before, m_verdict);
    } else if (!m_table) {
        m_table = new PlanComparisonTable(*m_result, box);
        m_bodyLayout->insertWidget(before, m_table);
    } else {
        m_assumptions = new PlanAssumptionsCard(*m_result, box);
        m_bodyLayout->insertWidget(before, m_assumptions);
        QLayoutItem* frame = m_bodyLayout->takeAt(m_bodyLayout->count() - 1);
        // The frame is hidden at once because deleteLater frees it only when the event loop next
        // runs; deleting the layout item leaves the widget itself alone.
        frame->widget()->hide();
        frame->widget()->deleteLater();
        delete frame;
        // The spinner is a child of the frame being deleted, so the pointer must not outlive it.
        m_spinner = nullptr;
        m_loading = false;
        // m_spinner is now null, so this stops the animation.
        followSpinner();
        return;
    }
    // Queued, so the event loop can paint and turn the spinner before the next card is built.
    QMetaObject::invokeMethod(
        this, [this, build] { addNextCard(build); }, Qt::QueuedConnection);
}

void ComparePlansView::clearBody() {
    // Any addNextCard call already queued now carries an old build number and does nothing.
    ++m_build;
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden now so it leaves the screen at once; deletion waits for the event loop.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Every body widget is scheduled for deletion above, so no pointer to one may be kept.
    m_spinner = nullptr;
    m_empty = nullptr;
    m_verdict = nullptr;
    m_table = nullptr;
    m_assumptions = nullptr;
}

void ComparePlansView::showBody() {
    // Every state change starts from an empty body, so no state's widgets carry over into the
    // next.
    clearBody();
    QWidget* box = m_bodyLayout->parentWidget();
    switch (body()) {
        case Body::loading: {
            auto* frame = new QWidget(box);
            frame->setMinimumHeight(kStateMinHeight);
            auto* centre = new QVBoxLayout(frame);
            m_spinner = new Spinner(kSpinnerSide, frame);
            centre->addWidget(m_spinner, 0, Qt::AlignCenter);
            m_bodyLayout->addWidget(frame);
            break;
        }
        case Body::empty:
            m_empty = TextLabels::plainLabel(emptyText(), Fonts::ui(13), Palette::textSecondary, box);
            m_empty->setWordWrap(true);
            m_empty->setAlignment(Qt::AlignCenter);
            m_empty->setMinimumHeight(kStateMinHeight);
            m_bodyLayout->addWidget(m_empty);
            break;
        case Body::comparison:  // made card by card as it lands
            break;
    }
    // Starts the animation if a spinner was just added to a visible sheet, and stops it otherwise.
    followSpinner();
}

// A scan that found no replies at all has read the logs as much as one that found only old ones.
QString ComparePlansView::emptyText() const {
    return ComparePlans::emptyText(m_insights.hasNumbers() || m_library.lastRun().has_value());
}

// The spinner turns only while it can be seen.
void ComparePlansView::followSpinner() {
    // isVisible is false once the sheet is hidden, so hideEvent stops the animation and showEvent
    // resumes it while a spinner remains.
    const bool run = m_spinner && isVisible();
    if (run && m_spin.state() != QAbstractAnimation::Running) m_spin.start();
    if (!run && m_spin.state() != QAbstractAnimation::Stopped) m_spin.stop();
}

void ComparePlansView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followSpinner();
}

void ComparePlansView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followSpinner();
}

void ComparePlansView::keyPressEvent(QKeyEvent* event) {
    // "Done" is the sheet's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // click() emits clicked, which runs done() through the connection made in buildHeader.
        m_done->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace plovik

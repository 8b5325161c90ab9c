#include "app/screens/dashboard/DashboardView.h"

#include "app/charts/ChartWidget.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Money.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/dashboard/ChatMapPanel.h"
#include "app/screens/dashboard/DashboardTiles.h"
#include "app/screens/dashboard/DollarTrendPanel.h"
#include "app/screens/dashboard/WhereItWentPanel.h"
#include "app/screens/export/ExportReportButton.h"
#include "app/screens/export/ReportExport.h"
#include "app/screens/findings/AdvicePanel.h"
#include "app/widgets/Badge.h"
#include "app/widgets/BareLayout.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/ScanProgressPanel.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "app/widgets/TileGrid.h"
#include "core/findings/Finding.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace plovik {
namespace {

constexpr int kTileSpacing = 14;
constexpr int kChartSpacing = 14;
constexpr int kWhereItWentWidth = 360;
constexpr int kTrailingSpacing = 12;
constexpr int kPeriodTextSize = 13;
constexpr size_t kTilesPerTurn = 2;

const std::vector<Analysis::Bucket> kNoWeeks;

QWidget* plainContainer(QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setAutoFillBackground(false);
    return widget;
}

}  // namespace

DashboardView::DashboardView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      m_context(environment.context),
      m_navigator(environment.navigator),
      m_library(environment.library),
      m_insights(environment.insights),
      m_period(DashboardState::storedPeriod(environment.context.preferences())),
      m_layout(DashboardState::layoutFor(DashboardState::kInitialWidth)),
      m_turnTimer(new QTimer(this)) {
    // A timer, not a queued call: posted events sent in one turn include those posted meanwhile, so a queued call
    // would run in the switch's own turn, before its paint.
    m_turnTimer->setSingleShot(true);
    m_turnTimer->setInterval(0);
    connect(m_turnTimer, &QTimer::timeout, this, &DashboardView::nextTurn);
    auto* outer = bareColumn(this);
    m_page = new ScreenPage(this);
    outer->addWidget(m_page);

    m_hero = new ScreenHero(QStringLiteral("Dashboard"), DashboardState::subtitle(std::nullopt),
                            ScreenHero::BadgeText{QString(), Palette::accentBlue}, m_page);
    m_hero->badge()->hide();
    auto* trailing = plainContainer(m_hero);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(kTrailingSpacing);
    m_export = new ExportReportButton(
        m_context, [this] { return ReportExport::capture(m_insights, m_period, m_context.clock().now()); }, trailing);
    trailingRow->addWidget(m_export, 0, Qt::AlignVCenter);
    m_periodControl = new GlassSegmented(trailing);
    std::vector<GlassSegmented::Option> options;
    for (const Period period : kAllPeriods) {
        const QString raw = QString::fromUtf8(toRaw(period));
        options.push_back({raw, raw, QString()});
    }
    m_periodControl->setOptions(std::move(options));
    m_periodControl->setTextSize(kPeriodTextSize);
    m_periodControl->setShowLabels(true);
    m_periodControl->setSelection(QString::fromUtf8(toRaw(m_period)));
    connect(m_periodControl, &GlassSegmented::activated, this, [this](const QVariant& value) {
        if (const std::optional<Period> period = periodFromRaw(value.toString())) setPeriod(*period);
    });
    trailingRow->addWidget(m_periodControl, 0, Qt::AlignVCenter);
    m_hero->addTrailing(trailing);
    m_page->addWidget(m_hero);

    m_banner = new ErrorBanner(QString(), m_page);
    m_banner->hide();
    m_page->addWidget(m_banner);

    m_setup = plainContainer(m_page);
    bareColumn(m_setup);
    m_page->addWidget(m_setup);

    const auto chrome = [this] { scheduleRefresh(false); };
    const auto numbers = [this] { scheduleRefresh(true); };
    for (const auto signal : {&InsightsModel::buildingChanged, &InsightsModel::errorChanged})
        connect(&m_insights, signal, this, chrome);
    for (const auto signal :
         {&InsightsModel::analysisChanged, &InsightsModel::chatsChanged, &InsightsModel::numbersVersionChanged,
          &InsightsModel::weeksChanged, &InsightsModel::findingsChanged, &InsightsModel::planMoneyChanged,
          &InsightsModel::planChanged, &InsightsModel::thresholdsChanged, &InsightsModel::limitSamplesChanged,
          &InsightsModel::limitHitsChanged, &InsightsModel::markersChanged, &InsightsModel::nudgesInstalledChanged})
        connect(&m_insights, signal, this, numbers);
    for (const auto signal :
         {&LibraryModel::rowsChanged, &LibraryModel::scanningChanged, &LibraryModel::progressChanged,
          &LibraryModel::errorChanged, &LibraryModel::unreachableChanged, &LibraryModel::storeChanged,
          &LibraryModel::scanFailureChanged})
        connect(&m_library, signal, this, chrome);

    // The first drawing waits for the event loop too: by then the window has given the page its width, so the
    // numbers are laid out once rather than narrow first and then again. A timer rather than a queued call, so that
    // a switch to this screen draws its frame, the hero, in a turn of its own and the numbers are made in the next.
    m_refreshQueued = true;
    QTimer::singleShot(0, this, &DashboardView::refresh);
}

DashboardView::~DashboardView() = default;

bool DashboardView::settling() const {
    return m_refreshQueued || m_turnTimer->isActive();
}

ScanProgressPanel* DashboardView::progressCard() const {
    return m_body == DashboardState::Body::progress ? m_progress : nullptr;
}

void DashboardView::setPeriod(Period period) {
    m_periodControl->setSelection(QString::fromUtf8(toRaw(period)));
    if (period == m_period) return;
    m_period = period;
    DashboardState::storePeriod(m_context.preferences(), period);
    m_numbersDirty = true;
    m_switching = true;
    refresh();
    m_switching = false;
}

void DashboardView::scheduleRefresh(bool numbers) {
    m_numbersDirty = m_numbersDirty || numbers;
    m_trendDirty = m_trendDirty || numbers;
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &DashboardView::refresh, Qt::QueuedConnection);
}

void DashboardView::refresh() {
    m_refreshQueued = false;
    const std::shared_ptr<const PeriodView> view = m_insights.periodView(m_period);
    refreshHero(view.get());

    const std::optional<QString> problem = DashboardState::bannerText(m_library.problem(), m_insights.error());
    if (problem) m_banner->setText(*problem);
    m_banner->setVisible(problem.has_value());
    m_export->setNumbersAvailable(m_insights.hasNumbers());

    DashboardState::BodyInputs in;
    in.hasStore = m_library.hasStore();
    in.storeFailed = m_library.error().has_value();
    // The views come with the numbers they were computed from; without one there is nothing to show yet.
    in.hasAnalysis = m_insights.analysis() && view;
    in.hasChats = !m_insights.chats()->empty();
    in.scanning = m_library.scanning();
    in.building = m_insights.building();
    const std::optional<LibraryModel::SourceRow> main = m_library.mainRow();
    in.hasMainRow = main.has_value();
    in.mainReachable = !main || main->reachable;
    const std::vector<LibraryModel::SourceRow> extras = m_library.extraRows();
    in.extraEnabled = std::any_of(extras.begin(), extras.end(),
                                  [](const LibraryModel::SourceRow& row) { return row.source.enabled; });
    m_body = DashboardState::body(in);

    if (m_body == DashboardState::Body::numbers) {
        showNumbers(view);
        // A main folder out of reach says so over the numbers kept from it.
        if (DashboardState::lockedOutOverNumbers(in)) {
            m_setup->show();
            showCard(DashboardState::Body::lockedOut);
        } else {
            clearCard();
        }
    } else {
        showSetup(m_body);
    }
}

void DashboardView::refreshHero(const PeriodView* view) {
    m_hero->subtitleLabel()->setText(
        DashboardState::subtitle(view ? std::optional(view->comparison.title) : std::nullopt));
    const std::optional<QString> badge =
        DashboardState::badge(m_library.scanning(), m_library.progress(), m_insights.building());
    if (badge) m_hero->badge()->setText(*badge);
    m_hero->badge()->setVisible(badge.has_value());
}

void DashboardView::clearCard() {
    delete m_card;
    m_card = nullptr;
    m_cardBody.reset();
}

void DashboardView::showSetup(DashboardState::Body body) {
    for (QWidget* part : {m_tiles, m_adviceSlot, m_charts})
        if (part) part->hide();
    m_setup->show();

    if (body == DashboardState::Body::progress) {
        clearCard();
        if (!m_progress) {
            m_progress = new ScanProgressPanel(false, m_setup);
            m_setup->layout()->addWidget(m_progress);
        }
        m_progress->setState(m_library.scanning(), m_library.progress());
        m_progress->show();
        return;
    }
    if (m_progress) m_progress->hide();
    if (body == DashboardState::Body::opening) {
        clearCard();
        return;
    }
    showCard(body);
}

void DashboardView::showCard(DashboardState::Body body) {
    if (m_progress) m_progress->hide();
    QString text;
    if (body == DashboardState::Body::lockedOut) {
        const std::optional<LibraryModel::SourceRow> main = m_library.mainRow();
        text = DashboardState::lockedOutText(
            m_library.error(), main ? std::optional(QString::fromStdString(main->source.path)) : std::nullopt,
            main && main->gone);
    } else if (body == DashboardState::Body::noStore) {
        text = DashboardState::noStoreText();
    } else {
        text = QStringLiteral(
            "Plovik needs the projects folder inside .claude in your home folder. It only reads it, and your numbers "
            "appear here a few seconds later.");
    }
    // Without a store a chosen folder could not be kept: the button says why instead.
    const QString disabledBecause = m_library.hasStore() ? QString() : m_library.errorText();
    if (m_card && m_cardBody == body && m_cardText == text && m_cardDisabledBecause == disabledBecause) return;
    clearCard();
    switch (body) {
        case DashboardState::Body::lockedOut:
            m_card = new EmptyPanel(QStringLiteral("exclamationmark.lock.fill"),
                                    QStringLiteral("Plovik can't open your logs folder"), text,
                                    QStringLiteral("Choose it again\u2026"), m_setup);
            break;
        case DashboardState::Body::noStore:
            m_card = new EmptyPanel(QStringLiteral("exclamationmark.triangle.fill"),
                                    QStringLiteral("Plovik can't open its database"), text,
                                    QStringLiteral("Choose projects folder\u2026"), m_setup);
            break;
        default:
            m_card = new EmptyPanel(QStringLiteral("folder.badge.plus"), QStringLiteral("Choose your Claude Code logs"),
                                    text, QStringLiteral("Choose projects folder\u2026"), m_setup);
            break;
    }
    if (!disabledBecause.isEmpty()) {
        m_card->actionButton()->setEnabled(false);
        TextLabels::setToolTip(*m_card->actionButton(), disabledBecause);
    }
    // The folder dialog runs its own event loop, in which this card may be replaced: it opens once the click that
    // asked for it has returned.
    connect(m_card, &EmptyPanel::actionTriggered, this, [library = QPointer<LibraryModel>(&m_library)] {
        QMetaObject::invokeMethod(
            library, [library] { library->chooseMainFolder(); }, Qt::QueuedConnection);
    });
    m_setup->layout()->addWidget(m_card);
    m_card->show();
    m_cardBody = body;
    m_cardText = text;
    m_cardDisabledBecause = disabledBecause;
}

void DashboardView::showNumbers(const std::shared_ptr<const PeriodView>& view) {
    m_setup->hide();
    if (m_progress) m_progress->hide();
    if (!m_tiles) {
        buildNumbers(*view);
        m_numbersDirty = true;
        m_trendDirty = true;
    }
    if (m_numbersDirty) {
        m_numbersDirty = false;
        updateNumbers(view, m_switching);
    }
    m_tiles->show();
    if (m_panelsShown) showPanels();
}

void DashboardView::buildNumbers(const PeriodView& view) {
    m_tiles = new TileGrid(m_page);
    for (MetricTile*& tile : m_tileWidgets) tile = new MetricTile({}, m_tiles);
    m_page->addWidget(m_tiles);

    m_adviceSlot = plainContainer(m_page);
    bareColumn(m_adviceSlot);
    m_page->addWidget(m_adviceSlot);

    m_charts = plainContainer(m_page);
    const Money money = m_insights.moneyForPeriod(m_period);
    makeChatMap();
    m_whereItWent = new WhereItWentPanel(m_context, view.comparison.current, money, m_charts);
    m_whereItWent->setFixedWidth(kWhereItWentWidth);
    m_trend = new DollarTrendPanel(
        m_context, kNoWeeks, {}, m_layout.trendHeight, [money](const Analysis::Bucket&) { return money; }, m_charts);
    m_page->addWidget(m_charts);
    arrangeNumbers();

    // Made and filled in one turn of the event loop, the first numbers are laid out in the next and drawn over the
    // turns after it: the tiles two at a time, then the panels below them. Each part's first layout and first
    // drawing shape its texts and make its kept copies, and all of it at once held the GUI thread for more than a
    // frame, at a launch most of all. From its layout to its turn each part is hidden but holds its room, so the page
    // has its scroll bar before the first tile is drawn and no tile drawn moves, or is drawn again at a new width,
    // when the next part shows.
    for (MetricTile* tile : m_tileWidgets) tile->hide();
    m_adviceSlot->hide();
    m_charts->hide();
    m_turnTimer->start();
}

void DashboardView::holdRoomWhenHidden(QWidget& part, bool hold) {
    QSizePolicy policy = part.sizePolicy();
    policy.setRetainSizeWhenHidden(hold);
    part.setSizePolicy(policy);
}

void DashboardView::nextTurn() {
    if (!m_panelsShown) {
        if (!m_laidOut) {
            m_laidOut = true;
            for (MetricTile* tile : m_tileWidgets) holdRoomWhenHidden(*tile, true);
            for (QWidget* part : {m_adviceSlot, m_charts}) {
                holdRoomWhenHidden(*part, true);
                // Shown once first: what a container holds counts towards its room only once it has been shown.
                part->show();
                part->hide();
            }
        } else if (m_shownTiles < m_tileWidgets.size()) {
            const size_t end = std::min(m_shownTiles + kTilesPerTurn, m_tileWidgets.size());
            QRegion shown;
            for (; m_shownTiles < end; ++m_shownTiles) {
                MetricTile& tile = *m_tileWidgets[m_shownTiles];
                holdRoomWhenHidden(tile, false);
                tile.show();
                // A widget just shown marks its place for drawing by an event of its own: taken now, it is not drawn
                // a second time when that event comes.
                QCoreApplication::sendPostedEvents(&tile, QEvent::UpdateLater);
                shown += tile.geometry();
            }
            // Drawn in this turn: the window's own paint can come after the next zero timer has shown the next tiles,
            // and would then draw them all in one turn.
            m_tiles->repaint(shown);
        } else {
            m_panelsShown = true;
            holdRoomWhenHidden(*m_adviceSlot, false);
            holdRoomWhenHidden(*m_charts, false);
            if (m_body == DashboardState::Body::numbers) showPanels();
        }
        if (!m_panelsShown) {
            m_turnTimer->start();
            return;
        }
    }
    updatePanels();
}

void DashboardView::showPanels() {
    m_charts->show();
    m_adviceSlot->setVisible(m_advice != nullptr);
}

void DashboardView::makeChatMap() {
    const std::unique_ptr<ChatMapPanel> old(m_chatMap);
    m_chatMapRedLine = m_insights.analysisSettings().redLine;
    m_chatMap = new ChatMapPanel(
        m_context, {}, m_chatMapRedLine, m_layout.chatMapHeight,
        [insights = &m_insights](const std::string& chat) { return insights->moneyForChat(chat); },
        [navigator = QPointer<Navigator>(&m_navigator)](const QString& chat) {
            // Leaving the screen may take this view down: the page opens once the click has returned.
            QMetaObject::invokeMethod(
                navigator, [navigator, chat] { navigator->goToChat(chat); }, Qt::QueuedConnection);
        },
        m_charts);
    if (old) {
        delete m_charts->layout()->replaceWidget(old.get(), m_chatMap);  // the old panel's item is ours to free
        m_chatMap->show();
    }
}

void DashboardView::updateNumbers(const std::shared_ptr<const PeriodView>& shared, bool panelsLater) {
    const Comparison& comparison = shared->comparison;
    const Money money = m_insights.moneyForPeriod(m_period);
    const std::vector<Analysis::Bucket>& weeks = m_insights.weeks() ? *m_insights.weeks() : kNoWeeks;

    DashboardTileInputs in;
    in.current = comparison.current;
    in.previous = comparison.previous;
    in.range = comparison.currentRange;
    in.weeks = weeks;
    in.plan = m_insights.plan();
    in.planMoney = m_insights.planMoney();
    in.thresholds = m_insights.thresholds();
    in.readings = m_insights.limitSamples();
    in.stops = m_insights.limitHits();
    if (m_insights.analysis()) in.offset = m_insights.analysis()->settings().tz;
    in.money = money;
    std::array<MetricTileSpec, 6> specs = DashboardTiles::allTiles(in, DashboardTiles::comparePlansAction(m_navigator));
    for (size_t i = 0; i < specs.size(); ++i) m_tileWidgets[i]->setSpec(std::move(specs[i]));

    m_panelsView = shared;
    if (panelsLater) {
        m_turnTimer->start();
        return;
    }
    // A turn still to come finds no panels' numbers left to take.
    updatePanels();
}

void DashboardView::updatePanels() {
    const std::shared_ptr<const PeriodView> shared = std::move(m_panelsView);
    if (!shared) return;
    const Money money = m_insights.moneyForPeriod(m_period);
    updateAdvice();
    // The red line colours the dots and is the panel's for good: a new threshold takes a new panel.
    if (m_insights.analysisSettings().redLine != m_chatMapRedLine) makeChatMap();
    m_chatMap->setChats(ChatMapPanel::Chats(shared, &shared->mainChats));  // shares the view's own list
    m_whereItWent->set(shared->comparison.current, money);
    // All weeks whatever the period, each valued as a month of the plan is, which no period changes.
    if (m_trendDirty) {
        m_trendDirty = false;
        const std::vector<Analysis::Bucket>& weeks = m_insights.weeks() ? *m_insights.weeks() : kNoWeeks;
        m_trend->set(
            weeks, m_insights.markers(), [money](const Analysis::Bucket&) { return money; },
            InsightsQuestions::automaticMarker(m_insights.nudgesInstalled()));
    }
}

void DashboardView::updateAdvice() {
    const FindingsSnapshot& findings = m_insights.findings();
    const std::vector<Finding>* list = nullptr;
    if (findings)
        if (const auto found = findings->find(m_period); found != findings->end()) list = &found->second;
    if (!list) {
        delete m_advice;
        m_advice = nullptr;
    } else {
        const Money money = m_insights.moneyForPeriod(m_period);
        const Advice advice = buildAdvice(*list, DashboardState::kAdviceItems, findingStyle(money));
        // The panel shown takes the new advice in place: a switch of period makes no widgets when it can.
        if (m_advice && m_advice->columns() == m_layout.adviceColumns) {
            m_advice->set(advice, money);
        } else {
            delete m_advice;
            m_advice = new AdvicePanel(
                m_context, advice, money, m_layout.adviceColumns, 1, std::nullopt,
                [navigator = QPointer<Navigator>(&m_navigator)](Finding::Kind kind) {
                    // The Findings screen takes the code when it shows; the switch waits for the click to return, as
                    // leaving the screen may take this view down.
                    QMetaObject::invokeMethod(
                        navigator,
                        [navigator, kind] {
                            navigator->setFocusFinding(DashboardState::focusCode(kind));
                            if (navigator->screen() != Screen::findings) navigator->setScreen(Screen::findings);
                        },
                        Qt::QueuedConnection);
                },
                m_adviceSlot);
            m_adviceSlot->layout()->addWidget(m_advice);
            m_advice->show();  // at once, not on the next turn as a new child of a shown parent would be
        }
    }
    if (m_panelsShown) m_adviceSlot->setVisible(m_advice != nullptr && m_body == DashboardState::Body::numbers);
}

void DashboardView::arrangeNumbers() {
    delete m_tiles->layout();
    auto* tiles = new QGridLayout(m_tiles);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(kTileSpacing);
    const int columns = m_layout.tileColumns;
    for (int i = 0; i < static_cast<int>(m_tileWidgets.size()); ++i)
        tiles->addWidget(m_tileWidgets[static_cast<size_t>(i)], i / columns, i % columns);
    for (int column = 0; column < columns; ++column) tiles->setColumnStretch(column, 1);

    delete m_charts->layout();
    auto* charts = new QGridLayout(m_charts);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setHorizontalSpacing(kChartSpacing);
    // Narrow, the trend stands under the row as the page's next view would.
    charts->setVerticalSpacing(ScreenPage::kSpacing);
    charts->addWidget(m_chatMap, 0, 0, Qt::AlignTop);
    charts->addWidget(m_whereItWent, 0, 1, Qt::AlignTop);
    charts->setColumnStretch(0, 1);
    if (m_layout.trendBeside) {
        charts->addWidget(m_trend, 0, 2, Qt::AlignTop);
        charts->setColumnStretch(2, 1);
    } else {
        charts->addWidget(m_trend, 1, 0, 1, 2);
    }
    m_chatMap->chart()->setFixedHeight(m_layout.chatMapHeight);
    m_trend->chart()->setFixedHeight(m_layout.trendHeight);
    updateAdvice();
}

void DashboardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The page's whole width, its scroll bar included: the page's own report leaves out a scroll bar that shows, and
    // a layout that makes the page taller would then keep a window of 1480 narrow.
    applyWidth(event->size().width());
}

void DashboardView::applyWidth(int width) {
    const DashboardState::Layout layout = DashboardState::layoutFor(width);
    if (layout == m_layout) return;
    m_layout = layout;
    if (m_tiles) arrangeNumbers();
}

}  // namespace plovik

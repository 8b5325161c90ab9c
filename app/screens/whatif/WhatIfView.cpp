/*
 * Builds the What-if screen and keeps it in step with the insights model, the library, the
 * preferences and the replay runner. The constructor loads the stored habit and period, builds the
 * header, the error banner and an empty body, connects every source of change, then fills the body
 * and asks for a first replay. requestReplay forms a WhatIf::Key and passes it to the runner only
 * when the key changed or when forced after a new analysis. The runner's resultChanged drives
 * showResults, which builds the results frame on first need and refills the tiles and the pooled
 * chat rows and assumption lines. rebuildBody switches between the waiting panel and the habit
 * panel depending on whether an analysis exists.
 */
#include "app/screens/whatif/WhatIfView.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/dashboard/DashboardState.h"
#include "app/screens/findings/IndicativeNote.h"
#include "app/screens/whatif/WhatIfChatRow.h"
#include "app/screens/whatif/WhatIfRunner.h"
#include "app/widgets/Badge.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/InlineMarkdown.h"
#include "app/widgets/KCard.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"

#include <QEvent>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace plovik {
namespace {

const QString kHelpTopic = QStringLiteral("whatIf");

// The raw period text is both value and label of each segment and is parsed back through
// periodFromRaw when one is picked.
QString rawText(Period period) {
    return QString::fromLatin1(toRaw(period));
}

QVBoxLayout* stackIn(QWidget* widget, int spacing) {
    auto* stack = new QVBoxLayout(widget);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(spacing);
    return stack;
}

// The small bullet before an assumption.
class Dot final : public QWidget {
public:
    // The 4-px dot is drawn in the bottom of an 11-px box; top-aligned beside the label, it sits
    // near its first line.
    explicit Dot(QWidget* parent) : QWidget(parent) { setFixedSize(4, 11); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::textTertiary);
        painter.drawEllipse(QRectF(0, 7, 4, 4));
    }
};

// An assumption: our own text with bold marks, wrapped. It keeps the heights it has worked out, as PlainLabel does:
// the page asks it for the same few widths many times over whenever it is laid out again (every step of a slider
// drag), and QLabel lays rich text out anew at each request.
class AssumptionLabel final : public QLabel {
public:
    explicit AssumptionLabel(QWidget* parent) : QLabel(parent) {
        setTextFormat(Qt::RichText);
        setWordWrap(true);
    }

    void setMarkup(const QString& markup) {
        const QString rich = InlineMarkdown::toRichText(markup);
        // Compared as rich text, so the same markup keeps the cached heights; only new text clears
        // them.
        if (rich == text()) return;
        m_heights.clear();
        setText(rich);
    }

    int heightForWidth(int width) const override {
        // A hit returns the stored height; a miss asks QLabel once and stores the answer under
        // that width.
        if (const auto found = m_heights.constFind(width); found != m_heights.constEnd()) return *found;
        return *m_heights.insert(width, QLabel::heightForWidth(width));
    }

protected:
    void changeEvent(QEvent* event) override {
        // A new font or style changes every wrapped height, so the cache is cleared before QLabel
        // handles the event.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    mutable QHash<int, int> m_heights;
};

QLabel* footerLabel(const QString& text, int size, QWidget* parent) {
    PlainLabel* label = TextLabels::plainLabel(text, Fonts::ui(size), Palette::textTertiary, parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

WhatIfView::WhatIfView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      m_context(environment.context),
      m_navigator(environment.navigator),
      m_library(environment.library),
      m_insights(environment.insights),
      m_choice(WhatIf::storedChoice(environment.context.preferences())),
      m_period(DashboardState::storedPeriod(environment.context.preferences())) {
    m_runner = new WhatIfRunner(m_context.clock(), this);
    auto* layout = stackIn(this, 0);
    m_page = new ScreenPage(this);
    layout->addWidget(m_page);

    buildHeader(m_context);
    m_banner = new ErrorBanner(QString(), this);
    m_page->addWidget(m_banner);
    auto* bodyBox = new QWidget(this);
    m_bodyLayout = stackIn(bodyBox, ScreenPage::kSpacing);
    m_page->addWidget(bodyBox);

    connect(m_runner, &WhatIfRunner::resultChanged, this, &WhatIfView::showResults);
    connect(m_runner, &WhatIfRunner::workingChanged, this, &WhatIfView::updateBadge);
    // A new analysis may switch the body between the waiting panel and the habit panel, and the
    // replay is forced because the key does not contain the analysis itself.
    connect(&m_insights, &InsightsModel::analysisChanged, this, [this] {
        rebuildBody();
        requestReplay(true);
    });
    // building is part of the key, so a change of it asks again when the key differs.
    connect(&m_insights, &InsightsModel::buildingChanged, this, [this] {
        updateBadge();
        requestReplay(false);
    });
    connect(&m_library, &LibraryModel::dataVersionChanged, this, [this] { requestReplay(false); });
    connect(&m_library, &LibraryModel::scanningChanged, this, &WhatIfView::updateBadge);
    connect(&m_insights, &InsightsModel::errorChanged, this, &WhatIfView::updateBanner);
    // The figures are in plan dollars: a new plan or rate shows the same replay in new terms.
    for (auto signal :
         {&InsightsModel::planChanged, &InsightsModel::planMoneyChanged, &InsightsModel::chatRatesChanged})
        connect(&m_insights, signal, this, &WhatIfView::showResults);
    // Only the dashboard period key matters. choosePeriod stores the period it sets, and the
    // changed signal that follows finds it equal to m_period, so the loop stops there.
    connect(&m_context.preferences(), &Preferences::changed, this, [this](const QString& key) {
        if (key != Preferences::name(PreferenceKeys::dashboardPeriod)) return;
        if (const Period stored = DashboardState::storedPeriod(m_context.preferences()); stored != m_period)
            choosePeriod(stored);
    });

    // The initial state is read from the models as they are now, before any signal has fired.
    updateBadge();
    updateBanner();
    rebuildBody();
    requestReplay(true);
}

WhatIfView::~WhatIfView() = default;

void WhatIfView::buildHeader(AppContext& context) {
    m_hero = new ScreenHero(QStringLiteral("What-if"),
                            QStringLiteral("Replay your own chats with a different habit and see what it would have "
                                           "saved."),
                            ScreenHero::BadgeText{QStringLiteral("Updating\u2026"), Palette::accentBlue}, this);
    auto* trailing = new QWidget(m_hero);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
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
    row->addWidget(new HelpButton(kHelpTopic, false, context.preferences(), context.commands(), trailing), 0,
                   Qt::AlignVCenter);
    m_hero->addTrailing(trailing);
    m_page->addWidget(m_hero);
}

void WhatIfView::choosePeriod(Period period) {
    m_period = period;
    m_periods->setSelection(rawText(period));
    // The period is shared with the dashboard through DashboardState, so picking it here changes
    // it there too.
    DashboardState::storePeriod(m_context.preferences(), period);
    requestReplay(false);
}

void WhatIfView::chooseKind(WhatIf::HabitKind kind) {
    // Stored before the early return, so picking the habit already shown still writes it.
    m_context.preferences().set(PreferenceKeys::whatIfHabit, PreferenceValue::text(WhatIf::title(kind)));
    if (kind == m_choice.kind) return;
    m_choice.kind = kind;
    // m_kinds is null while the body shows the waiting panel.
    if (m_kinds) m_kinds->setSelection(WhatIf::title(kind));
    rebuildSliders();
    showResults();
    requestReplay(false);
}

void WhatIfView::setSliderValue(const PreferenceKey& key, int64_t value) {
    m_context.preferences().set(key, PreferenceValue::integer(value));
    // Writes the value into the field this slider's key selects. The card whose "key" property
    // matches the preference name is then given the value too, the edited card included.
    m_choice.value(key) = value;
    for (KCard* card : m_cards)
        if (card->property("key").toString() == Preferences::name(key)) card->setValue(value);
    requestReplay(false);
}

bool WhatIfView::busy() const {
    // The Updating badge shows while a replay runs, an analysis is being built or the library is
    // scanning.
    return m_runner->working() || m_insights.building() || m_library.scanning();
}

void WhatIfView::requestReplay(bool always) {
    const WhatIf::Key key{WhatIf::habitOf(m_choice), m_period, m_library.dataVersion(), m_insights.building()};
    // Without a key change nothing is sent, so a repeated signal with the same habit, period, data
    // version and building flag starts no replay.
    if (!always && m_requested == key) return;
    m_requested = key;
    m_runner->request(key, m_insights.analysis());
}

void WhatIfView::rebuildBody() {
    const bool hasAnalysis = m_insights.analysis() != nullptr;
    // Returns when the body already suits the state: an analysis with a habit panel, or none with
    // the waiting panel. On the first call both are null, so the body is built.
    if (hasAnalysis == (m_habitPanel != nullptr) && (m_empty || m_habitPanel)) return;
    // Every body widget is deleted, the results frame included. That is why m_results is cleared
    // before dropResults, whose delete then gets null.
    while (QLayoutItem* item = m_bodyLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_empty = nullptr;
    m_habitPanel = nullptr;
    m_kinds = nullptr;
    m_sliderRow = nullptr;
    m_cards.clear();
    m_results = nullptr;
    dropResults();
    if (!hasAnalysis) {
        m_empty = new EmptyPanel(QStringLiteral("hourglass"), QStringLiteral("Reading your chats\u2026"),
                                 QStringLiteral("What-if works once Plovik has read your logs."));
        m_bodyLayout->addWidget(m_empty);
        return;
    }
    // The habit panel is added first, so the results frame that showResults adds lands below it.
    buildHabitPanel();
    showResults();
}

void WhatIfView::buildHabitPanel() {
    auto* content = new QWidget;
    QVBoxLayout* stack = stackIn(content, 14);
    stack->addWidget(
        new PanelHeader(QStringLiteral("Habit"), QStringLiteral("wand.and.stars"), kHelpTopic, m_context, content));
    m_kinds = new GlassSegmented(content);
    std::vector<GlassSegmented::Option> options;
    for (const WhatIf::HabitKind kind : WhatIf::kAllHabitKinds)
        options.push_back({WhatIf::title(kind), WhatIf::title(kind), QString()});
    m_kinds->setOptions(std::move(options));
    m_kinds->setTextSize(13);
    m_kinds->setShowLabels(true);
    m_kinds->setSelection(WhatIf::title(m_choice.kind));
    connect(m_kinds, &GlassSegmented::activated, this, [this](const QVariant& value) {
        if (const auto kind = fromRawIn(WhatIf::kHabitKindRaw, value.toString().toStdString())) chooseKind(*kind);
    });
    stack->addWidget(m_kinds, 0, Qt::AlignLeft);
    m_sliderRow = new QWidget(content);
    auto* row = new QHBoxLayout(m_sliderRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kCardSpacing);
    stack->addWidget(m_sliderRow);
    rebuildSliders();
    m_habitPanel = new GlassCard(content);
    // At its own height: the page's stretch below keeps it at the top.
    m_habitPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    m_bodyLayout->addWidget(m_habitPanel);
}

void WhatIfView::rebuildSliders() {
    if (!m_sliderRow) return;
    QLayout* row = m_sliderRow->layout();
    // Deleting a card also takes it out of the row layout, so new cards start from an empty row.
    for (KCard* card : m_cards) delete card;
    m_cards.clear();
    const QColor tint = WhatIf::colour(m_choice.kind);
    for (const WhatIf::Slider& slider : WhatIf::sliders(m_choice.kind)) {
        auto* card = new KCard(slider.title, slider.detail, m_choice.value(*slider.key), {slider.lower, slider.upper},
                               tint, slider.unit, slider.step, m_sliderRow);
        // setSliderValue finds the card by this name to keep it in step with the stored value.
        card->setProperty("key", Preferences::name(*slider.key));
        const PreferenceKey* key = slider.key;
        // The key pointer comes from the slider definition, so an edit goes to the matching Choice
        // field through Choice::value.
        connect(card, &KCard::valueEdited, this, [this, key](int64_t value) { setSliderValue(*key, value); });
        row->addWidget(card);
        m_cards.push_back(card);
    }
}

void WhatIfView::showResults() {
    // No habit panel means the body shows the waiting panel, so there is nowhere to put results.
    if (!m_habitPanel) return;
    const std::optional<WhatIfResult>& result = m_runner->result();
    // With no result, any frame shown for an older one is removed.
    if (!result) {
        dropResults();
        return;
    }
    if (!m_results) buildResults();
    const std::array<MetricTileSpec, 3> specs =
        WhatIf::tiles(*result, m_choice.kind, m_insights.moneyForPeriod(m_period));
    // One spec per tile, in the order tiles() returns them: saving, share, count.
    for (size_t i = 0; i < specs.size(); ++i) m_tiles[i]->setSpec(specs[i]);
    fillChats(*result);
    fillAssumptions(*result);
    m_note->setExtra(WhatIf::indicativeExtra(result->unpricedReplies));
}

void WhatIfView::dropResults() {
    delete m_results;  // null when the body was cleared, which deleted it
    m_results = nullptr;
    m_tiles = {};
    m_rowBox = nullptr;
    m_rowPool.clear();
    m_rows.clear();
    m_noneLabel = nullptr;
    m_moreLabel = nullptr;
    m_chatsFooter = nullptr;
    m_moneyNote = nullptr;
    m_assumptionBox = nullptr;
    m_assumptionPool.clear();
    m_assumptions.clear();
    m_note = nullptr;
}

// The frame of the results, empty: showResults fills it.
void WhatIfView::buildResults() {
    // Built with no parent and placed at the end of the body layout, below the habit panel.
    m_results = new QWidget;
    QVBoxLayout* stack = stackIn(m_results, ScreenPage::kSpacing);
    auto* tileRow = new QWidget(m_results);
    tileRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* tiles = new QGridLayout(tileRow);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(kCardSpacing);
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        m_tiles[i] = new MetricTile({}, tileRow);
        tiles->addWidget(m_tiles[i], 0, static_cast<int>(i));
        tiles->setColumnStretch(static_cast<int>(i), 1);
    }
    stack->addWidget(tileRow);

    auto* cardRow = new QWidget(m_results);
    // The row takes its taller card's height; the other card stretches to it.
    cardRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* cards = new QHBoxLayout(cardRow);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(kCardSpacing);
    cards->addWidget(chatsCard(), 1);
    cards->addWidget(assumptionsCard(), 1);
    stack->addWidget(cardRow);

    // Starts with no extra sentence; showResults sets it from each result's unpriced replies.
    m_note = new IndicativeNote(std::nullopt, 12, m_results);
    stack->addWidget(m_note);
    m_bodyLayout->addWidget(m_results);
}

QWidget* WhatIfView::chatsCard() {
    auto* content = new QWidget;
    QVBoxLayout* stack = stackIn(content, 10);
    stack->addWidget(new PanelHeader(QStringLiteral("Chats it would change"),
                                     QStringLiteral("bubble.left.and.bubble.right.fill"), content));
    m_noneLabel =
        footerLabel(QStringLiteral("None in this period. Try a lower size or a longer period."), 13, content);
    stack->addWidget(m_noneLabel);
    m_rowBox = new QWidget(content);
    stackIn(m_rowBox, 2);
    stack->addWidget(m_rowBox);
    m_moreLabel = footerLabel(QString(), 12, content);
    stack->addWidget(m_moreLabel);
    m_moneyNote = footerLabel(QString(), 12, content);
    stack->addWidget(m_moneyNote);
    stack->addStretch(1);
    return new GlassCard(content);
}

void WhatIfView::fillChats(const WhatIfResult& result) {
    const auto moneyFor = [this](std::string_view file) { return m_insights.moneyForChat(file); };
    std::vector<WhatIf::ChatRow> shown = WhatIf::chatRows(result, m_choice.kind, moneyFor);
    m_rows.clear();
    for (size_t i = 0; i < shown.size(); ++i) {
        // The pool grows by at most one row per index, and only once the existing rows are used
        // up.
        if (i == m_rowPool.size()) {
            auto* row = new WhatIfChatRow(std::move(shown[i]), m_rowBox);
            // The chat is read at the click, as the row may show another by then; queued, because opening a chat
            // leaves this screen, which the shell then deletes with the row.
            connect(row, &QAbstractButton::clicked, this, [&navigator = m_navigator, row] {
                // The row pointer is captured, not the file, so a click reads whichever chat the
                // reused row shows now.
                QMetaObject::invokeMethod(
                    &navigator, [&navigator, file = row->row().file] { navigator.goToChat(file); },
                    Qt::QueuedConnection);
            });
            m_rowBox->layout()->addWidget(row);
            m_rowPool.push_back(row);
        } else {
            m_rowPool[i]->setRow(std::move(shown[i]));
        }
        m_rowPool[i]->show();
        m_rows.push_back(m_rowPool[i]);
    }
    // Surplus pooled rows are hidden, not deleted, so a later result with more chats can reuse
    // them.
    for (size_t i = shown.size(); i < m_rowPool.size(); ++i) m_rowPool[i]->hide();
    m_rowBox->setVisible(!shown.empty());

    const std::optional<QString> more = WhatIf::moreChats(result);
    m_noneLabel->setVisible(result.chats.empty());
    if (more) m_moreLabel->setText(*more);
    m_moreLabel->setVisible(!result.chats.empty() && more.has_value());
    // Points at whichever footer label is visible: the "none" label, the "more" label, or null
    // when neither is.
    m_chatsFooter = result.chats.empty() ? m_noneLabel : more ? m_moreLabel : nullptr;
    const std::optional<QString> why = WhatIf::chatsMoneyNote(result, m_insights.moneyForPeriod(m_period));
    m_moneyNote->setText(why.value_or(QString()));
    m_moneyNote->setVisible(why.has_value());
}

QWidget* WhatIfView::assumptionsCard() {
    auto* content = new QWidget;
    QVBoxLayout* stack = stackIn(content, 10);
    stack->addWidget(new PanelHeader(QStringLiteral("Assumptions"), QStringLiteral("list.bullet.clipboard.fill"),
                                     kHelpTopic, m_context, content));
    m_assumptionBox = new QWidget(content);
    stackIn(m_assumptionBox, 10);
    stack->addWidget(m_assumptionBox);
    stack->addStretch(1);
    return new GlassCard(content);
}

// Uses the same pool scheme as fillChats. assumptions() returns five texts for every kind, so
// after the first fill the pool is reused and never grows.
void WhatIfView::fillAssumptions(const WhatIfResult& result) {
    const std::vector<QString> texts = WhatIf::assumptions(m_choice.kind, result);
    m_assumptions.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i == m_assumptionPool.size()) {
            auto* line = new QWidget(m_assumptionBox);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(8);
            row->addWidget(new Dot(line), 0, Qt::AlignTop);
            // Our own texts: the bold marks are the only markup they carry.
            auto* label = new AssumptionLabel(line);
            label->setFont(Fonts::ui(13));
            TextLabels::setTextColour(*label, Palette::textSecondary);
            row->addWidget(label, 1, Qt::AlignTop);
            m_assumptionBox->layout()->addWidget(line);
            m_assumptionPool.emplace_back(line, label);
        }
        const auto [line, label] = m_assumptionPool[i];
        // The cast holds because the pool only ever stores AssumptionLabels created just above.
        static_cast<AssumptionLabel*>(label)->setMarkup(texts[i]);
        line->show();
        m_assumptions.push_back(label);
    }
    for (size_t i = texts.size(); i < m_assumptionPool.size(); ++i) m_assumptionPool[i].first->hide();
}

void WhatIfView::updateBadge() {
    m_hero->badge()->setVisible(busy());
}

void WhatIfView::updateBanner() {
    const std::optional<QString>& error = m_insights.error();
    m_banner->setText(error.value_or(QString()));
    // The banner is visible only while the model reports an error; the text is cleared when there
    // is none.
    m_banner->setVisible(error.has_value());
}

}  // namespace plovik

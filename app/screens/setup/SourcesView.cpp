/*
 * Builds and keeps up the Sources screen inside a scrolling page. The header, error banner and an
 * empty body widget are made once; library signals then drive three paths: row, run, report and
 * reachability changes queue a single body rebuild, scanning, reachability and row changes refresh
 * the badge and scan button at once, and error signals refresh the banner. rebuildBody first tries
 * replaceChangedPanels, which swaps only the last-scan card and the changed panels in place when
 * the folders and layout are unchanged. Otherwise it deletes the body's contents and builds the
 * setup card or main panel, the last-scan card and the extras section in one or two columns.
 * m_typesShown carries each panel's record-types toggle across full rebuilds by source id.
 */
#include "app/screens/setup/SourcesView.h"

#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/platform/AppContext.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/setup/HealthView.h"
#include "app/screens/setup/SourcePanel.h"
#include "app/screens/setup/Sources.h"
#include "app/widgets/Badge.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassIconButton.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/InlineMarkdown.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace plovik {

namespace {

// The bold marks here become rich text in buildSetupCard.
const QString kSetupText = QStringLiteral(
    "Choose the **projects** folder inside **.claude** in your home folder. That's where Claude Code keeps every "
    "chat. Plovik only reads it, and picks up new chats each time it opens.");

// The layout is installed on the widget itself, with no margins, so only the spacing given here
// separates its items.
QVBoxLayout* columnOf(QWidget* widget, int spacing) {
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

}  // namespace

// m_width holds kStartWidth until the page first reports its width, so the first build is one
// column, since 1000 is below 1300.
SourcesView::SourcesView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent), m_context(environment.context), m_library(environment.library), m_width(Sources::kStartWidth) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new ScreenPage(this);
    layout->addWidget(m_page);

    buildHeader(environment);
    m_banner = new ErrorBanner(QString(), this);
    m_page->addWidget(m_banner);
    m_body = new QWidget(this);
    m_page->addWidget(m_body);

    connect(m_page, &ScreenPage::widthChanged, this, &SourcesView::pageWidthChanged);
    // rowsChanged and unreachableChanged are also connected to updateStatus below: the badge
    // changes at once while the body waits for the queued rebuild.
    for (const auto signal : {&LibraryModel::rowsChanged, &LibraryModel::lastRunChanged,
                              &LibraryModel::lastReportChanged, &LibraryModel::unreachableChanged})
        connect(&m_library, signal, this, &SourcesView::scheduleRebuild);
    connect(&m_library, &LibraryModel::scanningChanged, this, &SourcesView::updateStatus);
    connect(&m_library, &LibraryModel::unreachableChanged, this, &SourcesView::updateStatus);
    connect(&m_library, &LibraryModel::rowsChanged, this, &SourcesView::updateStatus);
    for (const auto signal : {&LibraryModel::errorChanged, &LibraryModel::scanFailureChanged, &LibraryModel::storeChanged})
        connect(&m_library, signal, this, &SourcesView::updateBanner);
    // Only the scan-on-open switch matters here, because it decides whether the last-scan card
    // shows the "Runs when Plovik opens" line.
    connect(&m_context.preferences(), &Preferences::changed, this, [this](const QString& key) {
        if (key == Preferences::name(PreferenceKeys::scanOnOpen)) scheduleRebuild();
    });

    // The first state is built directly rather than queued, so the view is complete when the
    // constructor returns.
    updateStatus();
    updateBanner();
    rebuildBody();
}

SourcesView::~SourcesView() = default;

void SourcesView::buildHeader(ScreenEnvironment& environment) {
    // A placeholder badge; the updateStatus call in the constructor replaces it with the library's
    // real state.
    const Sources::Tinted badge = Sources::badge(false, false, false);
    m_hero = new ScreenHero(QStringLiteral("Sources"),
                            QStringLiteral("Where Plovik reads your Claude Code chats. It keeps its own copy of the "
                                           "numbers, so your history stays when Claude Code deletes old chats."),
                            ScreenHero::BadgeText{badge.text, badge.tint}, this);
    m_scan = new GlassIconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Scan now"), m_hero);
    // The lambda captures the library, not the view.
    connect(m_scan, &QAbstractButton::clicked, this, [&library = environment.library] { library.scan(); });
    m_hero->addTrailing(m_scan);
    m_page->addWidget(m_hero);
}

bool SourcesView::twoColumns() const {
    return Sources::twoColumns(m_width);
}

SourcePanel* SourcesView::mainPanel() const {
    // The front panel belongs to the main folder only when one is set; with extra folders alone
    // the front is an extra one and this gives null.
    return !m_panels.empty() && m_panels.front()->row().source.main ? m_panels.front() : nullptr;
}

void SourcesView::updateStatus() {
    const Sources::Tinted badge =
        Sources::badge(m_library.scanning(), m_library.mainRow().has_value(), !m_library.unreachable().empty());
    m_hero->badge()->setText(badge.text);
    m_hero->badge()->setTint(badge.tint);
    // Hidden while there are no folders at all; disabled during a scan so no second scan starts
    // from here.
    m_scan->setVisible(!m_library.rows().empty());
    m_scan->setEnabled(!m_library.scanning());
}

void SourcesView::updateBanner() {
    const std::optional<QString> problem = m_library.problem();
    // An empty problem hides the banner rather than showing an empty bar.
    m_banner->setText(problem.value_or(QString()));
    m_banner->setVisible(problem.has_value());
}

void SourcesView::pageWidthChanged(int width) {
    m_width = width;
    // Only crossing the threshold rebuilds: 1000 to 1200 keeps one column and does nothing, 1200
    // to 1300 rebuilds as two columns.
    if (twoColumns() != m_builtTwoColumns) rebuildBody();
}

void SourcesView::scheduleRebuild() {
    // The flag gathers several signals from one change into one rebuild: a scan ending that emits
    // rowsChanged, lastRunChanged and lastReportChanged gives a single rebuildBody on the next
    // event-loop turn.
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before rebuilding, so a signal raised during the rebuild queues a fresh one
            // instead of being lost.
            m_rebuildPending = false;
            rebuildBody();
        },
        Qt::QueuedConnection);
}

namespace {

// Any difference makes replaceChangedPanels make that folder's panel again; equal rows keep the
// old panel.
bool sameRow(const LibraryModel::SourceRow& a, const LibraryModel::SourceRow& b) {
    // The stats compare their failures by path alone; a panel also shows each failure's message.
    return a.source == b.source && a.stats == b.stats && a.stats.failures == b.stats.failures &&
           a.stats.unreadableFolders == b.stats.unreadableFolders && a.reachable == b.reachable && a.gone == b.gone;
}

}  // namespace

void SourcesView::replaceInBody(QLayout* layout, QWidget* old, QWidget* made) {
    // replaceWidget hands back the layout item that held the old widget, which the caller must
    // delete; deleting that item does not delete the widget, hence the second delete.
    delete layout->replaceWidget(old, made);
    delete old;
}

// Returns false to tell rebuildBody to build everything again. The rows are gathered main first,
// then extras, the same order m_panels keeps.
bool SourcesView::replaceChangedPanels() {
    const std::optional<LibraryModel::SourceRow> main = m_library.mainRow();
    const std::vector<LibraryModel::SourceRow> extras = m_library.extraRows();
    std::vector<LibraryModel::SourceRow> rows;
    if (main) rows.push_back(*main);
    rows.insert(rows.end(), extras.begin(), extras.end());
    // The same places: a main panel (not the setup card), the last scan's card, and the same folders in order.
    if (m_builtTwoColumns != twoColumns() || !m_body->layout() || main.has_value() != (mainPanel() != nullptr) ||
        !m_lastScan || m_library.rows().empty() || rows.size() != m_panels.size())
        return false;
    // Ids are compared place by place, so a reordered or swapped folder forces a full rebuild.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].source.id != m_panels[i]->row().source.id) return false;

    // The last-scan card is always made again. Its pointer fields are cleared first because
    // buildLastScanCard sets only the ones its case needs.
    GlassCard* oldScan = m_lastScan;
    m_scanFigures.clear();
    m_scanNote = m_scanTime = m_runsOnOpen = nullptr;
    replaceInBody(m_body->layout(), oldScan, buildLastScanCard());
    for (size_t i = 0; i < rows.size(); ++i) {
        SourcePanel* old = m_panels[i];
        if (sameRow(old->row(), rows[i])) continue;
        // The old panel's types toggle is read before the panel is deleted and applied to the new
        // one, so an open list stays open.
        const bool typesShown = old->health()->typesToggle() && old->health()->typesToggle()->isChecked();
        // The new panel takes the old one's parent, m_body for the main folder and m_extras for an
        // extra, matching the layout it is put into below.
        SourcePanel* made = makePanel(rows[i], old->parentWidget());
        replaceInBody(rows[i].source.main ? m_body->layout() : m_extras->layout(), old, made);
        if (made->health()->typesToggle()) made->health()->setTypesShown(typesShown);
        m_panels[i] = made;
    }
    return true;
}

SourcePanel* SourcesView::makePanel(const LibraryModel::SourceRow& row, QWidget* parent) {
    // Only an extra folder can be removed.
    if (row.source.main) return new SourcePanel(m_library, m_context, row, {}, parent);
    return new SourcePanel(m_library, m_context, row, [this, row] { confirmRemoval(row); }, parent);
}

void SourcesView::rebuildBody() {
    if (replaceChangedPanels()) return;
    // Toggle states are saved before the panels are deleted below.
    for (SourcePanel* panel : m_panels)
        if (panel->health()->typesToggle())
            m_typesShown[panel->row().source.id] = panel->health()->typesToggle()->isChecked();
    m_panels.clear();
    m_scanFigures.clear();
    // Each pointer is cleared before its widget is deleted, so none is left pointing at a deleted
    // widget during the rebuild.
    m_setup = nullptr;
    m_choose = nullptr;
    m_lastScan = nullptr;
    m_scanNote = m_scanTime = m_runsOnOpen = nullptr;
    // Deleting the layout leaves its widgets alive; the loop then deletes the body's direct
    // children, and with them the cards, panels and extras section.
    delete m_body->layout();
    for (QWidget* child : m_body->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;

    // Recorded so that pageWidthChanged and replaceChangedPanels compare against the layout
    // actually built.
    m_builtTwoColumns = twoColumns();
    std::vector<QWidget*> mainColumn;
    if (const std::optional<LibraryModel::SourceRow> main = m_library.mainRow()) {
        SourcePanel* panel = makePanel(*main, m_body);
        m_panels.push_back(panel);
        mainColumn.push_back(panel);
    } else {
        mainColumn.push_back(buildSetupCard());
    }
    // The last-scan card appears only once any folder exists, main or extra.
    if (!m_library.rows().empty()) mainColumn.push_back(buildLastScanCard());
    QWidget* extras = buildExtrasSection();

    // Equal stretch factors give the two columns equal widths; the stretch at each column's foot
    // keeps the cards at the top.
    if (m_builtTwoColumns) {
        auto* row = new QHBoxLayout(m_body);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(ScreenPage::kSpacing);
        auto* left = new QVBoxLayout;
        left->setSpacing(ScreenPage::kSpacing);
        for (QWidget* widget : mainColumn) left->addWidget(widget);
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        right->addWidget(extras);
        right->addStretch(1);
        row->addLayout(left, 1);
        row->addLayout(right, 1);
    } else {
        auto* column = columnOf(m_body, ScreenPage::kSpacing);
        for (QWidget* widget : mainColumn) column->addWidget(widget);
        column->addWidget(extras);
    }
    // Panels whose source id was not seen before have no saved state and keep their default.
    for (SourcePanel* panel : m_panels) {
        const auto shown = m_typesShown.find(panel->row().source.id);
        if (shown != m_typesShown.end()) panel->health()->setTypesShown(shown->second);
    }
}

QWidget* SourcesView::buildSetupCard() {
    auto* content = new QWidget;
    auto* column = columnOf(content, 16);
    column->addWidget(new PanelHeader(QStringLiteral("Claude Code logs"), QStringLiteral("terminal.fill"),
                                      QStringLiteral("sources"), m_context, content));
    // The app's own text: its marks render as bold, and nothing in it comes from outside.
    auto* text = new QLabel(InlineMarkdown::toRichText(kSetupText), content);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setFont(Fonts::ui(14));
    TextLabels::setTextColour(*text, Palette::textSecondary);
    column->addWidget(text);
    m_choose = new GlassPillButton(QStringLiteral("Choose projects folder\u2026"), GlassPillButton::Kind::primary,
                                   content);
    connect(m_choose, &QAbstractButton::clicked, &m_library, [this] { m_library.chooseMainFolder(); });
    column->addWidget(m_choose, 0, Qt::AlignLeft);
    // The card keeps the green edge; m_setup lets setupCard() report it until the main folder is
    // set.
    m_setup = new GlassCard(content, Palette::accentGreen, 22, m_body);
    return m_setup;
}

QWidget* SourcesView::buildLastScanCard() {
    auto* content = new QWidget;
    auto* column = columnOf(content, 14);
    column->addWidget(new PanelHeader(QStringLiteral("Last scan"), QStringLiteral("clock.arrow.circlepath"),
                                      QStringLiteral("sources"), m_context, content));
    // With a recorded run the card shows figures and the run's time; without one, the single "Not
    // scanned yet." line.
    if (const std::optional<Store::Run>& run = m_library.lastRun()) {
        m_scanFigures = {
            new Figure(formatInteger(run->filesParsed), QStringLiteral("read"), Palette::accentMint),
            new Figure(formatInteger(run->filesUnchanged), QStringLiteral("unchanged, skipped")),
            new Figure(formatInteger(run->filesGone), QStringLiteral("newly gone, kept")),
            new Figure(formatInteger(run->filesFailed), QStringLiteral("couldn't be read"),
                       run->filesFailed >= 1 ? std::optional<QColor>(Palette::accentAmber) : std::nullopt),
        };
        // The folders figure is added only when at least one folder failed, after the four fixed
        // figures.
        if (run->foldersFailed >= 1)
            m_scanFigures.push_back(new Figure(formatInteger(run->foldersFailed),
                                               Sources::foldersNotReadCaption(run->foldersFailed), Palette::accentAmber));
        const std::optional<ScanReport>& report = m_library.lastReport();
        // The "took" figure appears only when a report exists; tookText turns a missing time into
        // nothing.
        if (const std::optional<QString> took =
                Sources::tookText(report ? std::optional<double>(report->seconds) : std::nullopt))
            m_scanFigures.push_back(new Figure(*took, QStringLiteral("took")));
        // A run with no finish time shows its start time instead.
        m_scanTime = TextLabels::plainLabel(Sources::runTime(run->finished.value_or(run->started)),
                                            Fonts::ui(14, Fonts::Weight::semibold), Palette::textPrimary, nullptr);
        // The scan at opening can be switched off; the line would be false then.
        if (m_context.preferences().switchOn(PreferenceKeys::scanOnOpen))
            m_runsOnOpen = TextLabels::plainLabel(QStringLiteral("Runs when Plovik opens"), Fonts::ui(12),
                                                  Palette::textTertiary, nullptr);
        column->addWidget(figuresWithAside(m_scanFigures, m_scanTime, m_runsOnOpen, content));
    } else {
        m_scanNote =
            TextLabels::plainLabel(QStringLiteral("Not scanned yet."), Fonts::ui(13), Palette::textTertiary, content);
        column->addWidget(m_scanNote);
    }
    // No tint: this card never takes a coloured edge.
    m_lastScan = new GlassCard(content, std::nullopt, 22, m_body);
    return m_lastScan;
}

QWidget* SourcesView::buildExtrasSection() {
    m_extras = new QWidget(m_body);
    auto* column = columnOf(m_extras, 12);
    column->setContentsMargins(0, kExtrasTop, 0, 0);
    auto* header = new QWidget(m_extras);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new SectionLabel(QStringLiteral("Extra folders \u00b7 optional"), Palette::textTertiary, header), 0,
                   Qt::AlignVCenter);
    row->addWidget(new HelpButton(QStringLiteral("extraFolders"), false, m_context.preferences(),
                                  m_context.commands(), header),
                   0, Qt::AlignVCenter);
    row->addStretch(1);
    m_addExtra = new GlassPillButton(QStringLiteral("Add extra folder\u2026"), GlassPillButton::Kind::secondary, header);
    connect(m_addExtra, &QAbstractButton::clicked, &m_library, [this] { m_library.addExtraFolder(); });
    row->addWidget(m_addExtra, 0, Qt::AlignVCenter);
    column->addWidget(header);

    // Extra panels are appended after the main panel in m_panels, keeping the main-first order
    // that replaceChangedPanels compares against.
    const std::vector<LibraryModel::SourceRow> extraRows = m_library.extraRows();
    m_extrasText =
        TextLabels::plainLabel(Sources::extrasText(!extraRows.empty()), Fonts::ui(13), Palette::textTertiary, m_extras);
    m_extrasText->setWordWrap(true);
    column->addWidget(m_extrasText);
    for (const LibraryModel::SourceRow& extra : extraRows) {
        SourcePanel* panel = makePanel(extra, m_extras);
        m_panels.push_back(panel);
        column->addWidget(panel);
    }
    // Height beyond the section's own (the column beside it is taller) goes below the last panel.
    column->addStretch(1);
    return m_extras;
}

void SourcesView::confirmRemoval(const LibraryModel::SourceRow& row) {
    // Set while the box is open, so removing() names the folder for as long as the question waits.
    m_removing = row;
    const std::optional<int> answer = m_context.dialogs().alert(
        Sources::removalAlert(row.stats.files, QString::fromStdString(row.source.path)));
    // However the box was closed, nothing waits for an answer any more.
    m_removing.reset();
    // A box closed without a button gives no answer, which is not kRemoveButton, so nothing is
    // removed.
    if (answer != Sources::kRemoveButton) return;
    if (!m_library.scanning()) {
        m_library.removeFolder(row);
        return;
    }
    // A scan started while the question was open (the box runs its own event loop): the folder goes once the
    // scan is done with it.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(&m_library, &LibraryModel::scanningChanged, this, [this, connection, row] {
        // scanningChanged also fires when a scan starts; only the change to not scanning removes
        // the folder.
        if (m_library.scanning()) return;
        disconnect(*connection);
        // The row removed is the copy captured when Remove was clicked.
        m_library.removeFolder(row);
    });
}

}  // namespace plovik

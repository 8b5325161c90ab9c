/*
 * Builds the Chats screen: a hero, a "reading" panel, a wrapping bar of project chips, and a card
 * with a sort header over a list of chat rows, plus a detail page that takes the list's place
 * while a chat is open. Model signals funnel into scheduleRefresh, which folds them into one
 * queued refresh. refresh decides whether numbers are still on their way; if not, it hands a
 * ListingInput to the work pool. apply installs the result only when no later refresh has started
 * since. The header and the chips call back into chooseSort and chooseProject, which refresh
 * again. A row click goes through the navigator, whose openChatChanged signal swaps the pages in
 * followOpenChat.
 */
#include "app/screens/chats/ChatsView.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/models/InsightsModel.h"
#include "app/models/LibraryModel.h"
#include "app/models/Navigator.h"
#include "app/platform/AppContext.h"
#include "app/platform/PoolWork.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/chats/ChatDetailView.h"
#include "app/screens/chats/ChatRowDelegate.h"
#include "app/screens/chats/ChatsTableModel.h"
#include "app/widgets/BareLayout.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/FlowLayout.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace plovik {

namespace {

constexpr int kChipSpacing = 8;
constexpr double kChipPaddingX = 13;
constexpr double kChipPaddingY = 7;
constexpr double kChipGap = 6;
constexpr int kHeaderPaddingY = 10;
constexpr double kChevronGap = 3;
constexpr double kCardRadius = 22;
constexpr int kEmptyPadding = 30;
constexpr double kHeaderRingPaddingX = 6;  // the focus ring's room either side of a title
constexpr double kHeaderRingInset = 5;     // from the header's top and bottom to the ring's shape

// The table's card: a faint white rounded surface with a thin edge, and a divider under the header.
class TableCard final : public QWidget {
public:
    using QWidget::QWidget;
    QWidget* header = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel stroke on pixel centres inside the widget, so the
        // card's edge is neither blurred nor clipped.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.fillPath(Shapes::roundedRect(area, kCardRadius), Palette::white(0.035));
        painter.setPen(QPen(Palette::white(0.07), 1));
        painter.drawPath(Shapes::roundedRect(area, kCardRadius));
        if (header) {
            painter.setPen(QPen(Palette::surfaceLine, 1));
            // The divider sits on the header's last pixel row plus half a pixel; the 1-pixel
            // spacing added under the header in the ChatsView constructor leaves that row free.
            const double y = header->geometry().bottom() + 0.5;
            painter.drawLine(QPointF(0, y), QPointF(width(), y));
        }
    }
};

// The rows of the table: as tall as all its rows, so that the page scrolls them; it paints only the rows in view,
// each with the divider under it. Tab reaches it, the arrows walk its rows (the page scrolls to the one the keyboard
// is on) and Return, Enter or Space opens that row as a click does.
class RowList final : public QListView {
public:
    // Both scroll bars are off and the height policy is Fixed because the enclosing page does the
    // scrolling; fitRows sets the height. TabFocus keeps a mouse click from taking the keyboard
    // focus.
    explicit RowList(QWidget* parent) : QListView(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::TabFocus);
        FocusRing::followView(*this);
        setMouseTracking(true);
        setAttribute(Qt::WA_Hover);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void fitRows() {
        const int rows = model() ? model()->rowCount() : 0;
        // With 250 rows the list is 250 row heights tall, and with no model or no rows it is 0. It
        // must be called after every setRows, or the list keeps the height of the previous
        // snapshot.
        setFixedHeight(rows * ChatRowGeometry::kRowHeight);
    }

    // The page scrolled the rows under a pointer that stayed still: no mouse event comes, so the view would keep
    // highlighting the row that was under it before. The row under the pointer now takes the highlight, as a move
    // of the pointer would give it.
    void followPointer() {
        if (!isVisible()) return;
        const QPoint global = QCursor::pos();
        const QPoint at = viewport()->mapFromGlobal(global);
        // Inside the part of the rows the page shows, and the pointer in this window at all.
        const bool over = window()->underMouse() && viewport()->visibleRegion().contains(at);
        // A HoverMove at the pointer's current spot, or a HoverLeave when the pointer is outside
        // the shown rows, makes QListView update its hover highlight exactly as a real pointer
        // move would.
        QHoverEvent hover(over ? QEvent::HoverMove : QEvent::HoverLeave, at, global, at);
        QCoreApplication::sendEvent(viewport(), &hover);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        const bool opens = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        // The keypad modifier is masked out, so the keypad's Enter counts. Keys held with Ctrl,
        // Shift or any other modifier fall through to QListView. An auto-repeat is accepted but
        // emits nothing, so holding Return opens the row once.
        if (opens && currentIndex().isValid() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!event->isAutoRepeat()) emit clicked(currentIndex());
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QListView::currentChanged(current, previous);
        // Only a keyboard move while the list has focus scrolls the page.
        if (!current.isValid() || !hasFocus()) return;
        // Walks up the parents to the nearest QScrollArea with a widget, maps the row's centre
        // into that widget and asks for it to be visible with a vertical margin of one row height.
        for (QWidget* above = parentWidget(); above; above = above->parentWidget())
            if (auto* page = qobject_cast<QScrollArea*>(above); page && page->widget()) {
                const QRect row = visualRect(current);
                const QPoint centre = viewport()->mapTo(page->widget(), row.center());
                page->ensureVisible(centre.x(), centre.y(), 0, row.height());
                return;
            }
    }

    void paintEvent(QPaintEvent* event) override {
        QListView::paintEvent(event);
        QPainter painter(viewport());
        painter.setPen(QPen(Palette::faded(Palette::surfaceLine, 0.6), 1));
        // Dividers are drawn only for rows that meet both the repaint area and the part the page
        // shows. For example, with a 40-pixel row, an area from y 130 to 300 gives rows 3 through
        // 7. The loop also stops at the model's row count.
        const QRect area = event->rect().intersected(viewport()->visibleRegion().boundingRect());
        const int first = std::max(0, area.top() / ChatRowGeometry::kRowHeight);
        const int last = area.bottom() / ChatRowGeometry::kRowHeight;
        const int rows = model() ? model()->rowCount() : 0;
        for (int row = first; row <= last && row < rows; ++row) {
            // Each divider is on the last pixel row of its row, shifted half a pixel so a 1-pixel
            // pen stays sharp.
            const double y = (row + 1) * ChatRowGeometry::kRowHeight - 0.5;
            painter.drawLine(QPointF(0, y), QPointF(viewport()->width(), y));
        }
    }
};

}  // namespace

FilterChip::FilterChip(const ChatsSort::Chip& chip, QWidget* parent) : QAbstractButton(parent), m_chip(chip) {
    setCursor(Qt::PointingHandCursor);
    // A chip with an empty tooltip (such as "All projects") gets none set.
    if (!chip.toolTip.isEmpty()) TextLabels::setToolTip(*this, chip.toolTip);
    FocusRing::follow(*this, [this] { return FocusRing::Shape{QRectF(rect()), height() / 2.0}; });
}

void FilterChip::setChip(const ChatsSort::Chip& chip) {
    // The tooltip is set again only when it changed, which spares the hundreds of chips a redraw
    // for new counts.
    if (chip.toolTip != m_chip.toolTip) TextLabels::setToolTip(*this, chip.toolTip);
    m_chip = chip;
    // The count's digits, and so the size hint, may change, so the flow layout is asked to lay the
    // chips out again.
    updateGeometry();
    update();
}

QSize FilterChip::sizeHint() const {
    const QFontMetricsF title(Fonts::ui(13, Fonts::Weight::bold));
    const QFontMetricsF count(Fonts::ui(12, Fonts::Weight::semibold));
    // Width mirrors the order paintEvent draws in: padding, optional 10-pixel checkmark plus gap,
    // title, gap, count digits, padding. Changing the drawing without changing this clips the
    // count.
    double width = 2 * kChipPaddingX + title.horizontalAdvance(m_chip.title) + kChipGap +
                   count.horizontalAdvance(QString::number(m_chip.count));
    if (m_chip.selected) width += 10 + kChipGap;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(title.height() + 2 * kChipPaddingY))};
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.fillPath(Shapes::capsule(area), Palette::white(0.06));
    painter.setPen(QPen(m_chip.selected ? Palette::faded(Palette::accentGreen, 0.6) : Palette::white(0.08), 1));
    painter.drawPath(Shapes::capsule(area));
    double x = kChipPaddingX;
    if (m_chip.selected) {
        // The checkmark is drawn only on the selected chip, and pushes the title right by its
        // width and a gap, as sizeHint allows for.
        Symbols::draw(painter, QRectF(x, 0, 10, height()), u"checkmark", 10, Palette::accentGreen);
        x += 10 + kChipGap;
    }
    const QFont titleFont = Fonts::ui(13, Fonts::Weight::bold);
    painter.setFont(titleFont);
    painter.setPen(Palette::textPrimary);
    const double titleWidth = QFontMetricsF(titleFont).horizontalAdvance(m_chip.title);
    painter.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_chip.title);
    x += titleWidth + kChipGap;
    painter.setFont(Fonts::ui(12, Fonts::Weight::semibold));
    painter.setPen(Palette::textTertiary);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::number(m_chip.count));
}

ChatsHeader::ChatsHeader(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Sort the chats"));
    // The ring runs round the title the keyboard is on, a little wider than its text.
    FocusRing::follow(*this, [this] {
        // The ring follows the title of the column the keyboard is on, widened by
        // kHeaderRingPaddingX on each side and inset from the header's top and bottom. A radius of
        // half its height makes it a capsule.
        const QRectF title = titleRect(keyboardKey());
        const QRectF shape(title.left() - kHeaderRingPaddingX, kHeaderRingInset,
                           title.width() + 2 * kHeaderRingPaddingX, height() - 2 * kHeaderRingInset);
        return FocusRing::Shape{shape, shape.height() / 2};
    });
}

void ChatsHeader::set(ChatsSort::Sort sort, Plan plan) {
    m_sort = sort;
    m_plan = plan;
    update();
    FocusRing::reshape(*this);  // the sorted title is wider by its chevron
}

ChatsSort::SortKey ChatsHeader::keyboardKey() const {
    // m_keyboard is an index into columns(); moveKeyboard's clamp keeps it within range.
    return ChatsSort::columns()[static_cast<size_t>(m_keyboard)].key;
}

QRectF ChatsHeader::titleRect(ChatsSort::SortKey key) const {
    const QFontMetricsF metrics(Fonts::ui(11, Fonts::Weight::bold));
    const QRectF cell = cellRect(key);
    const auto& columns = ChatsSort::columns();
    const auto column =
        std::find_if(columns.begin(), columns.end(), [key](const ChatsSort::Column& c) { return c.key == key; });
    // Only the sorted column reserves room for its 9-pixel chevron and gap.
    const double chevron = key == m_sort.key ? 9 + kChevronGap : 0;
    // Text plus chevron, capped at the cell's width. For example, a 40-pixel title on the sorted
    // column needs 52 pixels; in an 80-pixel trailing cell it starts 52 pixels left of the cell's
    // right edge.
    const double width =
        std::min(metrics.horizontalAdvance(ChatsSort::headerTitle(key, m_plan)) + chevron, cell.width());
    const double left = column != columns.end() && column->trailing ? cell.right() - width : cell.left();
    return {left, cell.top(), width, cell.height()};
}

void ChatsHeader::focusInEvent(QFocusEvent* event) {
    // The keyboard starts on the sort column.
    const auto& columns = ChatsSort::columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].key == m_sort.key) moveKeyboard(static_cast<int>(i));
    QWidget::focusInEvent(event);
}

void ChatsHeader::moveKeyboard(int column) {
    // Stepping past either end stays on the first or last column, and an unchanged column skips
    // reshaping the ring.
    const int moved = std::clamp(column, 0, static_cast<int>(ChatsSort::columns().size()) - 1);
    if (moved == m_keyboard) return;
    m_keyboard = moved;
    FocusRing::reshape(*this);
}

bool ChatsHeader::isOwnKey(const QKeyEvent& key) const {
    return FocusRing::isRowKey(key, *this);
}

void ChatsHeader::keyPressEvent(QKeyEvent* event) {
    // Keys that are not the header's, Tab among them, go to QWidget and move on as usual.
    if (!isOwnKey(*event)) return QWidget::keyPressEvent(event);
    if (const std::optional<int> step =
            FocusRing::rowStep(*event, m_keyboard, static_cast<int>(ChatsSort::columns().size())))
        moveKeyboard(*step);
    else if (!event->isAutoRepeat())  // Space, Return, Enter
        emit sortChosen(keyboardKey());
    event->accept();
}

bool ChatsHeader::event(QEvent* event) {
    // The keys that walk and sort are the header's while it holds focus, before a window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && isOwnKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

QSize ChatsHeader::sizeHint() const {
    // 600 is only a nominal width: the Expanding policy lets the layout set it. The height is the
    // title font's line plus padding above and below.
    return {600, static_cast<int>(std::ceil(QFontMetricsF(Fonts::ui(11, Fonts::Weight::bold)).height())) +
                     2 * kHeaderPaddingY};
}

QRectF ChatsHeader::cellRect(ChatsSort::SortKey key) const {
    // The cells are indexed by SortKey's numeric value, so their order must follow the SortKey
    // enum, with the growth cell after them at ChatsTableModel::growth.
    return ChatRowGeometry::cells(QRectF(rect()))[static_cast<size_t>(key)];
}

std::optional<ChatsSort::SortKey> ChatsHeader::keyAt(QPointF point) const {
    // The growth cell and any gap between cells give no key, so a click there sorts nothing.
    for (const ChatsSort::SortKey key : ChatsSort::kAllSortKeys)
        if (cellRect(key).contains(point)) return key;
    return std::nullopt;
}

void ChatsHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont font = Fonts::ui(11, Fonts::Weight::bold);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const auto cells = ChatRowGeometry::cells(QRectF(rect()));
    for (const ChatsSort::Column& column : ChatsSort::columns()) {
        const bool sorted = column.key == m_sort.key;
        const QColor colour = sorted ? Palette::accentMint : Palette::textTertiary;
        const QString title = ChatsSort::headerTitle(column.key, m_plan);
        const QRectF box = titleRect(column.key);
        const double chevron = sorted ? 9 + kChevronGap : 0;
        painter.setPen(colour);
        // The title is elided into the box minus the chevron's room, and the chevron is drawn
        // flush with the box's right edge: up when ascending, down when descending.
        painter.drawText(QRectF(box.left(), box.top(), box.width() - chevron, box.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(title, Qt::ElideRight, box.width() - chevron));
        if (sorted)
            Symbols::draw(painter, QRectF(box.right() - 9, box.top(), 9, box.height()),
                          m_sort.ascending ? u"chevron.up" : u"chevron.down", 9, colour);
    }
    painter.setPen(Palette::textTertiary);
    // "Growth" is no sort key: it is always tertiary, never has a chevron, and keyAt never returns
    // it.
    painter.drawText(cells[ChatsTableModel::growth], Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("Growth"));
}

void ChatsHeader::mouseReleaseEvent(QMouseEvent* event) {
    // Sorting happens on the left button's release, by the cell under the release, not the one
    // under the press.
    if (event->button() == Qt::LeftButton)
        if (const std::optional<ChatsSort::SortKey> key = keyAt(event->position())) emit sortChosen(*key);
}

ChatsView::ChatsView(ScreenEnvironment& environment, QWidget* parent)
    : QWidget(parent),
      m_navigator(environment.navigator),
      m_insights(environment.insights),
      m_preferences(environment.context.preferences()),
      m_environment(environment),
      m_sort(ChatsSort::storedSort(environment.context.preferences())) {
    // The page holds hero, reading panel, chips and card in that order, and the page's vertical
    // scroll bar is what scrolls the rows.
    bareColumn(this);
    m_page = new ScreenPage(this);
    layout()->addWidget(m_page);
    m_hero =
        new ScreenHero(QStringLiteral("Chats"),
                       QStringLiteral("Every chat, biggest or newest first. Click one to see what happened inside it."),
                       std::nullopt, m_page);
    m_page->addWidget(m_hero);
    m_loading =
        new EmptyPanel(QStringLiteral("hourglass"), QStringLiteral("Reading your chats\u2026"),
                       QStringLiteral("Your chats appear once Plovik has read your logs."), std::nullopt, m_page);
    m_page->addWidget(m_loading);

    // The chips wrap into as many rows as they need: a row that scrolled sideways hid the projects past the page's
    // edge from anyone without a sideways wheel.
    m_chips = new QWidget(m_page);
    new FlowLayout(kChipSpacing, m_chips);
    m_page->addWidget(m_chips);

    auto* card = new TableCard(m_page);
    m_card = card;
    QVBoxLayout* cardColumn = bareColumn(m_card);
    m_header = new ChatsHeader(m_card);
    card->header = m_header;
    cardColumn->addWidget(m_header);
    // Leaves the pixel row under the header for the divider TableCard draws there.
    cardColumn->addSpacing(1);
    m_model = new ChatsTableModel(this);
    m_delegate = new ChatRowDelegate(this);
    m_table = new RowList(m_card);
    m_table->setModel(m_model);
    m_table->setItemDelegate(m_delegate);
    cardColumn->addWidget(m_table);
    m_empty = TextLabels::plainLabel(QStringLiteral("No chats yet."), Fonts::ui(13), Palette::textTertiary, m_card);
    m_empty->setMargin(kEmptyPadding);
    cardColumn->addWidget(m_empty);
    m_page->addWidget(m_card);

    connect(m_header, &ChatsHeader::sortChosen, this, &ChatsView::chooseSort);
    connect(m_table, &QAbstractItemView::clicked, this, &ChatsView::open);
    // A scroll of the page moves the rows under a still pointer, so the hover highlight is
    // recomputed.
    connect(m_page->verticalScrollBar(), &QScrollBar::valueChanged, m_table,
            [table = static_cast<RowList*>(m_table)] { table->followPointer(); });
    // Several of these signals arriving together give a single queued refresh through
    // scheduleRefresh.
    for (const auto signal :
         {&InsightsModel::analysisChanged, &InsightsModel::chatsChanged, &InsightsModel::planChanged,
          &InsightsModel::chatRatesChanged, &InsightsModel::thresholdsChanged})
        connect(&m_insights, signal, this, &ChatsView::scheduleRefresh);
    // Whether the numbers may still bring chats: the table waits for them rather than say there are none.
    for (const auto signal :
         {&LibraryModel::openingChanged, &LibraryModel::scanningChanged, &LibraryModel::dataVersionChanged})
        connect(&m_environment.library, signal, this, &ChatsView::followReading);
    for (const auto signal :
         {&InsightsModel::buildingChanged, &InsightsModel::builtVersionChanged, &InsightsModel::errorChanged})
        connect(&m_insights, signal, this, &ChatsView::followReading);
    connect(&m_navigator, &Navigator::openChatChanged, this, &ChatsView::followOpenChat);
    // Lists first, then opens any chat the navigator already names, so a screen created with a
    // chat open starts on its page.
    refresh();
    followOpenChat();
}

ChatsView::~ChatsView() = default;

std::vector<FilterChip*> ChatsView::chipButtons() const {
    // Direct children only, in creation order, which rebuildChips keeps equal to the order of
    // m_shownChips.
    const QList<FilterChip*> chips = m_chips->findChildren<FilterChip*>(QString(), Qt::FindDirectChildrenOnly);
    return {chips.begin(), chips.end()};
}

void ChatsView::chooseSort(ChatsSort::SortKey key) {
    m_sort = ChatsSort::chooseSort(m_sort, key);
    // Stored on every choice, so a new ChatsView starts from the last sort.
    ChatsSort::storeSort(m_preferences, m_sort);
    refresh();
}

void ChatsView::chooseProject(std::optional<std::string> project) {
    // Choosing the project already shown triggers no refresh.
    if (project == m_project) return;
    m_project = std::move(project);
    refresh();
}

void ChatsView::followOpenChat() {
    const std::optional<QString>& chat = m_navigator.openChat();
    // With a page already shown, a different chat only retargets it rather than building a new
    // page.
    if (chat && m_chatPage) {
        m_chatPage->setFile(*chat);
        return;
    }
    // The keyboard moves with the page shown, before hiding or deleting the other would pass it to the window's next
    // control as if by Tab (the top bar's tabs, ringed after a click on a row).
    if (m_chatPage) {
        m_page->show();
        FocusRing::handOver(*m_chatPage, *m_page);
        delete m_chatPage;
        m_chatPage = nullptr;
    }
    if (chat) {
        m_chatPage = new ChatDetailView(m_environment, *chat, {}, this);
        layout()->addWidget(m_chatPage);
        m_chatPage->show();
        FocusRing::handOver(*m_page, *m_chatPage->page());
        m_page->hide();
    }
}

void ChatsView::scheduleRefresh() {
    // One refresh per turn of the event loop: refresh clears the flag first, so a signal arriving
    // during or after it queues another.
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &ChatsView::refresh, Qt::QueuedConnection);
}

ChatsSort::Reading ChatsView::reading() const {
    const LibraryModel& library = m_environment.library;
    return {m_insights.analysis() != nullptr,
            !m_insights.chats()->empty(),
            library.opening(),
            library.scanning(),
            m_insights.building(),
            m_insights.builtVersion() < library.dataVersion(),
            m_insights.error().has_value()};
}

void ChatsView::followReading() {
    // A reading signal refreshes only when the stillReading verdict flips. For example, a scan
    // ending while the numbers already show leaves the verdict false and triggers nothing.
    if (ChatsSort::stillReading(reading()) != m_reading) scheduleRefresh();
}

void ChatsView::refresh() {
    m_refreshQueued = false;
    m_reading = ChatsSort::stillReading(reading());
    const bool ready = !m_reading;
    m_header->set(m_sort, m_insights.plan());
    // Bumped on every refresh, ready or not, so a listing started by an earlier refresh is dropped
    // when it comes back.
    const uint64_t generation = ++m_generation;
    m_refreshing = ready;
    // While reading, the loading panel replaces chips and card. Once ready, any earlier listing
    // stays on screen until the new one arrives.
    showListed(ready);
    if (!ready) return;
    ChatsSort::ListingInput input{
        m_insights.chats(), m_insights.sharedChatRates(), m_insights.plan(), m_project, m_sort, true};
    // A sort keeps the chips of the chats and project they were counted for.
    const bool sameChats =
        !m_chipsChats.owner_before(input.chats) && !input.chats.owner_before(m_chipsChats) && !m_chipsChats.expired();
    input.withChips = !sameChats || m_chipsProject != m_project;
    runInPool(
        this, [input = std::move(input)] { return ChatsSort::listing(input); },
        [this, generation, redLine = m_insights.analysisSettings().redLine](ChatsSort::Listing listing) {
            if (generation != m_generation) {
                // A stale listing is released on the pool, like the model's old rows, rather than
                // being freed here.
                releaseInPool(std::move(listing));
                return;
            }
            apply(std::move(listing), redLine);
        });
}

void ChatsView::apply(ChatsSort::Listing listing, int64_t redLine) {
    m_refreshing = false;
    m_listed = true;
    // Chips come only when the input asked for them, and then remember the chats and project they
    // were counted for.
    if (listing.chips) {
        m_chipsChats = listing.chats;
        m_chipsProject = m_project;
        rebuildChips(std::move(*listing.chips));
    }
    const bool empty = listing.rows.empty();
    // The rows are set before fitRows, so the list's height matches the new row count. An empty
    // listing hides the list and shows "No chats yet.".
    m_model->setRows(std::move(listing.chats), std::move(listing.rows), redLine);
    static_cast<RowList*>(m_table)->fitRows();
    m_table->setVisible(!empty);
    m_empty->setVisible(empty);
    showListed(true);
}

void ChatsView::showListed(bool ready) {
    m_loading->setVisible(!ready);
    // m_listed stays false until the first apply, so chips and card never show before a first
    // listing exists.
    m_chips->setVisible(ready && m_listed);
    m_card->setVisible(ready && m_listed);
}

void ChatsView::rebuildChips(std::vector<ChatsSort::Chip> chips) {
    // A sort changes no chip: the bar, hundreds of chips on a large store, is rebuilt only when they differ, and
    // new counts of the same projects in the same order only redraw the chips.
    if (chips == m_shownChips) return;
    const auto sameProject = [](const ChatsSort::Chip& a, const ChatsSort::Chip& b) {
        return a.project == b.project && a.title == b.title && a.selected == b.selected;
    };
    // Same projects, titles and selection in the same order means only counts moved: the existing
    // buttons take the new chips in place, with no widgets deleted or created.
    if (std::equal(chips.begin(), chips.end(), m_shownChips.begin(), m_shownChips.end(), sameProject)) {
        const std::vector<FilterChip*> buttons = chipButtons();
        for (size_t i = 0; i < chips.size() && i < buttons.size(); ++i) buttons[i]->setChip(chips[i]);
        m_shownChips = std::move(chips);
        return;
    }
    m_shownChips = std::move(chips);
    // The old buttons are deleted, then every remaining layout item is taken out and deleted, so
    // the flow layout starts empty.
    for (FilterChip* chip : chipButtons()) delete chip;
    QLayout* row = m_chips->layout();
    while (row->count() > 0) delete row->takeAt(0);
    for (const ChatsSort::Chip& chip : m_shownChips) {
        auto* button = new FilterChip(chip, m_chips);
        // The choice is queued so that chooseProject, whose refresh can rebuild the bar and delete
        // this very button, runs only after the button's click handling returns.
        connect(button, &QAbstractButton::clicked, this, [this, project = chip.project] {
            // A click on the selected chip keeps it: only "All projects" clears the choice.
            QMetaObject::invokeMethod(
                this, [this, project] { chooseProject(project); }, Qt::QueuedConnection);
        });
        row->addWidget(button);
    }
    // New chips join the end of the window's Tab order: they are put back before the column titles and the rows,
    // which lie under them.
    if (const std::vector<FilterChip*> buttons = chipButtons(); !buttons.empty()) {
        QWidget::setTabOrder(buttons.back(), m_header);
        QWidget::setTabOrder(m_header, m_table);
    }
}

void ChatsView::open(const QModelIndex& index) {
    // The chat's id is read through IdRole, the same string the navigator later reports as
    // openChat.
    const QString chat = m_model->data(index, ChatsTableModel::IdRole).toString();
    // The page takes the table's place, and with it the view that sent the click: it opens once the click returns.
    QMetaObject::invokeMethod(
        &m_navigator, [navigator = QPointer<Navigator>(&m_navigator), chat] { navigator->goToChat(chat); },
        Qt::QueuedConnection);
}

}  // namespace plovik

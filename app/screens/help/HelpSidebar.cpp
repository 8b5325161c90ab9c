/*
 * Builds the help sidebar and keeps its list in step with the search and the shown page. fill
 * rebuilds the list from HelpNavigation::results for the current query: a title item per group
 * followed by a row per topic. Each topic row carries its id, icon and colour in custom roles, and
 * fill then reapplies the page highlight through setPage. m_filling is set while the code itself
 * clears or selects rows, so followSelection ignores those changes, reacts only to the user's
 * picks and emits topicChosen when another topic is picked. RowDelegate paints every item from
 * those roles; WelcomeEntry paints its own tile and label the same way.
 */
#include "app/screens/help/HelpSidebar.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/screens/help/HelpIconTile.h"
#include "app/screens/help/HelpNavigation.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/HoverButton.h"
#include "app/widgets/TextLabels.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace plovik {

namespace {

// Shared by the delegate and the welcome entry: both put the tile 8 pixels in and the text at 8 +
// 22 + 9 = 39, so the entry lines up with the topic rows.
constexpr int kTile = 22;
constexpr int kRowInset = 8;

// Custom roles start at Qt::UserRole so they cannot clash with Qt's own. headerRole is set only on
// group titles, which carry no id.
enum Role { idRole = Qt::UserRole, iconRole, colourRole, headerRole };

// The entry that brings the welcome sheet back: a plain button, not a row that can be selected.
class WelcomeEntry : public HoverButton {
public:
    explicit WelcomeEntry(QWidget* parent) : HoverButton(parent) {
        setText(QStringLiteral("Welcome Screen"));
        setToolTip(QStringLiteral("Open the welcome and quick start again"));
        setFont(Fonts::ui(13, Fonts::Weight::semibold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFocusRadius(7);
    }
    // With the fixed vertical policy the entry is always 34 pixels tall.
    QSize sizeHint() const override { return {160, 34}; }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The highlight is inset 2 pixels top and bottom and is stronger while pressed than while
        // hovered.
        if (hovered() || isDown())
            painter.fillPath(Shapes::roundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 7),
                             Palette::white(isDown() ? 0.10 : 0.06));
        // Centred vertically: in the 34-pixel entry the tile's top is at (34 - 22) / 2 = 6.
        const QRectF tile(kRowInset, (height() - kTile) / 2.0, kTile, kTile);
        HelpIconTile::paint(painter, tile, QStringLiteral("sparkles"), Palette::accentMint);
        painter.setPen(Palette::textPrimary);
        painter.drawText(QRectF(rect()).adjusted(kRowInset + kTile + 9, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }
};

// Draws the list's rows: a group's title over its topics; a topic as its tile and title, highlighted when selected.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const override {
        // Group titles are 30 pixels tall and topic rows 32.
        return {100, index.data(headerRole).toBool() ? 30 : 32};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row(option.rect);
        const QString text = TextLabels::shown(index.data(Qt::DisplayRole).toString());
        if (index.data(headerRole).toBool()) {
            painter->setFont(Fonts::ui(11, Fonts::Weight::semibold));
            painter->setPen(Palette::textTertiary);
            // The title's box starts 8 pixels down, so its text sits low in its row, close to the
            // topics it heads.
            painter->drawText(row.adjusted(kRowInset, 8, -kRowInset, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
            painter->restore();
            return;
        }
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
        if (selected || hovered)
            painter->fillPath(Shapes::roundedRect(row.adjusted(0, 1, 0, -1), 7),
                              selected ? Palette::white(0.12) : Palette::white(0.05));
        // The tile is centred on the row: in a 32-pixel row its top is 5 pixels below the row's
        // top.
        const QRectF tile(row.left() + kRowInset, row.center().y() - kTile / 2.0, kTile, kTile);
        HelpIconTile::paint(*painter, tile, index.data(iconRole).toString(), index.data(colourRole).value<QColor>());
        painter->setFont(Fonts::ui(13, selected ? Fonts::Weight::semibold : Fonts::Weight::regular));
        painter->setPen(Palette::textPrimary);
        const QRectF textBox = row.adjusted(kRowInset + kTile + 9, 0, -kRowInset, 0);
        // A title too long for the box ends in an ellipsis; the tooltip set in fill shows it
        // whole.
        painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                          painter->fontMetrics().elidedText(text, Qt::ElideRight, static_cast<int>(textBox.width())));
        FocusRing::paintRow(*painter, option, {row.adjusted(4, 4, -4, -4), 4});
        painter->restore();
    }
};

}  // namespace

HelpSidebar::HelpSidebar(std::vector<HelpGroup> groups, QWidget* parent)
    : QWidget(parent),
      m_groups(std::move(groups)),
      m_search(new QLineEdit(this)),
      m_welcome(new WelcomeEntry(this)),
      m_list(new QListWidget(this)),
      m_noTopics(
          TextLabels::plainLabel(QStringLiteral("No topics found"), Fonts::ui(13), Palette::textTertiary, this)) {
    // The pane can be dragged between 200 and 300 pixels; sizeHint asks for 230.
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(kMaximumWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 12, 10, 8);
    column->setSpacing(8);
    m_search->setPlaceholderText(QStringLiteral("Search Help"));
    m_search->setClearButtonEnabled(true);
    m_search->setFont(Fonts::ui(13));
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit { background: rgba(255, 255, 255, 14); color: #f5f5f7; "
                       "border: 1px solid #2a2b2f; border-radius: 8px; padding: 5px 8px; }"
                       "QLineEdit:focus { border-color: rgba(52, 211, 153, 150); }"));
    column->addWidget(m_search);
    column->addWidget(m_welcome);

    m_list->setFrameShape(QFrame::NoFrame);
    // Parented to the list, the delegate is deleted with it.
    m_list->setItemDelegate(new RowDelegate(m_list));
    FocusRing::followView(*m_list);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, hover states reach the delegate only while a button is held, and the hover
    // highlight would not show.
    m_list->setMouseTracking(true);
    // Neither the list nor its viewport paints a background, so the pane's colour shows through.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // The grid puts the "No topics found" label in the list's own cell, centred over it; fill
    // shows it only when nothing is listed.
    auto* stack = new QGridLayout;
    stack->addWidget(m_list, 0, 0);
    stack->addWidget(m_noTopics, 0, 0, Qt::AlignCenter);
    column->addLayout(stack, 1);

    // Each edit of the query rebuilds the whole list.
    connect(m_search, &QLineEdit::textChanged, this, &HelpSidebar::fill);
    connect(m_welcome, &QAbstractButton::clicked, this, &HelpSidebar::welcomeRequested);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &HelpSidebar::followSelection);
    // At construction the query is empty and no page is set yet, so every group is listed with no
    // row highlighted.
    fill();
}

QSize HelpSidebar::sizeHint() const {
    // Asks for the ideal width and takes its height from the layout.
    return {kIdealWidth, QWidget::sizeHint().height()};
}

void HelpSidebar::fill() {
    const QString query = m_search->text();
    const std::vector<HelpGroup> listed = HelpNavigation::results(m_groups, query);
    // Whether the welcome entry shows depends on the query alone, not on the results.
    m_welcome->setVisible(HelpNavigation::showsWelcomeEntry(query));
    m_noTopics->setVisible(listed.empty());
    // Clearing and refilling can change the selection; m_filling keeps followSelection from
    // reading those changes as the user's picks.
    m_filling = true;
    m_list->clear();
    for (const HelpGroup& group : listed) {
        auto* header = new QListWidgetItem(group.title, m_list);
        header->setData(headerRole, true);
        // Only enabled, not selectable: a click on a group's title never changes the selection.
        header->setFlags(Qt::ItemIsEnabled);
        for (const HelpTopic& topic : group.topics) {
            auto* row = new QListWidgetItem(topic.title, m_list);
            row->setData(idRole, topic.id);
            row->setData(Qt::ToolTipRole, TextLabels::toolTip(topic.title));  // for a title cut short
            row->setData(iconRole, topic.icon);
            row->setData(colourRole, topic.color);
        }
    }
    m_filling = false;
    // If the shown page was filtered out, no row is highlighted, but m_page keeps its id, so
    // clearing the search brings the highlight back.
    setPage(m_page);
}

void HelpSidebar::setPage(const QString& id) {
    // The id is kept even when no row is listed for it.
    m_page = id;
    m_filling = true;
    m_list->clearSelection();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* row = m_list->item(i);
        // Group titles are skipped by role as well as by id: a title has no id, so with an empty
        // id it would otherwise match and be selected.
        if (row->data(idRole).toString() != id || row->data(headerRole).toBool()) continue;
        row->setSelected(true);
        // Moves the current item to the highlighted row without touching the selection just set.
        m_list->setCurrentItem(row, QItemSelectionModel::NoUpdate);
        // Only the first row with that id is highlighted.
        break;
    }
    m_filling = false;
    // Until the list has its height, any row would seem out of view: showEvent scrolls then.
    if (m_list->isVisible()) revealHighlighted();
}

void HelpSidebar::revealHighlighted() {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) return;
    // The first topic of a group shows with its group's title.
    const int row = m_list->row(selected.front());
    // Scrolling to the title first and then to the topic leaves both in view when they fit; for a
    // topic in row 1 under the title in row 0, the list shows row 0.
    if (row > 0 && m_list->item(row - 1)->data(headerRole).toBool()) m_list->scrollToItem(m_list->item(row - 1));
    m_list->scrollToItem(selected.front());
}

void HelpSidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The list now has its height, so the highlighted row can be scrolled into view.
    revealHighlighted();
}

QString HelpSidebar::highlighted() const {
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->data(idRole).toString();
}

void HelpSidebar::followSelection() {
    // Changes made by fill and setPage are not the user's.
    if (m_filling) return;
    const QString chosen = highlighted();
    // Clearing the selection (a click on the selected row with Ctrl) keeps the page: its row comes back.
    if (chosen.isEmpty()) {
        setPage(m_page);
        return;
    }
    // Picking the page's own row emits nothing. The highlight changes again only when the window
    // calls setPage.
    if (chosen != m_page) emit topicChosen(chosen);
}

}  // namespace plovik

/*
 * Assembles the help window from a split: the sidebar on the left, and the page area with the
 * Previous and Next buttons on the right. One stored preference, the help page's id, drives it
 * all. Each navigation (the step buttons and their shortcuts, picks in the sidebar and related
 * links on a page) only writes that preference through go. The preference's changed signal then
 * runs followPage, which updates the buttons, their tooltips and the sidebar's highlight, and
 * replaces the page widget only when the stored id differs from the one shown.
 */
#include "app/screens/help/HelpWindow.h"

#include "app/look/Palette.h"
#include "app/platform/CommandBus.h"
#include "app/platform/PreferenceKeys.h"
#include "app/platform/Preferences.h"
#include "app/screens/help/HelpNavigation.h"
#include "app/screens/help/HelpPage.h"
#include "app/screens/help/HelpSidebar.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// The sidebar's side of the split: a shade darker than the page, a rule along its edge.
class SidebarPane : public QWidget {
public:
    explicit SidebarPane(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::surfacePanel);
        // The pane's layout keeps 1 pixel free on the right, so the sidebar never covers this
        // rule.
        painter.fillRect(QRect(width() - 1, 0, 1, height()), Palette::surfaceLine);
    }
};

// A step button and its shortcut, which clicks it at once (a button's own shortcut clicks a moment later) and does
// nothing while it is disabled.
GlassPillButton* stepButton(const QString& text, const QString& symbol, const QKeySequence& keys, QWidget* parent) {
    auto* button = new GlassPillButton(text, GlassPillButton::Kind::secondary, parent);
    button->setSymbol(symbol);
    // The shortcut is parented to its button and goes with it; WindowShortcut makes it work
    // wherever the focus is in this window.
    auto* shortcut = new QShortcut(keys, button);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    return button;
}

}  // namespace

// m_topics is built from groups before the sidebar takes them by move, which holds only while
// m_topics is declared before m_sidebar in the class.
HelpWindow::HelpWindow(Preferences& preferences, CommandBus& commands, std::function<QWidget*()> mainWindow,
                       std::vector<HelpGroup> groups, QWidget* parent)
    : QWidget(parent),
      m_preferences(preferences),
      m_commands(commands),
      m_mainWindow(std::move(mainWindow)),
      m_topics(HelpNavigation::flatten(groups)),
      m_sidebar(new HelpSidebar(std::move(groups))),
      m_pageArea(new QWidget),
      m_previous(stepButton(QStringLiteral("Previous"), QStringLiteral("chevron.left"),
                            QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), m_pageArea)),
      m_next(stepButton(QStringLiteral("Next"), QStringLiteral("chevron.right"),
                        QKeySequence(Qt::CTRL | Qt::Key_BracketRight), m_pageArea)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    // Neither side can be dragged shut.
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    auto* pane = new SidebarPane(split);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 1, 0);
    paneLayout->addWidget(m_sidebar);
    // The pane's limits are the sidebar's plus the 1-pixel rule.
    pane->setMinimumWidth(HelpSidebar::kMinimumWidth + 1);
    pane->setMaximumWidth(HelpSidebar::kMaximumWidth + 1);
    split->addWidget(pane);
    split->addWidget(m_pageArea);
    split->setStretchFactor(1, 1);
    // The splitter treats these sizes as shares, so the large second value gives the page nearly
    // all the width; the pane stays within its minimum and maximum.
    split->setSizes({HelpSidebar::kIdealWidth + 1, 10'000});
    layout->addWidget(split);

    auto* pageColumn = new QVBoxLayout(m_pageArea);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 10, 16, 6);
    toolbar->setSpacing(8);
    toolbar->addWidget(m_previous);
    toolbar->addWidget(m_next);
    toolbar->addStretch(1);
    pageColumn->addLayout(toolbar);

    // On the first or last topic the neighbour's id is empty, and go ignores it.
    connect(m_previous, &QAbstractButton::clicked, this, [this] { go(m_previousId); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { go(m_nextId); });
    connect(m_sidebar, &HelpSidebar::topicChosen, this, &HelpWindow::go);
    connect(m_sidebar, &HelpSidebar::welcomeRequested, this, &HelpWindow::openWelcome);
    connect(&preferences, &Preferences::changed, this, [this](const QString& key) {
        // Only the help page key matters; other preference changes leave the window as it is.
        if (key == Preferences::name(PreferenceKeys::helpPage)) followPage();
    });
    // Shows the stored page at once, without waiting for a change.
    followPage();
}

void HelpWindow::followPage() {
    const QString stored = m_preferences.text(PreferenceKeys::helpPage);
    const HelpNavigation::Neighbours around = HelpNavigation::neighbours(m_topics, stored);
    m_previousId = around.previous ? around.previous->id : QString();
    m_nextId = around.next ? around.next->id : QString();
    // Each button is enabled only while a neighbour exists on its side.
    m_previous->setEnabled(around.previous);
    m_next->setEnabled(around.next);
    TextLabels::setToolTip(*m_previous, HelpNavigation::previousToolTip(around.previous));
    TextLabels::setToolTip(*m_next, HelpNavigation::nextToolTip(around.next));
    m_sidebar->setPage(stored);

    // Storing the page that is already shown keeps its widget, along with its scroll position.
    if (m_page && stored == m_shown) return;
    m_shown = stored;
    delete m_page;  // a fresh page for each: scrolled to the top, measured again
    m_page = nullptr;
    const HelpTopic* topic = HelpNavigation::currentTopic(m_topics, stored);
    // When no topic is found for the stored id, the area shows only the toolbar.
    if (!topic) return;
    m_page = new HelpPage(
        *topic, m_topics, [this](const QString& id) { go(id); }, [this] { openWelcome(); }, m_pageArea);
    // Stretch 1 lets the page fill the area below the toolbar.
    static_cast<QVBoxLayout*>(m_pageArea->layout())->addWidget(m_page, 1);
}

void HelpWindow::go(const QString& id) {
    // An empty id is ignored, so the stored page never becomes empty through go.
    if (!id.isEmpty()) m_preferences.set(PreferenceKeys::helpPage, PreferenceValue::text(id));
}

void HelpWindow::openWelcome() {
    // With no main-window function set, the welcome sheet is opened without a window to bring to
    // the front.
    openWelcomeScreen(m_commands, m_mainWindow ? m_mainWindow() : nullptr);
}

}  // namespace plovik

/*
 * Builds and refreshes the page of one chat. The constructor lays out the back row, connects the
 * insights model's signals and starts a load. load hands the work of building the chat's detail
 * and size chart to the work pool under a key of file, numbers version and analysis, and stores
 * the reply only while that key is still the one requested. render rebuilds the body each time,
 * choosing the reading panel, the not-found panel or the full detail, and scheduleRender folds
 * several signals into one queued render. The side panels are rearranged only when a resize
 * changes the layout picked for the width.
 */
#include "app/screens/chats/ChatDetailView.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/platform/PoolWork.h"
#include "app/screens/ScreenEnvironment.h"
#include "app/screens/chats/ChatSidePanels.h"
#include "app/screens/chats/TimelinePanel.h"
#include "app/widgets/Badge.h"
#include "app/widgets/BareLayout.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/TextLabels.h"
#include "app/widgets/TileGrid.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace plovik {

namespace {

constexpr int kRowSpacing = 12;
constexpr int kHeaderSpacing = 6;
constexpr int kTileSpacing = 14;
constexpr int kPanelSpacing = 14;
// Lines the prompt shows before it is cut. heightForWidth and promptLines both use it, so the
// label's height and its text agree.
constexpr int kPromptLines = 2;
// Least device-pixel width the chart is worked out for, used by chartColumns when every screen is
// narrower.
constexpr qreal kLeastChartColumns = 2560;

// The first prompt: selectable, wrapped, and cut after its second line with an ellipsis inside its closing quote. The
// whole prompt is its tooltip.
class PromptLabel final : public PlainLabel {
public:
    PromptLabel(const QString& text, QWidget* parent) : PlainLabel(text, parent) {
        m_full = text;
        // Newlines become spaces so the prompt wraps as one paragraph; the tooltip below keeps the
        // text as given.
        m_full.replace(u'\n', u' ');
        setText(m_full);
        setWordWrap(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        TextLabels::setToolTip(*this, text);
    }

    int heightForWidth(int width) const override {
        const QMargins margins = contentsMargins();
        // Caps the height at two line spacings plus the margins, the room resizeEvent cuts the
        // text to. E.g. a line spacing of 22 and no margins give at most 44 pixels.
        const int most = QFontMetrics(font()).lineSpacing() * kPromptLines + margins.top() + margins.bottom();
        return std::min(PlainLabel::heightForWidth(width), most);
    }

    // The prompt wraps anywhere when it must (a pasted hash or path is one long word), so its longest word, which a
    // wrapped label takes as its least width, never widens the page past the window.
    QSize minimumSizeHint() const override { return {0, PlainLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        PlainLabel::resizeEvent(event);
        // Cuts again from the whole prompt at each new width; setText runs only when the lines
        // change, so a resize that keeps them sets nothing.
        const QString shown = ChatDetailText::promptLines(m_full, font(), contentsRect().width(), kPromptLines);
        if (shown != text()) setText(shown);
    }

private:
    // The prompt with newlines replaced, kept whole so each cut starts from the full text and not
    // from a text already cut.
    QString m_full;
};

}  // namespace

ChatDetailView::ChatDetailView(ScreenEnvironment& environment, QString file, DetailWork work, QWidget* parent)
    : QWidget(parent),
      m_context(environment.context),
      m_navigator(environment.navigator),
      m_insights(environment.insights),
      m_work(std::move(work)),
      m_file(std::move(file)) {
    // Without a given work, the detail comes from the analysis itself.
    if (!m_work) m_work = [](const Analysis& analysis, const std::string& chat) { return analysis.chatDetail(chat); };
    QVBoxLayout* outer = bareColumn(this, 0);
    m_page = new ScreenPage(this);
    outer->addWidget(m_page);

    auto* backRow = new QWidget(m_page);
    QHBoxLayout* back = bareRow(backRow, kRowSpacing);
    m_back = new GlassPillButton(QStringLiteral("Chats"), GlassPillButton::Kind::secondary, backRow);
    m_back->setSymbol(QStringLiteral("chevron.left"));
    back->addWidget(m_back, 0, Qt::AlignVCenter);
    back->addStretch(1);
    m_page->addWidget(backRow);
    // The navigator is captured on its own, not through this page, since the page is taken down by
    // the very call that is queued.
    connect(m_back, &QAbstractButton::clicked, this, [navigator = QPointer<Navigator>(&m_navigator)] {
        // Showing the table again takes this page down: the page goes once the click has returned.
        QMetaObject::invokeMethod(
            navigator, [navigator] { navigator->setOpenChat(std::nullopt); }, Qt::QueuedConnection);
    });

    // A new analysis or numbers version may need a new run; load does nothing when the key is
    // unchanged.
    for (const auto signal : {&InsightsModel::analysisChanged, &InsightsModel::numbersVersionChanged})
        connect(&m_insights, signal, this, &ChatDetailView::load);
    // These change only the texts and money, not the detail, so they redraw without a new run, and
    // several in a row give one render.
    for (const auto signal :
         {&InsightsModel::planChanged, &InsightsModel::chatRatesChanged, &InsightsModel::thresholdsChanged})
        connect(&m_insights, signal, this, &ChatDetailView::scheduleRender);
    load();
    // m_answered is still false here, so this first render shows the reading panel.
    render();
}

ChatDetailView::~ChatDetailView() = default;

void ChatDetailView::setFile(QString file) {
    if (file == m_file) return;
    m_file = std::move(file);
    // Clearing the answer and the old detail makes the body read as loading until the new chat's
    // run answers, so the previous chat's detail never shows under the new file.
    m_answered = false;
    m_detail.reset();
    m_chart.reset();
    load();
    scheduleRender();
}

ChatDetailText::Layout ChatDetailView::sideLayout() const {
    // With no detail the default layout shows neither panel.
    if (!m_detail) return {};
    return ChatDetailText::layout(m_width, !m_detail->images.empty(), !m_detail->helpers.empty());
}

void ChatDetailView::load() {
    const AnalysisSnapshot analysis = m_insights.analysis();
    if (!analysis) return;  // the numbers are not built yet: the run comes with them
    // The key holds the analysis object's address too, so a rebuilt analysis gives a new run even
    // under the same numbers version.
    const Key key{m_file, m_insights.numbersVersion(), analysis.get()};
    if (m_requested == key) return;
    m_requested = key;
    // The detail walks every reply, and so does what the size chart draws of them: both are worked out here, so
    // that the GUI thread's share of a chat of any length is what its pixels hold.
    struct Loaded {
        std::shared_ptr<const ChatDetail> detail;
        std::shared_ptr<const Timeline::Chart> chart;
    };
    // Everything the pool thread needs is captured by value. chartColumns is read here, on the GUI
    // thread, because it asks the application for its screens.
    auto work = [analysis, file = m_file.toStdString(), compute = m_work, columns = chartColumns()]() -> Loaded {
        std::optional<ChatDetail> detail = compute(*analysis, file);
        // No detail means the numbers lack the chat: both pointers stay null, and the stored
        // answer then reads as not found.
        if (!detail) return {};
        auto shared = std::make_shared<const ChatDetail>(std::move(*detail));
        auto chart = std::make_shared<const Timeline::Chart>(Timeline::chart(shared->points, columns));
        return {std::move(shared), std::move(chart)};
    };
    // The answer is stored and marked answered even when it holds no detail, which ends the
    // loading body.
    runInPool(this, std::move(work), [this, key](Loaded loaded) {
        if (m_requested != key) return;  // overtaken by another chat or newer numbers
        m_detail = std::move(loaded.detail);
        m_chart = std::move(loaded.chart);
        m_answered = true;
        render();
        emit detailArrived();
    });
}

int ChatDetailView::chartColumns() const {
    // The page may not have its width yet when it asks, so the widest screen's, and at least a wide desktop's.
    qreal widest = kLeastChartColumns;
    // E.g. a screen 2880 wide at pixel ratio 2 gives 5760 columns; a single screen 1920 wide at
    // ratio 1 gives 2560, the least.
    for (const QScreen* screen : QGuiApplication::screens())
        widest = std::max(widest, screen->geometry().width() * screen->devicePixelRatio());
    return static_cast<int>(std::ceil(widest));
}

void ChatDetailView::scheduleRender() {
    // The flag stays set while a render is queued, so a burst of signals queues one; render clears
    // it first.
    if (m_renderQueued) return;
    m_renderQueued = true;
    QMetaObject::invokeMethod(this, &ChatDetailView::render, Qt::QueuedConnection);
}

void ChatDetailView::render() {
    m_renderQueued = false;
    m_body = ChatDetailText::body(m_detail != nullptr, m_answered);
    // Every body is built anew: the previous panels or content go, and with them every pointer
    // into them.
    clearContent();
    if (m_body == ChatDetailText::Body::loading) {
        m_loading =
            new EmptyPanel(QStringLiteral("hourglass"), QStringLiteral("Reading this chat\u2026"),
                           QStringLiteral("Its replies, sizes and costs appear in a moment."), std::nullopt, m_page);
        m_page->addWidget(m_loading);
    } else if (m_body == ChatDetailText::Body::notFound) {
        m_notFound = new EmptyPanel(QStringLiteral("questionmark.folder"), QStringLiteral("Chat not found"),
                                    QStringLiteral("This chat isn't in the folders Plovik counts right now. It may be "
                                                   "in a folder that is switched off."),
                                    std::nullopt, m_page);
        m_page->addWidget(m_notFound);
    } else if (m_body == ChatDetailText::Body::detail) {
        buildContent(*m_detail);
    }
}

void ChatDetailView::clearContent() {
    delete m_loading;
    m_loading = nullptr;
    delete m_notFound;
    m_notFound = nullptr;
    // Deleting the content widget deletes its children too, so the pointers below are only set to
    // null.
    delete m_content;
    m_content = nullptr;
    m_project = m_prompt = nullptr;
    m_workedOn = m_span = nullptr;
    m_tiles = {};
    m_timeline = nullptr;
    m_resaves = nullptr;
    m_composition = nullptr;
    m_sideSlot = nullptr;
    m_images = nullptr;
    m_helpers = nullptr;
}

void ChatDetailView::buildContent(const ChatDetail& detail) {
    const int64_t redLine = m_insights.analysisSettings().redLine;
    // Money is asked for this chat's id, so the tiles, timeline and panels all price with the
    // chat's own rates.
    const Money money = m_insights.moneyForChat(detail.summary.id);
    m_content = new QWidget(m_page);
    QVBoxLayout* column = bareColumn(m_content, ScreenPage::kSpacing);
    buildHeader(detail, m_content);

    auto* tiles = new TileGrid(m_content);
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kTileSpacing);
    std::array<MetricTileSpec, 4> specs = ChatDetailText::tiles(detail.summary, redLine, money);
    for (size_t i = 0; i < specs.size(); ++i) {
        m_tiles[i] = new MetricTile(std::move(specs[i]), tiles);
        grid->addWidget(m_tiles[i], 0, static_cast<int>(i));
        // Equal stretch gives the four tiles equal widths.
        grid->setColumnStretch(static_cast<int>(i), 1);
    }
    column->addWidget(tiles);

    m_timeline = new TimelinePanel(m_context, m_content);
    m_timeline->set(m_detail, m_chart, redLine, money);
    column->addWidget(m_timeline);

    auto* resaves = new QWidget(m_content);
    QHBoxLayout* resavesRow = bareRow(resaves, kPanelSpacing);
    m_resaves = new ResavesPanel(m_context, detail.resaves, money, resaves);
    m_composition = new CompositionPanel(m_context, detail, resaves);
    resavesRow->addWidget(m_resaves, 1);
    resavesRow->addWidget(m_composition, 1);
    column->addWidget(resaves);

    // A panel is made only for a non-empty list; otherwise its pointer stays null, which
    // arrangeSidePanels and the accessors rely on.
    if (!detail.images.empty()) m_images = new ImagesPanel(m_context, detail.images, m_content);
    if (!detail.helpers.empty()) m_helpers = new HelpersPanel(m_context, detail.helpers, money, m_content);
    // The side panels live in a slot whose layout can be replaced on resize without building the
    // page again.
    m_sideSlot = new QWidget(m_content);
    column->addWidget(m_sideSlot);
    arrangeSidePanels();

    m_page->addWidget(m_content);
}

void ChatDetailView::buildHeader(const ChatDetail& detail, QWidget* parent) {
    const ChatDetailText::Header header = ChatDetailText::header(detail.summary);
    auto* block = new QWidget(parent);
    QVBoxLayout* lines = bareColumn(block, kHeaderSpacing);

    auto* first = new QWidget(block);
    QHBoxLayout* firstRow = bareRow(first, kRowSpacing);
    QFont projectFont = Fonts::ui(34, Fonts::Weight::heavy);
    projectFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_project = TextLabels::plainLabel(header.project, projectFont, std::nullopt, first);
    firstRow->addWidget(m_project, 0, Qt::AlignVCenter);
    firstRow->addWidget(
        TextLabels::plainLabel(header.chatID, Fonts::mono(22, Fonts::Weight::bold), Palette::textSecondary, first), 0,
        Qt::AlignVCenter);
    if (header.helper)
        firstRow->addWidget(new Badge(QStringLiteral("Helper agent"), Palette::accentPurple, first), 0,
                            Qt::AlignVCenter);
    firstRow->addStretch(1);
    lines->addWidget(first);

    if (header.prompt) {
        m_prompt = new PromptLabel(*header.prompt, block);
        m_prompt->setFont(Fonts::ui(17, Fonts::Weight::semibold));
        lines->addWidget(m_prompt);
    }
    if (header.workedOn) {
        // Worked-on files are cut at the right; the span is cut in the middle, so it keeps both
        // its first date and its id.
        m_workedOn = new ElidedLabel(*header.workedOn, Qt::ElideRight, block);
        m_workedOn->setFont(Fonts::ui(13));
        TextLabels::setTextColour(*m_workedOn, Palette::textSecondary);
        TextLabels::setToolTip(*m_workedOn, header.workedOnTip);
        lines->addWidget(m_workedOn);
    }
    m_span = new ElidedLabel(header.span, Qt::ElideMiddle, block);
    m_span->setFont(Fonts::ui(13));
    TextLabels::setTextColour(*m_span, Palette::textTertiary);
    lines->addWidget(m_span);
    // Expects the parent to already hold the column layout buildContent gave it.
    parent->layout()->addWidget(block);
}

void ChatDetailView::arrangeSidePanels() {
    if (!m_sideSlot) return;
    // A widget takes a new layout only when it has none, so the old one is deleted first; deleting
    // a layout leaves its widgets in place.
    delete m_sideSlot->layout();
    const ChatDetailText::Layout layout = sideLayout();
    if (layout.sideBySide) {
        QHBoxLayout* row = bareRow(m_sideSlot, kPanelSpacing);
        row->addWidget(m_images, 1, Qt::AlignTop);
        row->addWidget(m_helpers, 1, Qt::AlignTop);
    } else {
        QVBoxLayout* column = bareColumn(m_sideSlot, ScreenPage::kSpacing);
        if (m_images) column->addWidget(m_images);
        if (m_helpers) column->addWidget(m_helpers);
    }
    // The slot hides when the layout shows neither panel, so no empty gap is left in the column.
    m_sideSlot->setVisible(layout.images || layout.helpers);
}

void ChatDetailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The page's whole width, its scroll bar included, so that a bar coming and going never flips the layout.
    const ChatDetailText::Layout before = sideLayout();
    m_width = event->size().width();
    // Rearranges only when the width moves the layout to another choice, not on every pixel of a
    // drag.
    if (sideLayout() != before) arrangeSidePanels();
}

}  // namespace plovik

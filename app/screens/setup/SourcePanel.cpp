/*
 * Builds one log source's panel: a header, a control row, any warnings, a row of counts with the
 * reply range, a divider and the health view, all inside a glass card whose tint and opacity come
 * from Sources::panelLook. The main source's control row offers a Change button that asks the
 * library to choose the folder. Every other source gets a switch with an On/Off label and a Remove
 * button that is disabled while the library scans. The switch writes to the library at once, while
 * m_row keeps the values the panel was built from.
 */
#include "app/screens/setup/SourcePanel.h"

#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/platform/AppContext.h"
#include "app/screens/setup/HealthView.h"
#include "app/screens/setup/Sources.h"
#include "app/widgets/FlowLayout.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/PathPill.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// The on/off switch of a folder: a capsule that fills with accentGreen while on, its knob at the right.
class Switch final : public QAbstractButton {
public:
    // The focus ring traces the same 40 × 24 capsule the paint draws, centred vertically, with a
    // corner radius of half its height (12).
    explicit Switch(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Use"));
        FocusRing::follow(*this, [this] {
            const QRectF track(0, (height() - kHeight) / 2.0, kWidth, kHeight);
            return FocusRing::Shape{track, track.height() / 2};
        });
    }
    QSize sizeHint() const override { return {kWidth, kHeight}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inset by half a pixel so the one-pixel border falls on whole pixels inside the widget.
        // The track is then 39 × 23, from x = 0.5 to 39.5.
        const QRectF track(0.5, (height() - kHeight) / 2.0 + 0.5, kWidth - 1, kHeight - 1);
        // A fully transparent pen while on leaves the green capsule with no border.
        painter.setPen(QPen(Palette::white(isChecked() ? 0 : 0.12), 1));
        painter.setBrush(isChecked() ? Palette::accentGreen : Palette::white(0.1));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const qreal knob = kHeight - 4;
        // The knob is 24 − 4 = 20 px across. Checked, x = 39.5 − 20 − 1.5 = 18; unchecked, x = 0.5
        // + 1.5 = 2, leaving a 1.5 px gap on the near side.
        const qreal x = isChecked() ? track.right() - knob - 1.5 : track.left() + 1.5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::textPrimary);
        painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
    }

private:
    static constexpr int kWidth = 40;
    static constexpr int kHeight = 24;
};

const QString kOnTip = QStringLiteral("On: counted in all numbers");
const QString kOffTip = QStringLiteral("Off: kept, but not counted");

// The layout is installed on the widget itself, with no margins, so the caller only adds items.
QHBoxLayout* rowOf(QWidget* widget, int spacing) {
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QString count(int64_t value) {
    return formatInteger(value);
}

// An amber line with a warning sign at the end of the column; its label.
PlainLabel* addWarning(QVBoxLayout& column, const QString& text) {
    // Parented to the column's own widget; the icon is top-aligned so that it stays beside the
    // first line when the text wraps.
    auto* warning = new QWidget(column.parentWidget());
    auto* line = rowOf(warning, 6);
    line->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 12, Palette::accentAmber, 14,
                                   warning),
                    0, Qt::AlignTop);
    PlainLabel* label = TextLabels::plainLabel(text, Fonts::ui(12), Palette::accentAmber, warning);
    label->setWordWrap(true);
    line->addWidget(label, 1);
    column.addWidget(warning);
    // The label is returned so the panel can keep it (as m_warning or m_incomplete).
    return label;
}

}  // namespace

// Takes ownership of widgets built without a parent: each figure moves into the wrapping flow, and
// the aside labels move into a right-aligned column at the end of the row.
QWidget* figuresWithAside(const std::vector<Figure*>& figures, PlainLabel* aside, PlainLabel* asideCaption,
                          QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* row = rowOf(box, SourcePanel::kFigureSpacing);
    // In a narrow column the figures wrap rather than push the panel wider than its column.
    auto* figureBox = new QWidget(box);
    auto* flow = new FlowLayout(SourcePanel::kFigureSpacing, figureBox);
    for (Figure* figure : figures) {
        figure->setParent(figureBox);
        flow->addWidget(figure);
    }
    row->addWidget(figureBox, 1, Qt::AlignTop);
    auto* end = new QWidget(box);
    auto* column = new QVBoxLayout(end);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (PlainLabel* label : {aside, asideCaption}) {
        // Either label may be null; a null label is simply left out.
        if (!label) continue;
        label->setParent(end);
        label->setAlignment(Qt::AlignRight);
        column->addWidget(label, 0, Qt::AlignRight);
    }
    row->addWidget(end, 0, Qt::AlignTop);
    return box;
}

SourcePanel::SourcePanel(LibraryModel& library, AppContext& context, LibraryModel::SourceRow row,
                         std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_library(library), m_row(std::move(row)), m_onRemove(std::move(onRemove)) {
    // Whether this is the main source decides the header, the control row's buttons and the
    // warning text.
    const bool main = m_row.source.main;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(main ? new PanelHeader(QStringLiteral("Claude Code logs"), QStringLiteral("terminal.fill"),
                                             QStringLiteral("sources"), context, content)
                           : new PanelHeader(QStringLiteral("Extra folder"), QStringLiteral("folder.fill"),
                                             QStringLiteral("extraFolders"), context, content));
    column->addWidget(controlRow(library));

    // Warnings come before the figures, one for an unreachable source and one when some of its
    // folders could not be read, with their count.
    if (!m_row.reachable) m_warning = addWarning(*column, Sources::unreachableWarning(main));
    if (!m_row.stats.unreadableFolders.empty())
        m_incomplete = addWarning(*column, Sources::incompleteWarning(m_row.stats.unreadableFolders.size()));
    column->addWidget(figureRow());

    auto* divider = new QWidget(content);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, Palette::surfaceLine);
    divider->setPalette(palette);
    column->addWidget(divider);

    m_health = new HealthView(FormatHealth(m_row.stats.health), m_row.stats.failures, m_row.stats.unreadableFolders,
                              context, content);
    column->addWidget(m_health);

    // The look depends on three things: whether the source is switched on, whether it is
    // reachable, and whether every folder was readable.
    const Sources::PanelLook look =
        Sources::panelLook(m_row.source.enabled, m_row.reachable, m_row.stats.unreadableFolders.empty());
    m_card = new GlassCard(content, look.tint, 22, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);
    // An opacity effect is installed only below 1, so a fully opaque panel has no graphics effect
    // at all.
    if (look.opacity < 1) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(look.opacity);
        setGraphicsEffect(effect);
    }
}

qreal SourcePanel::opacity() const {
    // A panel without an effect reports 1.0, which matches how the constructor skips the effect at
    // full opacity.
    const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

QWidget* SourcePanel::controlRow(LibraryModel& library) {
    auto* box = new QWidget;
    auto* row = rowOf(box, 12);
    m_path = new PathPill(QString::fromStdString(m_row.source.path), QString(), box);
    row->addWidget(m_path, 1);
    // The main source returns early after Change, so m_toggle, m_onOff and m_remove stay null for
    // it.
    if (m_row.source.main) {
        m_change = new GlassPillButton(QStringLiteral("Change\u2026"), GlassPillButton::Kind::secondary, box);
        // The connection's context is the library, so the click calls chooseMainFolder directly on
        // it.
        connect(m_change, &QAbstractButton::clicked, &library, [&library] { library.chooseMainFolder(); });
        row->addWidget(m_change);
        return box;
    }
    m_toggle = new Switch(box);
    m_toggle->setChecked(m_row.source.enabled);
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);
    m_onOff = TextLabels::plainLabel(QString(), Fonts::ui(13, Fonts::Weight::semibold), std::nullopt, box);
    // A fixed width keeps the row from shifting when the text changes between On and Off.
    m_onOff->setFixedWidth(kOnOffWidth);
    row->addWidget(m_onOff, 0, Qt::AlignVCenter);
    showSwitch(m_row.source.enabled);
    // The row keeps the stored value until the rows are read again; the switch shows the new one at once.
    connect(m_toggle, &QAbstractButton::toggled, this, [this](bool on) {
        showSwitch(on);
        // The row passed is the one stored at construction, not one re-read from the library.
        m_library.setEnabled(on, m_row);
    });
    m_remove = new GlassPillButton(QStringLiteral("Remove\u2026"), GlassPillButton::Kind::danger, box);
    connect(m_remove, &QAbstractButton::clicked, this, [this] {
        // The removal callback may be empty; a click then does nothing.
        if (m_onRemove) m_onRemove();
    });
    row->addWidget(m_remove);
    // Sets the button's state before connecting, so it is right even if no scanning change ever
    // arrives.
    followScanning();
    connect(&library, &LibraryModel::scanningChanged, this, &SourcePanel::followScanning);
    return box;
}

// A removal deletes the folder's rows while a scan may still be saving rows for it: not while one runs.
void SourcePanel::followScanning() {
    // m_remove is null on the main source's panel, which has no Remove button.
    if (m_remove) m_remove->setEnabled(!m_library.scanning());
}

void SourcePanel::showSwitch(bool on) {
    // The tooltip, the word and its colour (green or tertiary) all follow the same value.
    m_toggle->setToolTip(on ? kOnTip : kOffTip);
    m_onOff->setText(on ? QStringLiteral("On") : QStringLiteral("Off"));
    TextLabels::setTextColour(*m_onOff, on ? Palette::accentGreen : Palette::textTertiary);
}

QWidget* SourcePanel::figureRow() {
    const Store::SourceStats& stats = m_row.stats;
    // Five counts, each noun chosen from the singular or plural form by its count. "Kept after
    // deletion" turns blue only from one file up; otherwise it keeps the default colour.
    m_figures = {
        new Figure(count(stats.mainChats), countNoun(stats.mainChats, u"chat", u"chats"), Palette::accentMint),
        new Figure(count(stats.helperChats), countNoun(stats.helperChats, u"helper agent", u"helper agents"),
                   Palette::accentPurple),
        new Figure(count(stats.replies), countNoun(stats.replies, u"reply", u"replies")),
        new Figure(count(stats.files), countNoun(stats.files, u"file", u"files")),
        new Figure(count(stats.filesGone), QStringLiteral("kept after deletion"),
                   stats.filesGone >= 1 ? std::optional<QColor>(Palette::accentBlue) : std::nullopt),
    };
    // The range label and its caption are built without a parent; figuresWithAside adopts them,
    // and the caller's column adopts the returned box.
    m_range = TextLabels::plainLabel(Sources::replyRange(stats.firstReply, stats.lastReply),
                                     Fonts::ui(14, Fonts::Weight::semibold), Palette::textPrimary, nullptr);
    auto* caption = TextLabels::plainLabel(QStringLiteral("first and last reply"), Fonts::ui(12),
                                           Palette::textTertiary, nullptr);
    return figuresWithAside(m_figures, m_range, caption, nullptr);
}

}  // namespace plovik

/*
 * Builds a folder's format-health block from the values Health computes: a header with section
 * label, help button and badge, a word-wrapped summary, an optional disclosure over record-type
 * chips in a flow layout, and one row per failure line with an icon and a middle-elided label. The
 * chip lists are copied into m_unbuilt and turned into chips the first time the disclosure opens;
 * m_unbuilt is then cleared, so later toggles only show and hide the box. Figure and TypeChip are
 * the small widgets for a statistic and a record type.
 */
#include "app/screens/setup/HealthView.h"

#include "app/look/Fonts.h"
#include "app/look/Formatters.h"
#include "app/look/Palette.h"
#include "app/look/Symbols.h"
#include "app/platform/AppContext.h"
#include "app/screens/setup/Health.h"
#include "app/widgets/Badge.h"
#include "app/widgets/FlowLayout.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/HelpButton.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace plovik {

namespace {

// Space between a chip's edge and its text.
constexpr int kChipPaddingX = 10;
constexpr int kChipPaddingY = 5;

// The disclosure's label: a chevron that turns down while open, and the text.
class Disclosure final : public QAbstractButton {
public:
    // Checkable, so the checked state is the open state; HealthView reacts to its toggled signal.
    Disclosure(const QString& text, QWidget* parent) : QAbstractButton(parent) {
        setText(text);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(Fonts::ui(12, Fonts::Weight::semibold));
        // The focus ring follows the whole button with corner radius 4.
        FocusRing::follow(*this, [this] { return FocusRing::Shape{QRectF(rect()), 4}; });
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        // Width is chevron, 4-pixel gap and text: with a 14-pixel chevron and 80-pixel text, 98;
        // height is the larger of chevron and line height.
        return {kChevron + 4 + metrics.horizontalAdvance(text()), std::max(kChevron, metrics.height())};
    }
    // Never smaller than its natural size, so layouts cannot clip the label.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The chevron is centred vertically.
        const QRectF chevron(0, (height() - kChevron) / 2.0, kChevron, kChevron);
        Symbols::draw(painter, chevron, isChecked() ? u"chevron.down" : u"chevron.right", kChevron,
                      Palette::textTertiary);
        painter.setFont(font());
        painter.setPen(Palette::textTertiary);
        // The text starts after the chevron and the 4-pixel gap.
        painter.drawText(QRectF(kChevron + 4, 0, width() - kChevron - 4, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

private:
    static constexpr int kChevron = 14;
};

// Installs a margin-free horizontal layout on the widget and returns it.
QHBoxLayout* rowOf(QWidget* widget, int spacing) {
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

}  // namespace

Figure::Figure(const QString& value, const QString& label, std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent), m_tint(tint) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Without a tint the number is in textPrimary.
    m_value = TextLabels::plainLabel(value, Fonts::ui(24, Fonts::Weight::heavy), tint.value_or(Palette::textPrimary),
                                     this);
    m_label = TextLabels::plainLabel(label, Fonts::ui(12), Palette::textTertiary, this);
    column->addWidget(m_value);
    column->addWidget(m_label);
}

TypeChip::TypeChip(const QString& type, int64_t count, bool used, QWidget* parent) : QWidget(parent), m_used(used) {
    auto* row = rowOf(this, 5);
    row->setContentsMargins(kChipPaddingX, kChipPaddingY, kChipPaddingX, kChipPaddingY);
    m_type = TextLabels::plainLabel(type, Fonts::mono(12, Fonts::Weight::semibold),
                                    used ? Palette::textPrimary : Palette::textSecondary, this);
    row->addWidget(m_type, 0, Qt::AlignVCenter);
    row->addWidget(TextLabels::plainLabel(formatInteger(count), Fonts::ui(11), Palette::textTertiary, this), 0,
                   Qt::AlignVCenter);
    // Fixed size, so the flow layout places each chip at its natural size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString TypeChip::type() const {
    return m_type->text();
}

QColor TypeChip::borderColour() const {
    return m_used ? Palette::faded(Palette::accentGreen, 0.5) : Palette::white(0.08);
}

void TypeChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);  // the 1-pixel edge inside the chip
    // A radius of half the height gives the capsule its round ends.
    const qreal radius = area.height() / 2;
    painter.setPen(QPen(borderColour(), 1));
    painter.setBrush(Palette::white(0.05));
    painter.drawRoundedRect(area, radius, radius);
}

HealthView::HealthView(const FormatHealth& health, const std::vector<FileFailure>& failures,
                       const std::vector<FileFailure>& unreadableFolders, AppContext& context, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);

    auto* header = new QWidget(this);
    auto* headerRow = rowOf(header, kSpacing);
    headerRow->addWidget(new SectionLabel(QStringLiteral("Format health"), Palette::accentMint, header), 0,
                         Qt::AlignVCenter);
    headerRow->addWidget(
        new HelpButton(QStringLiteral("formatHealth"), false, context.preferences(), context.commands(), header), 0,
        Qt::AlignVCenter);
    headerRow->addStretch(1);
    // Only the counts go to the badge and the summary; the lists themselves go to failureLines.
    const Sources::Tinted status = Health::badge(health, failures.size(), unreadableFolders.size());
    m_badge = new Badge(status.text, status.tint, header);
    headerRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    column->addWidget(header);

    m_summary = TextLabels::plainLabel(Health::summary(health, failures.size(), unreadableFolders.size()), Fonts::ui(13),
                                       Palette::textSecondary, this);
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);

    // The disclosure exists only when recordTypesLabel gives a label, that is when some kind is
    // only counted.
    if (const std::optional<QString> label = Health::recordTypesLabel(health)) {
        auto* group = new QWidget(this);
        auto* groupColumn = new QVBoxLayout(group);
        groupColumn->setContentsMargins(0, 0, 0, 0);
        groupColumn->setSpacing(6);
        m_toggle = new Disclosure(*label, group);
        groupColumn->addWidget(m_toggle, 0, Qt::AlignLeft);
        m_types = new QWidget(group);
        // The FlowLayout becomes m_types' layout, which buildChips fetches through layout().
        new FlowLayout(kChipSpacing, m_types);
        // Hidden, to match the disclosure's unchecked start.
        m_types->setVisible(false);
        groupColumn->addWidget(m_types);
        // The chips are made when the types are first shown: a screen of many folders seldom opens them all.
        m_unbuilt = {health.used, health.other};
        // Chips are built before the box is shown; closing only hides them.
        connect(m_toggle, &QAbstractButton::toggled, this, [this](bool open) {
            if (open) buildChips();
            m_types->setVisible(open);
        });
        column->addWidget(group);
    }

    for (const QString& line : Health::failureLines(failures, unreadableFolders)) {
        auto* row = new QWidget(this);
        auto* layout = rowOf(row, 6);
        layout->addWidget(new SymbolIcon(QStringLiteral("xmark.octagon.fill"), 12, Palette::accentAmber, 14, row), 0,
                          Qt::AlignVCenter);
        // Middle eliding keeps both the start and the end of a long line readable.
        auto* text = new ElidedLabel(line, Qt::ElideMiddle, row);
        text->setFont(Fonts::ui(12));
        TextLabels::setTextColour(*text, Palette::accentAmber);
        // An Ignored horizontal policy stops a long path from widening the view; the label takes
        // the width the row gives it.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(text, 1);
        m_failures.push_back(text);
        column->addWidget(row);
    }
}

void HealthView::buildChips() {
    // Every opening after the first returns here.
    if (!m_unbuilt) return;
    QLayout* flow = m_types->layout();
    // Used types first, then the merely counted ones.
    for (const bool used : {true, false})
        for (const FormatHealth::TypeCount& entry : used ? m_unbuilt->first : m_unbuilt->second)
            flow->addWidget(new TypeChip(QString::fromStdString(entry.type), entry.count, used, m_types));
    // Clearing the lists marks the chips as built and frees the copies.
    m_unbuilt.reset();
}

std::vector<TypeChip*> HealthView::chips() const {
    std::vector<TypeChip*> chips;
    // With no disclosure m_types is null and the result is empty; before the first opening it has
    // no chip children.
    if (m_types)
        for (QObject* child : m_types->children())
            if (auto* chip = qobject_cast<TypeChip*>(child)) chips.push_back(chip);
    return chips;
}

void HealthView::setTypesShown(bool shown) {
    // Goes through setChecked, so the toggled signal builds and shows the chips just as a click
    // would; nothing happens without a disclosure.
    if (m_toggle) m_toggle->setChecked(shown);
}

}  // namespace plovik

/*
 * Shows the break groups as a fixed grid inside a glass card: a header row, then six rows that
 * each hold four text cells and a share bar. The labels and bars are made once in the constructor
 * and kept in m_cells and m_bars. setGroups only rewrites their text and bars from Breaks::rows,
 * so the grid never changes shape. The constructor ends with empty groups, which leaves every cell
 * blank until the screen hands in numbers.
 */
#include "app/screens/trend/BreaksPanel.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/TextLabels.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace plovik {

namespace {

constexpr int kSpacing = 10;
constexpr int kColumnSpacing = 16;
constexpr int kRowSpacing = 7;

}  // namespace

// The share as a capsule from the leading edge of a fixed 220 by 8 frame.
class BreaksPanel::ShareBar final : public QWidget {
public:
    // The frame is fixed at the full bar width, so every row's bar starts at the same left edge
    // and a 100 % share spans the whole frame.
    explicit ShareBar(QWidget* parent) : QWidget(parent) {
        setFixedSize(static_cast<int>(Breaks::kBarWidth), static_cast<int>(Breaks::kBarHeight));
    }
    void set(double width, const QColor& colour) {
        m_width = width;
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bar(0, 0, m_width, Breaks::kBarHeight);
        QPainterPath capsule;
        // A corner radius of half the 8-pixel height rounds both ends of the bar.
        capsule.addRoundedRect(bar, Breaks::kBarHeight / 2, Breaks::kBarHeight / 2);
        painter.fillPath(capsule, m_colour);
    }

private:
    double m_width = Breaks::kMinBarWidth;
    QColor m_colour;
};

BreaksPanel::BreaksPanel(AppContext& context, QWidget* parent) : QWidget(parent) {
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addWidget(new PanelHeader(QStringLiteral("Breaks before a reply"), QStringLiteral("clock.arrow.circlepath"),
                                      QStringLiteral("breaks"), context, inner));
    PlainLabel* caption = TextLabels::plainLabel(
        QStringLiteral("All time. A long break lets the saved chat expire, so the next reply saves the whole chat "
                       "again."),
        Fonts::ui(13), Palette::textTertiary, inner);
    caption->setWordWrap(true);
    column->addWidget(caption);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kColumnSpacing);
    grid->setVerticalSpacing(kRowSpacing);
    const QStringList headers = {QStringLiteral("Break"), QStringLiteral("Replies"),
                                 QStringLiteral("Re-saved the chat"), QStringLiteral("Share of all re-saving")};
    // The title column is left-aligned; the number columns line up on the right.
    const auto alignment = [](int c) { return Qt::AlignVCenter | (c == 0 ? Qt::AlignLeft : Qt::AlignRight); };
    for (int c = 0; c < headers.size(); ++c)
        grid->addWidget(
            TextLabels::plainLabel(headers[c], Fonts::ui(11, Fonts::Weight::bold), Palette::textTertiary, inner), 0, c,
            alignment(c));
    for (int r = 0; r < kGroups; ++r) {
        // A semibold title, then monospaced counts so that their digits align, and a semibold
        // monospaced share.
        const std::array<QFont, 4> fonts = {Fonts::ui(12, Fonts::Weight::semibold), Fonts::mono(12), Fonts::mono(12),
                                            Fonts::mono(12, Fonts::Weight::semibold)};
        for (int c = 0; c < 4; ++c) {
            PlainLabel* cell =
                TextLabels::plainLabel(QString(), fonts[static_cast<size_t>(c)], Palette::textPrimary, inner);
            m_cells[static_cast<size_t>(r)][static_cast<size_t>(c)] = cell;
            grid->addWidget(cell, r + 1, c, alignment(c));
        }
        m_bars[static_cast<size_t>(r)] = new ShareBar(inner);
        // Bars go in column 4, after the four text columns, and have no header of their own.
        grid->addWidget(m_bars[static_cast<size_t>(r)], r + 1, 4, Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The empty column 5 takes the spare width, so the text and bar columns keep their natural
    // widths instead of spreading across the card.
    grid->setColumnStretch(5, 1);
    column->addLayout(grid);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassCard(inner, std::nullopt, 22, this));
    setGroups({});
}

void BreaksPanel::setGroups(const Analysis::GapGroups& groups) {
    Analysis::GapGroups named = groups;
    // A group that arrives without a name takes the default name of its position, so that title()
    // can still match it.
    for (size_t i = 0; i < named.groups.size(); ++i)
        if (named.groups[i].name.empty()) named.groups[i].name = std::string(kGapGroupNames[i]);
    m_rows = Breaks::rows(named);
    // Stops at whichever runs out first, the rows or the six grid rows; rows past the sixth are
    // not shown, and a grid row without a row keeps its previous text.
    for (size_t r = 0; r < m_rows.size() && r < m_cells.size(); ++r) {
        const Breaks::Row& row = m_rows[r];
        m_cells[r][0]->setText(row.title);
        m_cells[r][1]->setText(row.replies);
        m_cells[r][2]->setText(row.resaved);
        m_cells[r][3]->setText(row.share);
        m_bars[r]->set(row.barWidth, row.barColour);
    }
}

QString BreaksPanel::cellText(int row, int column) const {
    // A row or column out of range gives an empty string instead of indexing past the arrays.
    if (row < 0 || row >= kGroups || column < 0 || column >= 4) return {};
    return m_cells[static_cast<size_t>(row)][static_cast<size_t>(column)]->text();
}

}  // namespace plovik

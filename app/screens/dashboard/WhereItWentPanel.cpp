#include "app/screens/dashboard/WhereItWentPanel.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/look/Symbols.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>
#include <optional>
#include <utility>

namespace plovik {

namespace {

constexpr int kShareColumn = 38;
constexpr int kSwatch = 10;
// The separator above the background line, drawn at 0.4 of its own opacity.
const QColor kDivider = Palette::faded(Palette::white(0.2), 0.4);

// A small widget that only paints: the legend's swatch, the background line's divider and symbol.
class Painted : public QWidget {
public:
    Painted(QSize size, std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint)) {
        setFixedSize(size);
    }
    Painted(int height, std::function<void(QPainter&, const QRectF&)> paint, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint)) {
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, const QRectF&)> m_paint;
};

}  // namespace

// One line of the legend, given new texts and a new tint in place when the period changes.
class WhereItWentPanel::LegendRowView : public QWidget {
public:
    explicit LegendRowView(QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new Painted(
                              QSize(kSwatch, kSwatch),
                              [this](QPainter& painter, const QRectF& area) {
                                  painter.fillPath(Shapes::roundedRect(area, 3), m_tint);
                              },
                              this),
                          0, Qt::AlignVCenter);
        m_name = TextLabels::plainLabel(QString(), Fonts::ui(12), Palette::textSecondary, this);
        layout->addWidget(m_name, 0, Qt::AlignVCenter);
        layout->addStretch(1);
        m_amount = TextLabels::plainLabel(QString(), Fonts::mono(12, Fonts::Weight::semibold), std::nullopt, this);
        m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(m_amount, 0, Qt::AlignVCenter);
        m_share = TextLabels::plainLabel(QString(), Fonts::mono(12), Palette::textTertiary, this);
        m_share->setFixedWidth(kShareColumn);
        m_share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(m_share, 0, Qt::AlignVCenter);
    }

    void set(const WhereItWent::LegendRow& row) {
        if (m_tint != row.tint) {
            m_tint = row.tint;
            update();
        }
        m_name->setText(row.name);
        m_amount->setText(row.amount);
        if (row.amountHelp != m_amountHelp) {
            m_amountHelp = row.amountHelp;
            TextLabels::setToolTip(*m_amount, m_amountHelp);
        }
        m_share->setText(row.share);
    }

private:
    QColor m_tint;
    QString m_amountHelp;
    PlainLabel* m_name;
    PlainLabel* m_amount;
    PlainLabel* m_share;
};

WhereItWentBar::WhereItWentBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(static_cast<int>(WhereItWent::kBarHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WhereItWentBar::setParts(std::vector<WhereItWent::Part> parts, double total) {
    m_parts = std::move(parts);
    m_total = total;
    update();
}

std::vector<QRectF> WhereItWentBar::segments() const {
    std::vector<QRectF> rects;
    double x = 0;
    for (double width : WhereItWent::segmentWidths(m_parts, m_total, width())) {
        rects.emplace_back(x, 0, width, WhereItWent::kBarHeight);
        x += width + WhereItWent::kSegmentGap;
    }
    return rects;
}

QSize WhereItWentBar::sizeHint() const {
    return {200, static_cast<int>(WhereItWent::kBarHeight)};
}

void WhereItWentBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(Shapes::roundedRect(QRectF(rect()), WhereItWent::kBarRadius));
    const std::vector<QRectF> rects = segments();
    for (size_t i = 0; i < rects.size(); ++i) painter.fillRect(rects[i], m_parts[i].tint);
}

BackgroundLineView::BackgroundLineView(const WhereItWent::BackgroundLine& line, QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 2, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(new Painted(
        1, [](QPainter& painter, const QRectF& area) { painter.fillRect(area, kDivider); }, this));

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new Painted(
                       QSize(10, 14),
                       [](QPainter& painter, const QRectF& area) {
                           Symbols::draw(painter, area, u"sparkle", 10, Palette::accentPurple);
                       },
                       this),
                   0, Qt::AlignVCenter);
    row->addWidget(
        TextLabels::plainLabel(QStringLiteral("Plus background Haiku"), Fonts::ui(12), Palette::textSecondary, this), 0,
        Qt::AlignVCenter);
    row->addStretch(1);
    m_amount = TextLabels::plainLabel(line.amount, Fonts::mono(12, Fonts::Weight::semibold), std::nullopt, this);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_amount, 0, Qt::AlignVCenter);
    // A clear widget, not a spacer item, so that the row's spacing stands before it as before a legend's share.
    auto* shareColumn = new QWidget(this);
    shareColumn->setFixedSize(kShareColumn, 1);
    row->addWidget(shareColumn);
    stack->addLayout(row);

    m_explanation = TextLabels::plainLabel(line.explanation, Fonts::ui(11), Palette::textTertiary, this);
    m_explanation->setWordWrap(true);
    stack->addWidget(m_explanation);
    TextLabels::setToolTip(*this, WhereItWent::backgroundHelp());
}

void BackgroundLineView::set(const WhereItWent::BackgroundLine& line) {
    m_amount->setText(line.amount);
    m_explanation->setText(line.explanation);
}

QString BackgroundLineView::amount() const {
    return m_amount->text();
}
QString BackgroundLineView::explanation() const {
    return m_explanation->text();
}

WhereItWentPanel::WhereItWentPanel(AppContext& context, const PeriodSummary& summary, const Money& money,
                                   QWidget* parent)
    : QWidget(parent) {
    auto* inner = new QWidget;
    m_content = new QVBoxLayout(inner);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(kSpacing);
    m_content->addWidget(new PanelHeader(QStringLiteral("Where it went"), QStringLiteral("chart.bar.fill"),
                                         QStringLiteral("whereItWent"), context, inner));
    m_bar = new WhereItWentBar(inner);
    m_content->addWidget(m_bar);
    m_legend = new QWidget(inner);
    auto* legend = new QVBoxLayout(m_legend);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(8);
    m_content->addWidget(m_legend);
    m_empty = TextLabels::plainLabel(WhereItWent::emptyText(), Fonts::ui(13), Palette::textTertiary, inner);
    m_content->addWidget(m_empty);
    m_content->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassCard(inner, std::nullopt, 22, this));
    set(summary, money);
}

void WhereItWentPanel::set(const PeriodSummary& summary, const Money& money) {
    const std::vector<WhereItWent::Part> parts = WhereItWent::parts(summary);
    const double total = WhereItWent::total(summary);
    m_rows = WhereItWent::legend(parts, total, money);
    m_bar->setParts(parts, total);

    // The rows already made take the new texts: a switch of period makes no widgets, and a shown row is drawn in the
    // same turn as the rest of the panel rather than shown a turn later, row by row, each time laying out again.
    while (m_rowViews.size() > m_rows.size()) {
        delete m_rowViews.back();
        m_rowViews.pop_back();
    }
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (i == m_rowViews.size()) {
            m_rowViews.push_back(new LegendRowView(m_legend));
            m_legend->layout()->addWidget(m_rowViews.back());
            m_rowViews.back()->setVisible(true);
        }
        m_rowViews[i]->set(m_rows[i]);
    }
    m_empty->setVisible(parts.empty());

    const std::optional<WhereItWent::BackgroundLine> line = WhereItWent::backgroundLine(summary.background, money);
    if (!line) {
        delete m_background;
        m_background = nullptr;
    } else if (m_background) {
        // The line shown takes the new texts (making it again cost a switch of period a few milliseconds). Its
        // wrapped explanation may take another number of lines: the layouts from the line out take its new height
        // now, as those of a new line shown would, so that the next paint draws nothing at the old one.
        m_background->set(*line);
        for (QWidget* widget = m_background; widget && widget != this; widget = widget->parentWidget())
            if (QLayout* layout = widget->layout()) layout->activate();
    } else {
        m_background = new BackgroundLineView(*line);
        // Below the empty text, above the closing stretch.
        m_content->insertWidget(m_content->count() - 1, m_background);
        m_background->setVisible(true);
    }
}

}  // namespace plovik

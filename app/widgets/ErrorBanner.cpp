#include "app/widgets/ErrorBanner.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/look/Shapes.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>

namespace plovik {
namespace {

constexpr int kSymbolSize = 13;
constexpr int kGap = 7;

}  // namespace

ErrorBanner::ErrorBanner(const QString& text, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    const QFont font = Fonts::ui(13, Fonts::Weight::medium);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kGap);
    // The symbol's square is one line high, so it stays beside the first line of a message that wraps.
    auto* symbol = new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), kSymbolSize, Palette::accentAmber,
                                  QFontMetrics(font).height(), this);
    row->addWidget(symbol, 0, Qt::AlignTop);
    m_label = new PlainLabel(text, this);
    m_label->setFont(font);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TextLabels::setTextColour(*m_label, Palette::accentAmber);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_label, 1);
}

void ErrorBanner::setText(const QString& text) {
    m_label->setText(text);
}

QString ErrorBanner::text() const {
    return m_label->text();
}

void ErrorBanner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(QRectF(rect()), kCornerRadius), Palette::faded(Palette::accentAmber, 0.12));
}

}  // namespace plovik

/*
 * Shows the capsule a finished export leaves over the bottom of its host window, and keeps it
 * placed there. The constructor builds one row: a symbol, a middle-elided label, the "Show in
 * folder" pill and the close button. It then registers the notice as an event filter on the host,
 * so every host resize calls place() again. showProblem swaps the symbol and its colour.
 * paintEvent draws the edge in a faded tint of that colour, so the border turns amber together
 * with the symbol.
 */
#include "app/screens/export/ExportNotice.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/GlassIconButton.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace plovik {

namespace {

constexpr qreal kRadius = 16;

}  // namespace

ExportNotice::ExportNotice(const QString& text, QWidget* host, ShowFolder showFolder) : QWidget(host), m_host(host) {
    // Closing it in any way, by the button or by Escape, deletes the notice, so a QPointer that
    // holds it reads null afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(12);
    m_symbol = new SymbolIcon(QStringLiteral("checkmark.circle.fill"), 18, Palette::accentGreen, 20, this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    // A path may be long: its middle goes first, so the file's name and the folder's start stay.
    m_label = new ElidedLabel(text, Qt::ElideMiddle, this);
    m_label->setFont(Fonts::ui(13, Fonts::Weight::medium));
    TextLabels::setTextColour(*m_label, Palette::textPrimary);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    m_show = new GlassPillButton(QStringLiteral("Show in folder"), GlassPillButton::Kind::secondary, this);
    m_show->setSymbol(QStringLiteral("folder.fill"));
    // The callback is moved into the lambda; an empty ShowFolder leaves the button doing nothing
    // when clicked.
    connect(m_show, &QAbstractButton::clicked, this, [this, showFolder = std::move(showFolder)] {
        if (showFolder) showFolder(*this);
    });
    row->addWidget(m_show, 0, Qt::AlignVCenter);
    m_close = new GlassIconButton(QStringLiteral("xmark"), QStringLiteral("Close"), this);
    connect(m_close, &QAbstractButton::clicked, this, &QWidget::close);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    for (QWidget* button : {static_cast<QWidget*>(m_show), static_cast<QWidget*>(m_close)})
        button->setFocusPolicy(Qt::StrongFocus);

    // From here on, the host's resize events pass through eventFilter, which keeps the capsule
    // centred as the window changes.
    host->installEventFilter(this);
    place();
    raise();
    show();
    m_show->setFocus(Qt::OtherFocusReason);
}

void ExportNotice::showProblem(const QString& text) {
    m_symbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
    m_symbol->setColour(Palette::accentAmber);
    m_label->setText(text);
    place();
    update();  // the edge follows the symbol
}

bool ExportNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && event->type() == QEvent::Resize) place();
    // The filter only watches and never consumes, so the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void ExportNotice::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExportNotice::place() {
    if (!m_host) return;
    // A host 600 wide leaves 552; one narrower than 48 leaves 0, and the notice then gets no width
    // at all.
    const int available = std::max(0, m_host->width() - 2 * kSideMargin);
    // The width is the smallest of the cap, the room left and the hint. With a hint of 400 in a
    // 600-wide host it is 400; a 2000-wide host is held to 760. The elided label lets it run
    // narrower than its hint.
    const int width = std::min({kMaxWidth, available, std::max(sizeHint().width(), minimumSizeHint().width())});
    const int height = sizeHint().height();
    // Centred across the host, with its bottom kBottomMargin above the host's bottom edge.
    setGeometry((m_host->width() - width) / 2, m_host->height() - height - kBottomMargin, width, height);
}

void ExportNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel pen inside the widget, so the rounded edge is not cut
    // off at the sides.
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::faded(m_symbol->colour(), 0.45), 1));
    painter.setBrush(Palette::surfacePanel);
    painter.drawRoundedRect(area, kRadius, kRadius);
}

}  // namespace plovik

#include "app/widgets/TextLabels.h"

#include "app/look/LogText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace plovik {
namespace {

QString oneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    return text;
}

int ceilToInt(qreal value) {
    return static_cast<int>(std::ceil(value));
}

}  // namespace

PlainLabel::PlainLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setText(text);
}

void PlainLabel::setText(const QString& text) {
    QLabel::setText(TextLabels::shown(text));
}

PlainLabel::HeightInputs PlainLabel::heightInputs() const {
    return {text(), font(), contentsMargins(), frameWidth(), margin(), indent(), alignment()};
}

int PlainLabel::heightForWidth(int width) const {
    if (!wordWrap()) return QLabel::heightForWidth(width);
    constexpr qsizetype kMostHeights = 64;
    HeightInputs inputs = heightInputs();
    if (!(inputs == m_heightInputs) || m_heights.size() >= kMostHeights) {
        m_heightInputs = std::move(inputs);
        m_heights.clear();
    }
    if (const auto found = m_heights.constFind(width); found != m_heights.constEnd()) return *found;
    const int height = QLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent) : QWidget(parent), m_mode(mode) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setText(text);
}

void ElidedLabel::setText(const QString& given) {
    const QString text = TextLabels::shown(given);
    if (text == m_text) return;
    m_text = text;
    m_line = oneLine(text);
    updateGeometry();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    update();
}

QString ElidedLabel::shownText() const {
    return QFontMetricsF(font()).elidedText(m_line, m_mode, width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {ceilToInt(metrics.horizontalAdvance(m_line)), ceilToInt(metrics.height())};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetricsF metrics(font());
    return {ceilToInt(metrics.horizontalAdvance(QStringLiteral("\u2026"))), ceilToInt(metrics.height())};
}

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), static_cast<int>(m_alignment | Qt::TextSingleLine), shownText());
}

ClampedLabel::ClampedLabel(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), m_maxLines(std::max(1, maxLines)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setText(text);
}

void ClampedLabel::setText(const QString& given) {
    const QString text = TextLabels::shown(given);
    if (text == m_text) return;
    m_text = text;
    m_lines.clear();
    updateGeometry();
    update();
}

void ClampedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) m_lines.clear();
    QWidget::changeEvent(event);
}

QStringList ClampedLabel::linesAt(qreal width) const {
    constexpr size_t kWidthsKept = 4;
    const auto kept =
        std::find_if(m_lines.begin(), m_lines.end(), [width](const auto& entry) { return entry.first == width; });
    if (kept != m_lines.end()) return kept->second;
    QStringList lines;
    if (m_text.isEmpty() || width <= 0) return lines;
    QString text = m_text;
    text.replace(u'\n', QChar::LineSeparator);  // QTextLayout breaks lines at the separator, not at '\n'
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == m_maxLines) {
            // The last line allowed takes the rest of the text and ends in an ellipsis if that does not fit.
            const QString rest = oneLine(text.mid(line.textStart()));
            lines.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        QString piece = text.mid(line.textStart(), line.textLength());
        while (!piece.isEmpty() && (piece.back().isSpace() || piece.back() == QChar::LineSeparator)) piece.chop(1);
        lines.append(piece);
    }
    layout.endLayout();
    if (m_lines.size() == kWidthsKept) m_lines.erase(m_lines.begin());
    m_lines.emplace_back(width, lines);
    return lines;
}

int ClampedLabel::heightForWidth(int width) const {
    const auto lines = static_cast<int>(linesAt(width).size());
    return ceilToInt(std::max(1, lines) * QFontMetricsF(font()).lineSpacing());
}

QSize ClampedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    const int width = std::min(ceilToInt(metrics.horizontalAdvance(oneLine(m_text))), 400);
    return {width, heightForWidth(std::max(width, 1))};
}

QSize ClampedLabel::minimumSizeHint() const {
    return {ceilToInt(QFontMetricsF(font()).horizontalAdvance(QStringLiteral("\u2026"))),
            ceilToInt(QFontMetricsF(font()).lineSpacing())};
}

void ClampedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const QString& line : linesAt(width())) {
        painter.drawText(QRectF(0, y, width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

namespace TextLabels {

QString shown(const QString& text) {
    return LogText::shown(text);
}

QString toolTip(const QString& plain) {
    if (plain.isEmpty()) return {};
    // Escaped and wrapped in a paragraph: a tooltip then takes it for rich text and shows every character as typed.
    return Qt::convertFromPlainText(shown(plain), Qt::WhiteSpaceNormal);
}

void setToolTip(QWidget& widget, const QString& plain) {
    widget.setToolTip(toolTip(plain));
}

void showToolTip(const QPoint& globalPos, const QString& plain, QWidget* widget, const QRect& area) {
    if (plain.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, toolTip(plain), widget, area);
}

QString elidedKeepingAmount(const QString& line, const QFontMetricsF& metrics, qreal width) {
    if (metrics.horizontalAdvance(line) <= width) return line;
    // A dollar amount as the money formatters write it, and the share of the plan's month that may follow it.
    static const QRegularExpression amountPattern(QStringLiteral(R"(\$\d+(?:[.,]\d+)*(?: \(<?\d+(?:[.,]\d+)*%\))?)"));
    const QRegularExpressionMatch found = amountPattern.match(line);
    if (!found.hasMatch()) return metrics.elidedText(line, Qt::ElideRight, width);
    const QString amount = found.captured();
    const QString head = line.left(found.capturedStart());
    const QString tail = line.mid(found.capturedEnd());
    const qreal kept = metrics.horizontalAdvance(head + amount);
    if (kept <= width) {
        // What follows the amount shows as far as it fits, or not at all: an ellipsis right after the amount would
        // read as the amount cut.
        const QString rest = metrics.elidedText(tail, Qt::ElideRight, width - kept);
        return rest.size() > 1 ? QString(head + amount + rest) : QString(head + amount);
    }
    const QString lead = head.trimmed();
    const QString cut = metrics.elidedText(lead, Qt::ElideRight, width - metrics.horizontalAdvance(u' ' + amount));
    return cut.isEmpty() ? amount : QString(cut + u' ' + amount);
}

void setTextColour(QWidget& widget, const QColor& colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

PlainLabel* plainLabel(const QString& text, const QFont& font, std::optional<QColor> colour, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setFont(font);
    if (colour) setTextColour(*label, *colour);
    return label;
}

QHBoxLayout* centredRow(QWidget* widget, int maxWidth) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    widget->setSizePolicy(policy);
    if (maxWidth < QWIDGETSIZE_MAX) widget->setMaximumWidth(maxWidth);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(0);
    row->addWidget(widget, 1);
    row->addStretch(0);
    return row;
}

}  // namespace TextLabels

}  // namespace plovik

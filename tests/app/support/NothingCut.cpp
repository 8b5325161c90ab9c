#include "tests/app/support/NothingCut.h"

#include "app/screens/findings/FindingPanel.h"
#include "app/widgets/KCard.h"
#include "app/widgets/MetricTile.h"
#include "app/widgets/SoftShadow.h"
#include "app/widgets/TextLabels.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace plovik::test {
namespace {

QString describe(const QWidget& widget, const QString& text) {
    QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) name += u'#' + widget.objectName();
    if (!text.isEmpty()) name += QStringLiteral(" \"") + text.left(60) + u'"';
    return name;
}

// Inside a scroll area of its own (a table's cells, a text box's lines): that area shows or scrolls it.
bool insideInnerScrollArea(const QWidget& widget, const QWidget& top) {
    for (const QWidget* up = widget.parentWidget(); up && up != &top; up = up->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(up)) return true;
    return false;
}

void checkLabel(const QLabel& label, QStringList& faults) {
    if (label.text().isEmpty()) return;
    const QSize size = label.size();
    if (label.wordWrap()) {
        if (const int needed = label.heightForWidth(size.width()); size.height() < needed)
            faults << describe(label, label.text()) + QStringLiteral(": %1 high of the %2 its lines need")
                                                          .arg(size.height())
                                                          .arg(needed);
        return;
    }
    const QSize needed = label.sizeHint();
    if (size.width() < needed.width() || size.height() < needed.height())
        faults << describe(label, label.text()) +
                      QStringLiteral(": %1 by %2 of the %3 by %4 its text needs")
                          .arg(size.width())
                          .arg(size.height())
                          .arg(needed.width())
                          .arg(needed.height());
}

void checkEvidence(const EvidenceList& list, QStringList& faults) {
    using Column = EvidenceList::Column;
    for (int row = 0; row < list.listed(); ++row) {
        const QString full = list.text(row, Column::detail);
        const QString shown = list.shownText(row, Column::detail);
        if (cutsMoney(full, shown)) faults << describe(list, full) + QStringLiteral(": drawn as \"") + shown + u'"';
    }
}

// A tile's number, change line and link as drawn at its width, and its height against what its contents need.
void checkTile(const MetricTile& tile, QStringList& faults) {
    const MetricTileSpec& spec = tile.spec();
    const MetricTileLayout& layout = tile.currentLayout();
    const auto cut = [&](const QString& full, const QString& shown) {
        if (shown != full) faults << describe(tile, full) + QStringLiteral(": drawn as \"") + shown + u'"';
    };
    if (!layout.unknown) cut(spec.value, layout.valueText);
    if (const std::optional<QString> change = spec.delta ? spec.delta->text() : std::nullopt)
        cut(*change, layout.deltaText);
    if (spec.link) cut(*spec.link + QStringLiteral(" \u203a"), layout.linkText);
    if (tile.height() < layout.height)
        faults << describe(tile, spec.label) +
                      QStringLiteral(": %1 high of the %2 its contents need").arg(tile.height()).arg(layout.height);
}

// `viewport` is what the widget must stay inside: a page's viewport, or a sheet.
void checkWidget(const QWidget& widget, const QWidget* viewport, QStringList& faults) {
    const QRect area(widget.mapTo(viewport, QPoint(0, 0)), widget.size());
    if (area.left() < 0 || area.right() >= viewport->width())
        faults << describe(widget, {}) + QStringLiteral(": spans x %1 to %2 of a viewport %3 wide")
                                             .arg(area.left())
                                             .arg(area.right())
                                             .arg(viewport->width());

    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        checkLabel(*label, faults);
    } else if (const auto* elided = qobject_cast<const ElidedLabel*>(&widget)) {
        if (cutsMoney(elided->text(), elided->shownText()))
            faults << describe(widget, elided->text()) + QStringLiteral(": drawn as \"") + elided->shownText() + u'"';
    } else if (const auto* card = qobject_cast<const KCard*>(&widget)) {
        if (card->shownTitle() != card->title())
            faults << describe(widget, card->title()) + QStringLiteral(": title drawn as \"") + card->shownTitle() +
                          u'"';
    } else if (const auto* tile = qobject_cast<const MetricTile*>(&widget)) {
        checkTile(*tile, faults);
    } else if (const auto* evidence = qobject_cast<const EvidenceList*>(&widget)) {
        checkEvidence(*evidence, faults);
    } else if (const auto* scroll = qobject_cast<const QAbstractScrollArea*>(&widget)) {
        if (scroll->horizontalScrollBar()->maximum() > 0)
            faults << describe(widget, {}) + QStringLiteral(": scrolls %1 sideways to show all it holds")
                                                 .arg(scroll->horizontalScrollBar()->maximum());
    }
}

}  // namespace

QStringList cutParts(const QScrollArea& page) {
    QStringList faults;
    const QWidget* content = page.widget();
    if (!content) return faults;
    for (const QWidget* widget : content->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&page) || insideInnerScrollArea(*widget, page)) continue;
        checkWidget(*widget, page.viewport(), faults);
    }
    return faults;
}

QStringList cutParts(const QWidget& sheet) {
    QStringList faults;
    for (const QWidget* widget : sheet.findChildren<QWidget*>()) {
        // A glow round a button may reach the sheet's edge, which clips it as it should.
        if (!widget->isVisibleTo(&sheet) || insideInnerScrollArea(*widget, sheet) ||
            qobject_cast<const ShadowHalo*>(widget))
            continue;
        checkWidget(*widget, &sheet, faults);
        if (const auto* page = qobject_cast<const QScrollArea*>(widget); page && page->widget())
            faults << cutParts(*page);
    }
    return faults;
}

QStringList cutPartsShown(QWidget& sheet, QSize size) {
    sheet.resize(size);
    sheet.show();
    if (!QTest::qWaitForWindowExposed(&sheet)) return {QStringLiteral("the sheet was never shown")};
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return cutParts(sheet);
}

QStringList elidedParts(const QWidget& sheet) {
    QStringList faults;
    for (const ElidedLabel* label : sheet.findChildren<ElidedLabel*>())
        if (label->isVisibleTo(&sheet) && label->shownText() != label->text())
            faults << describe(*label, label->text()) + QStringLiteral(": drawn as \"") + label->shownText() + u'"';
    return faults;
}

bool cutsMoney(const QString& full, const QString& shown) {
    // A dollar amount, and the share of the plan's month that may follow it.
    static const QRegularExpression amount(QStringLiteral(R"(\$\d+(?:[.,]\d+)*(?: \(<?\d+(?:[.,]\d+)*%\))?)"));
    for (auto match = amount.globalMatch(full); match.hasNext();)
        if (!shown.contains(match.next().captured())) return true;
    return false;
}

}  // namespace plovik::test

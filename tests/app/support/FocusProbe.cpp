#include "tests/app/support/FocusProbe.h"

#include "app/look/Palette.h"
#include "app/widgets/FocusRing.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace plovik::test {

QImage around(const QWidget& control) {
    QWidget* window = control.window();
    const int reach = static_cast<int>(std::ceil(FocusRing::kReach));
    const QRect area(control.mapTo(window, QPoint(-reach, -reach)), control.size() + QSize(2 * reach, 2 * reach));
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

int visiblyDifferent(const QImage& one, const QImage& other) {
    if (one.size() != other.size()) return one.width() * one.height();
    int count = 0;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x) {
            const QRgb a = one.pixel(x, y);
            const QRgb b = other.pixel(x, y);
            const int distance =
                std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            if (distance > 24) ++count;
        }
    return count;
}

int ringPixels(const QImage& image) {
    const QColor ring = Palette::accentMint;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (std::abs(qRed(pixel) - ring.red()) + std::abs(qGreen(pixel) - ring.green()) +
                    std::abs(qBlue(pixel) - ring.blue()) <
                30)
                ++count;
        }
    return count;
}

FocusLook focusLook(QWidget& control) {
    // In sight, as Tab would bring it.
    for (QWidget* above = control.parentWidget(); above; above = above->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(above)) area->ensureWidgetVisible(&control, 20, 20);
    control.clearFocus();
    const QImage unfocused = around(control);
    control.setFocus(Qt::TabFocusReason);
    const QImage tabbed = around(control);
    control.clearFocus();
    control.setFocus(Qt::MouseFocusReason);
    const QImage clicked = around(control);
    control.clearFocus();
    return {ringPixels(tabbed) - ringPixels(unfocused), visiblyDifferent(unfocused, clicked)};
}

bool showsFocus(const QWidget& widget) {
    return FocusRing::shown(widget) || qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QPlainTextEdit*>(&widget) ||
           qobject_cast<const QTextEdit*>(&widget);
}

std::vector<TabStop> tabStops(QWidget& window, int most, const std::function<void(QWidget&)>& atStop) {
    std::vector<TabStop> stops;
    std::set<QWidget*> seen;
    for (int i = 0; i < most; ++i) {
        QWidget* at = QApplication::focusWidget();
        QTest::keyClick(at ? at : &window, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || !seen.insert(now).second) break;
        stops.push_back({now, showsFocus(*now)});
        if (atStop) atStop(*now);
    }
    return stops;
}

bool reaches(const std::vector<TabStop>& stops, const QWidget* widget) {
    return std::any_of(stops.begin(), stops.end(), [widget](const TabStop& stop) { return stop.widget == widget; });
}

QString describe(const QWidget* widget) {
    QStringList names;
    for (; widget && names.size() < 5; widget = widget->parentWidget()) {
        QString name = QString::fromLatin1(widget->metaObject()->className());
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (!widget->accessibleName().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(widget->accessibleName());
        else if (button && !button->text().isEmpty())
            name += QStringLiteral(" \"%1\"").arg(button->text());
        names << name;
    }
    return names.join(QStringLiteral(" in "));
}

}  // namespace plovik::test

#include "app/widgets/FirstFitBox.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

namespace plovik {

namespace {

int naturalWidth(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->wordWrap())
        return label->fontMetrics().horizontalAdvance(label->text()) + 1;
    return widget->sizeHint().width();
}

}  // namespace

FirstFitBox::FirstFitBox(int across, int down, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_across(across), m_down(down), m_alignment(alignment) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FirstFitBox::setWidgets(std::vector<QWidget*> widgets) {
    m_widgets = std::move(widgets);
    for (QWidget* widget : m_widgets) widget->setParent(this);
}

std::vector<QWidget*> FirstFitBox::shown() const {
    std::vector<QWidget*> shown;
    for (QWidget* widget : m_widgets)
        if (widget->isVisibleTo(this)) shown.push_back(widget);
    return shown;
}

bool FirstFitBox::fitsAcross(int width) const {
    const std::vector<QWidget*> widgets = shown();
    if (widgets.size() < 2) return true;
    int natural = m_across * static_cast<int>(widgets.size() - 1);
    for (const QWidget* widget : widgets) natural += naturalWidth(widget);
    return natural <= width;
}

int FirstFitBox::heightOf(const QWidget* widget, int width) const {
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

int FirstFitBox::heightForWidth(int width) const {
    const std::vector<QWidget*> widgets = shown();
    if (widgets.empty()) return 0;
    int height = 0;
    if (fitsAcross(width)) {
        int left = 0;
        for (size_t i = 0; i < widgets.size(); ++i) {
            const bool last = i + 1 == widgets.size();
            const int own = last ? std::max(0, width - left) : naturalWidth(widgets[i]);
            height = std::max(height, heightOf(widgets[i], own));
            left += own + m_across;
        }
        return height;
    }
    for (const QWidget* widget : widgets) height += heightOf(widget, width);
    return height + m_down * static_cast<int>(widgets.size() - 1);
}

QSize FirstFitBox::sizeHint() const {
    const std::vector<QWidget*> widgets = shown();
    int width = widgets.empty() ? 0 : m_across * static_cast<int>(widgets.size() - 1);
    for (const QWidget* widget : widgets) width += naturalWidth(widget);
    return {width, heightForWidth(width)};
}

QSize FirstFitBox::minimumSizeHint() const {
    int width = 0;
    for (const QWidget* widget : shown()) width = std::max(width, widget->minimumSizeHint().width());
    // The least height is the widgets' on one row, as a wrapped label gives one line's: the height at the least
    // width, with every text wrapped as narrow as it goes, would be a floor for every width, and a page of these
    // boxes would keep that much room below its last one. The height the width given needs comes from
    // heightForWidth.
    return {width, sizeHint().height()};
}

bool FirstFitBox::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void FirstFitBox::resizeEvent(QResizeEvent*) {
    place();
}

void FirstFitBox::place() {
    const std::vector<QWidget*> widgets = shown();
    const int width = this->width();
    if (fitsAcross(width)) {
        const int height = this->height();
        const auto top = [&](int h) { return m_alignment & Qt::AlignVCenter ? (height - h) / 2 : 0; };
        int left = 0;
        for (size_t i = 0; i < widgets.size(); ++i) {
            const bool last = i + 1 == widgets.size();
            const int own =
                last && !m_lastAtEnd ? std::max(0, width - left) : std::min(naturalWidth(widgets[i]), width);
            const int h = heightOf(widgets[i], own);
            widgets[i]->setGeometry(last && m_lastAtEnd ? width - own : left, top(h), own, h);
            left += own + m_across;
        }
        return;
    }
    int top = 0;
    for (size_t i = 0; i < widgets.size(); ++i) {
        const bool last = i + 1 == widgets.size();
        const int own = last && !m_lastAtEnd ? width : std::min(naturalWidth(widgets[i]), width);
        const int h = heightOf(widgets[i], width);
        widgets[i]->setGeometry(0, top, own, h);
        top += h + m_down;
    }
}

}  // namespace plovik

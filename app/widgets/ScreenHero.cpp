#include "app/widgets/ScreenHero.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/Badge.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plovik {

ScreenHero::ScreenHero(const QString& title, const QString& subtitle, std::optional<BadgeText> badge, QWidget* parent)
    : QWidget(parent) {
    // As tall as its lines need at the width it gets: a subtitle narrowed by wide trailing views wraps to more lines
    // and the block grows with it, rather than cutting them.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    QFont titleFont = Fonts::ui(34, Fonts::Weight::heavy);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_title = TextLabels::plainLabel(title, titleFont, Palette::textPrimary, this);
    titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    if (badge) {
        m_badge = new Badge(badge->first, badge->second, this);
        titleRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    m_subtitle = TextLabels::plainLabel(subtitle, Fonts::ui(15), Palette::textSecondary, this);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);

    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(10);
    row->addLayout(m_trailing, 0);
}

void ScreenHero::addTrailing(QWidget* widget) {
    m_trailing->addWidget(widget, 0, Qt::AlignVCenter);
}

}  // namespace plovik

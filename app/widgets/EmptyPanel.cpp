#include "app/widgets/EmptyPanel.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/SymbolIcon.h"
#include "app/widgets/TextLabels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plovik {
namespace {

constexpr int kSymbolSize = 30;
constexpr int kSpacing = 12;
constexpr int kPadY = 40;
constexpr qreal kCornerRadius = 22;

PlainLabel* centredLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new PlainLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    TextLabels::setTextColour(*label, colour);
    return label;
}

}  // namespace

EmptyPanel::EmptyPanel(const QString& icon, const QString& title, const QString& text,
                       std::optional<QString> actionTitle, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, kPadY, 0, kPadY);
    column->setSpacing(kSpacing);
    column->addWidget(new SymbolIcon(icon, kSymbolSize, Palette::accentMint, kSymbolSize + 6, content), 0,
                      Qt::AlignHCenter);
    m_title = centredLabel(title, Fonts::ui(18, Fonts::Weight::bold), Palette::textPrimary, content);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_text = centredLabel(text, Fonts::ui(14), Palette::textSecondary, content);
    m_text->setWordWrap(true);
    m_text->setMaximumWidth(kTextWidth);
    column->addLayout(TextLabels::centredRow(m_text));
    if (actionTitle) {
        m_button = new GlassPillButton(*actionTitle, GlassPillButton::Kind::primary, content);
        column->addWidget(m_button, 0, Qt::AlignHCenter);
        connect(m_button, &QAbstractButton::clicked, this, &EmptyPanel::actionTriggered);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new GlassCard(content, std::nullopt, kCornerRadius, this));
}

}  // namespace plovik

#include "app/widgets/PanelIf.h"

#include "app/widgets/GlassCard.h"

#include <QVBoxLayout>

namespace plovik {

PanelIf::PanelIf(QWidget* content, bool on, QWidget* parent) : QWidget(parent), m_content(content) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    content->setParent(this);
    m_layout->addWidget(content);
    setOn(on);
}

void PanelIf::setOn(bool on) {
    if (on == isOn()) return;
    // Moving to another parent hides a widget; only one hidden on purpose stays hidden.
    const bool hiddenOnPurpose =
        m_content->testAttribute(Qt::WA_WState_ExplicitShowHide) && m_content->testAttribute(Qt::WA_WState_Hidden);
    if (on) {
        m_layout->removeWidget(m_content);
        m_card = new GlassCard(m_content, std::nullopt, kCornerRadius, this);
        m_layout->addWidget(m_card);
    } else {
        // The content leaves the card before the card goes.
        m_content->setParent(this);
        m_layout->addWidget(m_content);
        delete m_card;
        m_card = nullptr;
    }
    if (!hiddenOnPurpose) m_content->show();
}

}  // namespace plovik

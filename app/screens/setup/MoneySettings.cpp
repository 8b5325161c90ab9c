/*
 * Builds the money card: a FeatureRow holding a plan picker and a compare-plans button, then the
 * price editor below it. Each picker item carries its plan's raw id as data; choosing one parses
 * it back and writes the plan into the InsightsModel. The model's planChanged and planMoneyChanged
 * signals run update, which reselects the matching item and rewrites the row's status.
 */
#include "app/screens/setup/MoneySettings.h"

#include "app/models/InsightsModel.h"
#include "app/models/Navigator.h"
#include "app/platform/Clock.h"
#include "app/screens/setup/PriceEditor.h"
#include "app/screens/setup/SettingsEdits.h"
#include "app/widgets/FocusRing.h"
#include "app/widgets/GlassPillButton.h"

#include <QComboBox>
#include <QHBoxLayout>

#include <chrono>

namespace plovik {

MoneySettings::MoneySettings(InsightsModel& insights, Navigator& navigator, Clock& clock, QWidget* parent)
    : FeatureRows(parent), m_insights(insights) {
    auto* controls = new QWidget(this);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_plan = new QComboBox(controls);
    FocusRing::followStandard(*m_plan);
    // The picker is as wide as its longest title.
    m_plan->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const Plan plan : kAllPlans)
        m_plan->addItem(QString::fromUtf8(titleWithFee(plan)), QString::fromLatin1(toRaw(plan)));
    // activated fires only on a user's choice, not on update's setCurrentIndex, so refreshing
    // never writes the plan back.
    connect(m_plan, &QComboBox::activated, this, [this](int index) {
        // An id that doesn't parse to a plan is ignored.
        if (const std::optional<Plan> plan = planFromRaw(m_plan->itemData(index).toString().toStdString()))
            m_insights.setPlan(*plan);
    });
    row->addWidget(m_plan, 0, Qt::AlignVCenter);
    m_compare = new GlassPillButton(QStringLiteral("Compare plans\u2026"), GlassPillButton::Kind::secondary, controls);
    // The settings sheet goes at once; the comparison opens once it has gone, on a timer of the navigator's, since
    // the sheet and this card are deleted by then.
    connect(m_compare, &QAbstractButton::clicked, this, [&navigator, &clock] {
        // The lambda uses only the navigator and the clock, which must outlive the delay; nothing
        // of the card is touched once the sheet closes.
        navigator.setShowSettings(false);
        clock.singleShot(std::chrono::milliseconds(kComparePlansDelayMs), &navigator,
                         [&navigator] { navigator.setShowPlans(true); });
    });
    row->addWidget(m_compare, 0, Qt::AlignVCenter);

    // The picker and button are this row's controls; its status is filled by update.
    m_row = addRow({QStringLiteral("dollarsign.circle.fill"), Palette::accentGreen, QStringLiteral("Show money as"),
                    QStringLiteral("A plan shows each $ as a share of what the plan allows in a month, so the same "
                                   "chat is the same share in a busy or a quiet month. What a month is worth is "
                                   "measured from your weekly-limit readings (from Plovik's status line); until "
                                   "there are enough, it is your average month. API equivalent shows what the same "
                                   "use would cost on the API."),
                    QString()},
                   controls);
    m_prices = new PriceEditor(insights, this);
    // The price table goes under the rows in the card's column.
    column()->addWidget(m_prices);
    connect(&insights, &InsightsModel::planChanged, this, &MoneySettings::update);
    connect(&insights, &InsightsModel::planMoneyChanged, this, &MoneySettings::update);
    // First sync of the picker and status with the model.
    update();
}

void MoneySettings::update() {
    // findData matches the model's plan by raw id; a plan not in the list gives -1, which clears
    // the selection.
    m_plan->setCurrentIndex(m_plan->findData(QString::fromLatin1(toRaw(m_insights.plan()))));
    // The status describes the plan together with what a month of it is worth.
    m_row->setStatus(SettingsEdits::moneyStatus(m_insights.plan(), m_insights.planMoney()), Palette::textTertiary);
}

}  // namespace plovik

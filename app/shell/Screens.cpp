#include "app/shell/Screens.h"

#include "app/screens/ScreenEnvironment.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/dashboard/DashboardView.h"
#include "app/screens/findings/FindingsView.h"
#include "app/screens/help/WelcomeView.h"
#include "app/screens/plans/ComparePlansView.h"
#include "app/screens/setup/NudgesView.h"
#include "app/screens/setup/SettingsView.h"
#include "app/screens/setup/SourcesView.h"
#include "app/screens/start/StartingWeightView.h"
#include "app/screens/trend/TrendView.h"
#include "app/screens/whatif/WhatIfView.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/ScreenPage.h"

#include <QVBoxLayout>

namespace plovik {

namespace {

const QString kNotBuilt = QStringLiteral("This part of Plovik isn't built yet.");

struct SheetLabel {
    QString symbol;
    QString title;
};

SheetLabel labelOf(Navigator::Sheet sheet) {
    switch (sheet) {
        case Navigator::Sheet::settings:
            return {QStringLiteral("gearshape"), QStringLiteral("Settings")};
        case Navigator::Sheet::plans:
            return {QStringLiteral("dollarsign.circle.fill"), QStringLiteral("Compare plans")};
        case Navigator::Sheet::welcome:
            break;
    }
    return {QStringLiteral("sparkles"), QStringLiteral("Welcome to Plovik")};
}

}  // namespace

std::unique_ptr<QWidget> makePlaceholderScreen(Screen screen) {
    auto page = std::make_unique<ScreenPage>();
    page->addWidget(new EmptyPanel(symbol(screen), title(screen), kNotBuilt));
    return page;
}

SheetHost::Sheet makePlaceholderSheet(Navigator::Sheet sheet, Navigator& navigator) {
    const SheetLabel label = labelOf(sheet);
    auto content = std::make_unique<QWidget>();
    content->setMinimumWidth(520);
    auto* column = new QVBoxLayout(content.get());
    column->setContentsMargins(28, 28, 28, 24);
    column->setSpacing(18);
    column->addWidget(new EmptyPanel(label.symbol, label.title, kNotBuilt, std::nullopt, content.get()));
    auto* close = new GlassPillButton(QStringLiteral("Close"), GlassPillButton::Kind::secondary, content.get());
    column->addWidget(close, 0, Qt::AlignRight);
    // The flag is the sheet's state: lowering it takes the sheet down (SheetHost::bind).
    const auto lower = [&navigator, sheet] { navigator.setShows(sheet, false); };
    QObject::connect(close, &QAbstractButton::clicked, &navigator, lower);
    return {std::move(content), lower};
}

std::unique_ptr<QWidget> makeScreen(Screen screen, ScreenEnvironment& environment) {
    switch (screen) {
        case Screen::dashboard:
            return std::make_unique<DashboardView>(environment);
        case Screen::findings:
            return std::make_unique<FindingsView>(environment);
        case Screen::startingWeight:
            return std::make_unique<StartingWeightView>(environment);
        case Screen::trend:
            return std::make_unique<TrendView>(environment);
        case Screen::whatIf:
            return std::make_unique<WhatIfView>(environment);
        case Screen::chats:
            return std::make_unique<ChatsView>(environment);
        case Screen::sources:
            return std::make_unique<SourcesView>(environment);
        case Screen::nudges:
            return std::make_unique<NudgesView>(environment);
        default:
            return makePlaceholderScreen(screen);
    }
}

SheetHost::Sheet makeSheet(Navigator::Sheet sheet, ScreenEnvironment& environment) {
    if (sheet == Navigator::Sheet::plans) {
        Navigator& navigator = environment.navigator;
        return {std::make_unique<ComparePlansView>(environment), [&navigator] { navigator.setShowPlans(false); },
                QSize(ComparePlansView::kMinWidth, ComparePlansView::kMinHeight)};
    }
    if (sheet == Navigator::Sheet::settings) {
        Navigator& navigator = environment.navigator;
        return {std::make_unique<SettingsView>(environment), [&navigator] { navigator.setShowSettings(false); },
                QSize(SettingsView::kMinWidth, SettingsView::kMinHeight)};
    }
    if (sheet == Navigator::Sheet::welcome) {
        Navigator& navigator = environment.navigator;
        return {std::make_unique<WelcomeView>(environment), [&navigator] { navigator.setShowWelcome(false); },
                QSize(Welcome::kMinWidth, Welcome::kMinHeight)};
    }
    return makePlaceholderSheet(sheet, environment.navigator);
}

}  // namespace plovik

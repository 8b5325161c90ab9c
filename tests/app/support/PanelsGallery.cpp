#include "tests/app/support/PanelsGallery.h"

#include "app/look/Palette.h"
#include "app/platform/AppContext.h"
#include "app/widgets/EmptyPanel.h"
#include "app/widgets/ErrorBanner.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/KCard.h"
#include "app/widgets/PanelHeader.h"
#include "app/widgets/PathPill.h"
#include "app/widgets/ScanProgressPanel.h"
#include "app/widgets/ScreenHero.h"
#include "app/widgets/ScreenPage.h"
#include "app/widgets/StatusLinePreview.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace plovik::test {
namespace {

QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 12) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) layout->addWidget(widget);
    return content;
}

GlassSegmented* periods() {
    auto* control = new GlassSegmented;
    control->setOptions({{QStringLiteral("7d"), QStringLiteral("7 days"), {}},
                         {QStringLiteral("30d"), QStringLiteral("30 days"), {}},
                         {QStringLiteral("90d"), QStringLiteral("90 days"), {}},
                         {QStringLiteral("all"), QStringLiteral("All time"), {}}});
    control->setTextSize(13);
    control->setShowLabels(true);
    control->setSelection(QStringLiteral("30d"));
    return control;
}

ScanProgressPanel* progressPanel(bool compact, bool scanning, std::optional<ScanProgress> progress) {
    auto* panel = new ScanProgressPanel(compact);
    panel->setState(scanning, progress);
    return panel;
}

}  // namespace

PanelsGallery::PanelsGallery(AppContext& context, QWidget* parent) : Backdrop(parent) {
    setWindowTitle(QStringLiteral("Panels"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* page = new ScreenPage;
    outer->addWidget(page);

    auto* hero =
        new ScreenHero(QStringLiteral("Dashboard"), QStringLiteral("The last 30 days against the 30 before them."),
                       ScreenHero::BadgeText{QStringLiteral("Max 5\u00d7"), Palette::accentPurple});
    hero->addTrailing(periods());
    hero->addTrailing(new GlassPillButton(QStringLiteral("Export report"), GlassPillButton::Kind::primary));
    page->addWidget(hero);

    auto* states = new QHBoxLayout;
    states->setSpacing(14);
    states->addWidget(new EmptyPanel(QStringLiteral("folder.badge.plus"), QStringLiteral("No chats yet"),
                                     QStringLiteral("Choose the folder where Claude Code keeps its chats."),
                                     QStringLiteral("Choose folder\u2026")),
                      10);
    states->addWidget(new EmptyPanel(QStringLiteral("hourglass"), QStringLiteral("Reading your chats\u2026"),
                                     QStringLiteral("The trend shows once Plovik has read your logs.")),
                      10);
    states->addWidget(progressPanel(false, true, ScanProgress{150, 62, 15'700'000, 6'140'000}), 11);
    states->addWidget(progressPanel(false, true, std::nullopt), 11);
    auto* statesRow = new QWidget;
    statesRow->setLayout(states);
    states->setContentsMargins(0, 0, 0, 0);
    page->addWidget(statesRow);

    // Status lines and thresholds.
    std::vector<QWidget*> previews;
    NudgeConfig config;
    for (const bool colours : {true, false}) {
        config.colors = colours;
        std::vector<StatusLineSample> samples = statusLineSamples(config);
        samples.pop_back();  // the expired-chat line is the widest; three levels suffice here
        for (const StatusLineSample& sample : samples) previews.push_back(new StatusLinePreview(sample));
    }
    auto* statusContent = column(
        {new PanelHeader(QStringLiteral("Status line"), QStringLiteral("text.line.last.and.arrowtriangle.forward"))},
        8);
    for (QWidget* preview : previews) statusContent->layout()->addWidget(preview);

    auto* cards = new QHBoxLayout;
    cards->setSpacing(12);
    cards->addWidget(new KCard(QStringLiteral("Amber"), QStringLiteral("Finish, then hand off."), 100, {50, 300},
                               Palette::accentAmber, QStringLiteral("K"), 10));
    cards->addWidget(new KCard(QStringLiteral("Red"), QStringLiteral("Hand off, then /clear."), 150, {60, 400},
                               Palette::accentRed, QStringLiteral("K"), 10));
    cards->addWidget(new KCard(QStringLiteral("Guard"), QStringLiteral("Comebacks above this."), 100, {20, 300},
                               Palette::accentMint, QStringLiteral("K"), 10));
    auto* cardsRow = new QWidget;
    cards->setContentsMargins(0, 0, 0, 0);
    cardsRow->setLayout(cards);
    auto* thresholdContent =
        column({new PanelHeader(QStringLiteral("Thresholds"), QStringLiteral("slider.horizontal.3"),
                                QStringLiteral("thresholds"), context),
                cardsRow});

    auto* foldersContent = column(
        {new PanelHeader(QStringLiteral("Sources"), QStringLiteral("folder.fill"), QStringLiteral("sources"), context),
         new PathPill(QStringLiteral("/home/someone/work/clients/northwind/infrastructure/terraform/modules/network/"
                                     ".claude/projects"),
                      QStringLiteral("No projects folder chosen")),
         new PathPill(std::nullopt, QStringLiteral("No projects folder chosen"))},
        10);
    auto* left = new QVBoxLayout;
    left->setSpacing(14);
    left->addWidget(new GlassCard(statusContent));
    left->addWidget(new GlassCard(foldersContent));

    // The compact progress sits inside a panel of its own here; a failure goes under the panels.
    auto* right = new QVBoxLayout;
    right->setSpacing(14);
    right->addWidget(new GlassCard(thresholdContent));
    right->addWidget(new GlassCard(progressPanel(true, true, ScanProgress{1'250, 980, 48'200'000, 39'900'000})));
    right->addWidget(new ErrorBanner(QStringLiteral(
        "The scan stopped: /home/someone/.local/share/Plovik/plovik.sqlite: database or disk is full. Free some "
        "space on the disk that holds your home folder and scan again.")));
    right->addStretch(1);

    auto* lower = new QHBoxLayout;
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(14);
    lower->addLayout(left, 45);
    lower->addLayout(right, 55);
    auto* lowerRow = new QWidget;
    lowerRow->setLayout(lower);
    page->addWidget(lowerRow);
}

}  // namespace plovik::test

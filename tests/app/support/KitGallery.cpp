#include "tests/app/support/KitGallery.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/widgets/Badge.h"
#include "app/widgets/GlassCard.h"
#include "app/widgets/GlassChip.h"
#include "app/widgets/GlassIconButton.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/PanelStyle.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/Spring.h"
#include "app/widgets/TextLabels.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace plovik::test {
namespace {

using Kind = GlassPillButton::Kind;

PlainLabel* text(const QString& content, int size, Fonts::Weight weight, const QColor& colour) {
    auto* label = new PlainLabel(content);
    label->setFont(Fonts::ui(size, weight));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

PlainLabel* caption(const QString& content) {
    return text(content, 12, Fonts::Weight::medium, Palette::textTertiary);
}

QHBoxLayout* row(std::initializer_list<QWidget*> widgets, int spacing = 10) {
    auto* layout = new QHBoxLayout;
    layout->setSpacing(spacing);
    for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return layout;
}

std::vector<GlassSegmented::Option> periods() {
    return {{QStringLiteral("7d"), QStringLiteral("7 days"), {}},
            {QStringLiteral("30d"), QStringLiteral("30 days"), {}},
            {QStringLiteral("90d"), QStringLiteral("90 days"), {}},
            {QStringLiteral("all"), QStringLiteral("All time"), {}}};
}

std::vector<GlassSegmented::Option> screens() {
    return {{QStringLiteral("dashboard"), QStringLiteral("Dashboard"), QStringLiteral("gauge.with.needle.fill")},
            {QStringLiteral("findings"), QStringLiteral("Findings"), QStringLiteral("lightbulb.fill")},
            {QStringLiteral("trend"), QStringLiteral("Trend"), QStringLiteral("chart.xyaxis.line")},
            {QStringLiteral("chats"), QStringLiteral("Chats"), QStringLiteral("bubble.left.and.bubble.right.fill")},
            {QStringLiteral("startingWeight"), QStringLiteral("Starting weight"), QStringLiteral("scalemass.fill")},
            {QStringLiteral("whatIf"), QStringLiteral("What-if"), QStringLiteral("wand.and.stars")},
            {QStringLiteral("nudges"), QStringLiteral("Nudges"), QStringLiteral("bell.badge.fill")},
            {QStringLiteral("sources"), QStringLiteral("Sources"), QStringLiteral("folder.fill")}};
}

GlassSegmented* segmented(std::vector<GlassSegmented::Option> options, int size, bool showLabels,
                          const QVariant& selection) {
    auto* control = new GlassSegmented;
    control->setOptions(std::move(options));
    control->setTextSize(size);
    control->setShowLabels(showLabels);
    control->setSelection(selection);
    return control;
}

GlassPillButton* pill(const QString& label, Kind kind, bool pressed, bool enabled) {
    auto* button = new GlassPillButton(label, kind);
    button->setDown(pressed);
    button->setEnabled(enabled);
    return button;
}

QWidget* cardContent(const QString& title, const QStringList& lines, QWidget* extra = nullptr) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(text(title, 15, Fonts::Weight::semibold, Palette::textPrimary));
    for (const QString& line : lines) layout->addWidget(text(line, 13, Fonts::Weight::regular, Palette::textSecondary));
    if (extra) layout->addWidget(extra, 0, Qt::AlignLeft);
    return content;
}

}  // namespace

KitGallery::KitGallery(bool catchSlide, QWidget* parent) : Backdrop(parent), m_catchSlide(catchSlide) {
    setWindowTitle(QStringLiteral("Glass kit"));
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(28, 24, 28, 24);
    columns->setSpacing(36);

    // ---- left: segmented controls, pills, the small pieces --------------------------------------------------------
    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    m_segmented = {
        segmented(periods(), 13, true, QStringLiteral("30d")),
        segmented(screens(), 13, false, QStringLiteral("dashboard")),
        segmented({screens()[0], screens()[1], screens()[2], screens()[3]}, 15, true, QStringLiteral("findings")),
        segmented({screens()[0], screens()[1], screens()[2], {QStringLiteral("none"), QStringLiteral("No symbol"), {}}},
                  15, false, QStringLiteral("trend")),
    };
    left->addWidget(new SectionLabel(QStringLiteral("Segmented \u00b7 size 13"), Palette::accentMint));
    left->addLayout(row({m_segmented[0]}));
    left->addLayout(row({m_segmented[1]}));
    left->addSpacing(8);
    left->addWidget(new SectionLabel(QStringLiteral("Segmented \u00b7 size 15"), Palette::accentMint));
    left->addLayout(row({m_segmented[2]}));
    left->addLayout(row({m_segmented[3]}));
    left->addSpacing(8);

    left->addWidget(new SectionLabel(QStringLiteral("Pill buttons"), Palette::accentMint));
    auto* pills = new QGridLayout;
    pills->setHorizontalSpacing(14);
    pills->setVerticalSpacing(12);
    const QString states[] = {QStringLiteral("Normal"), QStringLiteral("Pressed"), QStringLiteral("Disabled")};
    for (int column = 0; column < 3; ++column) pills->addWidget(caption(states[column]), 0, column + 1);
    const std::pair<Kind, QString> kinds[] = {{Kind::primary, QStringLiteral("Primary")},
                                              {Kind::secondary, QStringLiteral("Secondary")},
                                              {Kind::danger, QStringLiteral("Danger")}};
    const QString labels[] = {QStringLiteral("Export report"), QStringLiteral("Copy summary"),
                              QStringLiteral("Uninstall")};
    for (int r = 0; r < 3; ++r) {
        pills->addWidget(caption(kinds[r].second), r + 1, 0);
        for (int column = 0; column < 3; ++column)
            pills->addWidget(pill(labels[r], kinds[r].first, column == 1, column != 2), r + 1, column + 1,
                             Qt::AlignLeft);
    }
    pills->setColumnStretch(4, 1);
    left->addLayout(pills);
    left->addSpacing(8);

    left->addWidget(new SectionLabel(QStringLiteral("Icon button \u00b7 chips \u00b7 badges"), Palette::accentMint));
    left->addLayout(row({new GlassIconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("Check again")),
                         new GlassIconButton(QStringLiteral("gearshape.fill"), QStringLiteral("Settings")),
                         new GlassChip(QStringLiteral("Status line"), true),
                         new GlassChip(QStringLiteral("Comeback guard"), false)}));
    left->addLayout(row({new Badge(QStringLiteral("Live"), Palette::accentBlue),
                         new Badge(QStringLiteral("Installed"), Palette::accentGreen),
                         new Badge(QStringLiteral("Needs update"), Palette::accentAmber),
                         new Badge(QStringLiteral("Max 20\u00d7"), Palette::accentPurple)}));
    left->addStretch(1);
    columns->addLayout(left, 11);

    // ---- right: captions, the panel style and the glass cards -------------------------------------------------------
    auto* right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(new SectionLabel(QStringLiteral("Section labels"), Palette::accentMint));
    auto* captions = new QHBoxLayout;
    captions->setSpacing(22);
    captions->addWidget(new SectionLabel(QStringLiteral("Sources"), Palette::textTertiary));
    captions->addWidget(new SectionLabel(QStringLiteral("Stra\u00dfe 7"), Palette::accentAmber));
    captions->addWidget(new SectionLabel(QStringLiteral("What it costs"), Palette::accentBlue));
    captions->addStretch(1);
    right->addLayout(captions);
    right->addSpacing(8);

    right->addWidget(new SectionLabel(QStringLiteral("Panel style"), Palette::accentMint));
    auto* panelContent = cardContent(QStringLiteral("Compare plans"),
                                     {QStringLiteral("Surface panel, radius 20, a 1-pixel line inside the edge."),
                                      QStringLiteral("The content is centred and carries its own padding.")});
    panelContent->layout()->setContentsMargins(20, 16, 20, 16);
    right->addWidget(new PanelStyle(panelContent, Palette::surfaceLine, 1), 0, Qt::AlignLeft);
    right->addSpacing(8);

    right->addWidget(new SectionLabel(QStringLiteral("Glass cards \u00b7 radius 22"), Palette::accentMint));
    auto* cards22 = new QHBoxLayout;
    cards22->setSpacing(14);
    cards22->addWidget(
        new GlassCard(cardContent(QStringLiteral("Where it went"), {QStringLiteral("Untinted: white edge at 0.07.")})));
    cards22->addWidget(new GlassCard(
        cardContent(QStringLiteral("Advice"),
                    {QStringLiteral("Tinted mint: the edge at 0.7, 1.5 px."), QStringLiteral("Four lines of content"),
                     QStringLiteral("make this card the taller one;"), QStringLiteral("its neighbour matches it.")}),
        Palette::accentMint));
    right->addLayout(cards22, 3);
    right->addSpacing(8);

    right->addWidget(new SectionLabel(QStringLiteral("Glass cards \u00b7 radius 18"), Palette::accentMint));
    auto* cards18 = new QHBoxLayout;
    cards18->setSpacing(14);
    cards18->addWidget(
        new GlassCard(cardContent(QStringLiteral("Big comebacks"), {QStringLiteral("Amber at 0.6, shown at 0.42.")},
                                  new Badge(QStringLiteral("F1"), Palette::accentAmber)),
                      Palette::faded(Palette::accentAmber, 0.6), 18));
    cards18->addWidget(
        new GlassCard(cardContent(QStringLiteral("Sources"), {QStringLiteral("Untinted, radius 18.")},
                                  new GlassPillButton(QStringLiteral("Choose folder\u2026"), Kind::primary)),
                      std::nullopt, 18));
    right->addLayout(cards18, 2);
    columns->addLayout(right, 10);
}

void KitGallery::showEvent(QShowEvent* event) {
    Backdrop::showEvent(event);
    if (m_shown) return;
    m_shown = true;
    // The slides start once everything is on screen: a control that is not shown jumps instead of sliding.
    if (m_catchSlide) QTimer::singleShot(0, this, [this] { holdSlidesHalfway(); });
}

void KitGallery::holdSlidesHalfway() {
    const QVariant targets[] = {QStringLiteral("all"), QStringLiteral("sources"), QStringLiteral("chats"),
                                QStringLiteral("none")};
    // The moment the spring has covered half the way.
    int halfway = 0;
    while (Springs::kSegmentSlide.valueAt(halfway / 1000.0) < 0.5) ++halfway;
    for (size_t i = 0; i < m_segmented.size(); ++i) {
        m_segmented[i]->setSelection(targets[i]);
        if (auto* slide = m_segmented[i]->findChild<QVariantAnimation*>(QStringLiteral("slide"))) {
            slide->pause();
            slide->setCurrentTime(halfway);
        }
    }
}

}  // namespace plovik::test

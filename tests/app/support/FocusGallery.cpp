/*
 * Builds a grid that compares how each sample control looks unfocused, focused from the keyboard
 * and focused by a click. samples() gives each control as a factory that builds it into a scene.
 * pictures() puts one control in a throwaway Backdrop, shows and activates it, and grabs three
 * pixmaps while it moves focus with different reasons. The constructor puts the captions in column
 * 0 and the pictures under three headings, so the gallery holds still grabs rather than live
 * controls.
 */
#include "tests/app/support/FocusGallery.h"

#include "app/look/Fonts.h"
#include "app/look/Palette.h"
#include "app/screens/chats/ChatsView.h"
#include "app/screens/setup/FeatureRow.h"
#include "app/widgets/GlassPillButton.h"
#include "app/widgets/GlassSegmented.h"
#include "app/widgets/SectionLabel.h"
#include "app/widgets/TextLabels.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

#include <array>
#include <functional>

namespace plovik::test {
namespace {

// Size of each throwaway scene, and so of each picture grabbed from it.
constexpr QSize kScene{300, 76};

// make parents the control to the scene, so the control goes when the scene does. afterFocus is
// optional and runs only after keyboard focus, before the second grab.
struct Sample {
    QString title;
    std::function<QWidget*(QWidget& scene)> make;
    std::function<void(QWidget& control)> afterFocus = {};
};

// Three periods with "30d" selected, built twice so both segmented samples start from the same
// choice.
GlassSegmented* periods(QWidget& scene) {
    auto* control = new GlassSegmented(&scene);
    control->setOptions({{QStringLiteral("7d"), QStringLiteral("7 days"), {}},
                         {QStringLiteral("30d"), QStringLiteral("30 days"), {}},
                         {QStringLiteral("all"), QStringLiteral("All time"), {}}});
    control->setSelection(QStringLiteral("30d"));
    return control;
}

std::vector<Sample> samples() {
    return {
        {QStringLiteral("Primary pill"),
         [](QWidget& scene) {
             return new GlassPillButton(QStringLiteral("Export report"), GlassPillButton::Kind::primary, &scene);
         }},
        {QStringLiteral("Secondary pill"),
         [](QWidget& scene) {
             return new GlassPillButton(QStringLiteral("Copy summary"), GlassPillButton::Kind::secondary, &scene);
         }},
        {QStringLiteral("Chip"),
         [](QWidget& scene) {
             return new FilterChip({std::nullopt, QStringLiteral("All projects"), 42, true, {}}, &scene);
         }},
        {QStringLiteral("Segmented, on its choice"), [](QWidget& scene) { return periods(scene); }},
        {QStringLiteral("Segmented, after \u2192"), [](QWidget& scene) { return periods(scene); },
         [](QWidget& control) {
             // Sent after keyboard focus, so the middle picture shows the control after one Right
             // arrow press.
             QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
             QApplication::sendEvent(&control, &right);
         }},
        {QStringLiteral("Switch"),
         [](QWidget& scene) {
             auto* control = new FeatureSwitch(&scene);
             control->setChecked(true);
             return control;
         }},
    };
}

// The three pictures of a sample: unfocused, focused from the keyboard, focused by a click.
std::array<QPixmap, 3> pictures(const Sample& sample) {
    // A stack scene: it and the control it owns are destroyed when the pictures are returned.
    Backdrop scene;
    scene.resize(kScene);
    auto* row = new QHBoxLayout(&scene);
    QWidget* control = sample.make(scene);
    row->addWidget(control, 0, Qt::AlignCenter);
    scene.show();
    // Shown and made active, as focus changes only take effect in the active window.
    QApplication::setActiveWindow(&scene);
    control->clearFocus();  // which the window gave its first control as it became active
    std::array<QPixmap, 3> taken;
    taken[0] = scene.grab();
    control->setFocus(Qt::TabFocusReason);
    if (sample.afterFocus) sample.afterFocus(*control);
    taken[1] = scene.grab();
    // Cleared first, so the click-reason focus is a new focus-in rather than a call on a widget
    // that already has focus.
    control->clearFocus();
    control->setFocus(Qt::MouseFocusReason);
    taken[2] = scene.grab();
    return taken;
}

PlainLabel* caption(const QString& text, QWidget* parent) {
    return TextLabels::plainLabel(text, Fonts::ui(13, Fonts::Weight::semibold), Palette::textSecondary, parent);
}

}  // namespace

FocusGallery::FocusGallery(QWidget* parent) : Backdrop(parent) {
    setWindowTitle(QStringLiteral("Focus ring"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(28, 24, 28, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    const QString heads[] = {QStringLiteral("Unfocused"), QStringLiteral("Focused from the keyboard"),
                             QStringLiteral("Focused by a click")};
    // Headings start at column 1, as column 0 holds the captions.
    for (int column = 0; column < 3; ++column)
        grid->addWidget(new SectionLabel(heads[column], Palette::accentMint, this), 0, column + 1);
    int line = 1;
    for (const Sample& sample : samples()) {
        grid->addWidget(caption(sample.title, this), line, 0, Qt::AlignVCenter);
        const std::array<QPixmap, 3> taken = pictures(sample);
        for (int column = 0; column < 3; ++column) {
            auto* picture = new QLabel(this);
            picture->setPixmap(taken[static_cast<size_t>(column)]);
            grid->addWidget(picture, line, column + 1);
        }
        ++line;
    }
    // The stretch row below the last sample and stretch column 4 keep the grid packed at the top
    // left.
    grid->setRowStretch(line, 1);
    grid->setColumnStretch(4, 1);
}

}  // namespace plovik::test

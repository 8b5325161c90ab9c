#include "tests/app/shots/Shots.h"

#include "app/shell/MainWindow.h"
#include "tests/app/support/KitGallery.h"
#include "tests/app/support/PanelsGallery.h"

namespace plovik::shots {

const std::vector<Shot>& all() {
    static const std::vector<Shot> shots = {
        {QStringLiteral("skeleton"), QSize(1180, 820), [](AppContext& context) { return makeMainWindow(context); }},
        {QStringLiteral("kit-gallery"), QSize(1180, 820),
         [](AppContext&) { return std::make_unique<test::KitGallery>(); }},
        {QStringLiteral("kit-segmented-slide"), QSize(1180, 820),
         [](AppContext&) { return std::make_unique<test::KitGallery>(true); }},
        {QStringLiteral("kit-panels"), QSize(1180, 820),
         [](AppContext& context) { return std::make_unique<test::PanelsGallery>(context); }},
    };
    return shots;
}

}  // namespace plovik::shots

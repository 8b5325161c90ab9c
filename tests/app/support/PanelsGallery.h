#pragma once

#include "app/widgets/Backdrop.h"

namespace plovik {

class AppContext;

namespace test {

// The page frame and the panel widgets in their states on the backdrop: a hero with a badge and trailing controls,
// empty panels with and without an action, the progress panel full (with a bar and with the spinner) and compact,
// panel headers with and without help, path pills, threshold cards, status-line previews with colours on and off,
// and an error banner (plovik-shots "kit-panels").
class PanelsGallery : public Backdrop {
    Q_OBJECT

public:
    explicit PanelsGallery(AppContext& context, QWidget* parent = nullptr);
};

}  // namespace test
}  // namespace plovik

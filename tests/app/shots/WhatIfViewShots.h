#pragma once

#include "app/models/Period.h"
#include "app/screens/whatif/WhatIf.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

namespace plovik {
class AppContext;
}

// The What-if screen over the fixture home's numbers, as the main window would show it, on a backdrop, once its
// replay is in.
namespace plovik::shots {

struct WhatIfShot {
    WhatIf::HabitKind kind = WhatIf::HabitKind::handOff;
    std::optional<int64_t> handOffK;  // stored before the screen opens; none keeps the default
    std::optional<int64_t> compactK;
    std::optional<int64_t> breakMinutes;
    std::optional<int64_t> breakK;
    Period period = Period::week;
    bool numbers = true;  // false: before the first rebuild, "Reading your chats…"
};

std::unique_ptr<QWidget> whatIfView(AppContext& context, const WhatIfShot& shot);

}  // namespace plovik::shots

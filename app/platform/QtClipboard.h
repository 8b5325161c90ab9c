#pragma once

#include "app/platform/Dialogs.h"

namespace plovik {

// The system clipboard through QClipboard.
class QtClipboard final : public Clipboard {
public:
    void putText(const QString& text) override;
};

}  // namespace plovik

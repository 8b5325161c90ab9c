#pragma once

#include "app/screens/whatif/WhatIf.h"
#include "app/widgets/HoverButton.h"

namespace plovik {

// One chat the habit would change: its name over its project, count and cost on the left, the saving (green, or
// red when the habit would cost more) and a chevron on the right; faintly lit under the pointer. The whole row is
// one button. Every text is drawn as plain text and cut with an ellipsis where it does not fit.
class WhatIfChatRow final : public HoverButton {
    Q_OBJECT

public:
    explicit WhatIfChatRow(WhatIf::ChatRow row, QWidget* parent = nullptr);

    const WhatIf::ChatRow& row() const { return m_row; }
    // Shows another chat in the same row (a new replay's rows reuse the old ones).
    void setRow(WhatIf::ChatRow row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kPaddingX = 10;
    static constexpr int kPaddingY = 7;
    static constexpr int kSpacing = 12;
    static constexpr qreal kCornerRadius = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WhatIf::ChatRow m_row;
};

}  // namespace plovik

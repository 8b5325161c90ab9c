#pragma once

#include "app/screens/trend/Breaks.h"

#include <QWidget>

#include <array>
#include <vector>

namespace plovik {

class AppContext;
class PlainLabel;

// "Breaks before a reply": over all time, the replies by the break before them, how often each group re-saved the
// chat and its share of all re-saving, with a bar for that share, in a glass card. The groups are computed by the
// screen off the GUI thread and handed in.
class BreaksPanel final : public QWidget {
    Q_OBJECT

public:
    explicit BreaksPanel(AppContext& context, QWidget* parent = nullptr);

    void setGroups(const Analysis::GapGroups& groups);
    const std::vector<Breaks::Row>& rows() const { return m_rows; }
    // The text a cell shows now: row 0 is the first group, columns as in the grid (0 to 3).
    QString cellText(int row, int column) const;

private:
    class ShareBar;
    static constexpr int kGroups = 6;

    std::vector<Breaks::Row> m_rows;
    std::array<std::array<PlainLabel*, 4>, kGroups> m_cells{};
    std::array<ShareBar*, kGroups> m_bars{};
};

}  // namespace plovik

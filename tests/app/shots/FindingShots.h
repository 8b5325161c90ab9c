#pragma once

#include <QWidget>

#include <memory>

namespace plovik {
class AppContext;
}

// The finding panels and the advice panel, from the findings of the fixture home's last 90 days.
namespace plovik::shots {

// The fixture's findings, one panel each in two columns, and below them panels that show what the fixture lacks:
// good news, a long evidence list with rows lacking a chat or a time.
std::unique_ptr<QWidget> findingPanels(AppContext& context);
// The advice as the Dashboard shows it (cards in `columns` columns) or as the Findings screen does (rows in two
// columns with its note); `empty` shows advice without items.
std::unique_ptr<QWidget> advicePanel(AppContext& context, int columns, bool empty);

}  // namespace plovik::shots

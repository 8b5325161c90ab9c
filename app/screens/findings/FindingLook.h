#pragma once

#include "app/models/Money.h"
#include "core/findings/Finding.h"

#include <QColor>
#include <QString>

#include <optional>

// How a finding looks wherever it is shown: its colour, its symbol, its code and the saving in its header.
namespace plovik::FindingLook {

// The colour of a problem finding of `kind`: F1 amber, F2 and F3 red, F4 purple, F5 teal, F6 blue. The advice's
// number badges use it too.
QColor kindColour(Finding::Kind kind);
// Green for good news of any kind, else the kind's colour.
QColor tint(const Finding& finding);
// The symbol's name (app/look/Symbols): a seal with a check mark for good news, else one per kind.
QString symbolName(const Finding& finding);
// "F1" to "F6".
QString code(Finding::Kind kind);

// The saving in the header: nothing for good news and for the trend, "Saving UNKNOWN" without an estimate, else
// "Save ≈ " and the amount under `money`.
std::optional<QString> savingText(const Finding& finding, const Money& money);
// Its colour: green for an estimate, the tertiary text colour without one.
QColor savingColour(const Finding& finding);

}  // namespace plovik::FindingLook

#pragma once

#include <QString>
#include <QStringList>

class QScrollArea;

namespace plovik::test {

// What of a screen's page is out of sight at the page's current size, one line per fault; empty when nothing is:
// - a label narrower than its line of text, or lower than the lines its text wraps to;
// - a text cut with an ellipsis where it must stay whole: an amount of money anywhere, a threshold card's title, a
//   metric tile's number, change line or link;
// - a widget reaching past the left or right edge of the page's viewport (the page never scrolls sideways);
// - a scroll area on the page that scrolls sideways (a table with columns out of sight).
// Texts made to be cut with an ellipsis (paths, chat names) may be; widgets inside a scroll area on the page are
// judged by that area, not by the page.
QStringList cutParts(const QScrollArea& page);

// Whether `shown`, `full` as drawn, lacks any amount of money that `full` holds ("$23.45", "$1,235 (12%)").
bool cutsMoney(const QString& full, const QString& shown);

}  // namespace plovik::test

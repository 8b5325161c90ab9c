#pragma once

#include <QString>
#include <QStringList>

class QScrollArea;
class QSize;
class QWidget;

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
// The same for a sheet, or a screen with parts outside its page: every widget in it stays inside it, and each page
// on it (a scroll area showing a widget) is judged as above.
QStringList cutParts(const QWidget& sheet);
// Shows the sheet as a window of `size`, lets it settle (widgets added to a layout show a turn later, a page then
// takes its content's height) and judges it as above.
QStringList cutPartsShown(QWidget& sheet, QSize size);

// For a sheet none of whose texts are made to be cut: each line drawn with an ellipsis, one per fault.
QStringList elidedParts(const QWidget& sheet);

// Whether `shown`, `full` as drawn, lacks any amount of money that `full` holds ("$23.45", "$1,235 (12%)").
bool cutsMoney(const QString& full, const QString& shown);

}  // namespace plovik::test

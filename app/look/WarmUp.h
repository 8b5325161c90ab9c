#pragma once

class QObject;

namespace plovik {

// Readies, a step a turn of the event loop, what the first drawing of numbers would otherwise make in the turn that
// draws them: the common text styles' shaping tables and glyphs (Fonts::warm), then this thread's date formats. A
// launch waits a good part of a second for its numbers with the GUI thread idle, and the steps, none of them longer
// than a few milliseconds, run then. Once a process, as what they fill is the process's; they stop if `owner` goes.
void warmUpText(QObject& owner);

}  // namespace plovik

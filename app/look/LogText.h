#pragma once

#include <QString>

#include <string_view>

// Text that comes from the chat logs (titles, prompts, project names, paths, command, tool and file names) as the
// screen draws it: without the bidirectional embedding, override and isolate controls, as the reports write it
// (Text::withoutBidiControls). A right-to-left override in a title would otherwise reverse the title and whatever
// is drawn after it on the line. Every place that draws such text itself, rather than through the plain labels
// (TextLabels), passes it through here.
namespace plovik::LogText {

QString shown(const QString& text);
// From the core's UTF-8.
QString shown(std::string_view text);
// As shown, on one line: line breaks read as spaces.
QString line(const QString& text);
QString line(std::string_view text);

}  // namespace plovik::LogText

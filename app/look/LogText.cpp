#include "app/look/LogText.h"

#include "core/common/Text.h"

#include <algorithm>

namespace plovik::LogText {

QString shown(const QString& text) {
    // Every control lies between U+202A and U+2069: text without a character there needs no pass in UTF-8.
    const bool mayHoldOne =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x202A && c.unicode() <= 0x2069; });
    if (!mayHoldOne) return text;
    return QString::fromStdString(Text::withoutBidiControls(text.toStdString()));
}

QString shown(std::string_view text) {
    const std::string without = Text::withoutBidiControls(text);
    return QString::fromUtf8(without.data(), static_cast<qsizetype>(without.size()));
}

QString line(const QString& text) {
    QString out = shown(text);
    for (QChar& c : out)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) c = u' ';
    return out;
}

QString line(std::string_view text) {
    return line(shown(text));
}

}  // namespace plovik::LogText

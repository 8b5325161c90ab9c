/*
 * Converts inline Markdown to rich text in one left-to-right scan. Plain characters build up as a
 * run that is escaped in bulk when a code span or emphasis starts. codeEnd and emphasisEnd only
 * look ahead for a closer, and convert decides. Code contents are escaped as they stand, while
 * emphasis contents are converted recursively so bold can hold italic or code. An unmatched mark
 * simply stays in the plain run.
 */
#include "app/widgets/InlineMarkdown.h"

#include "app/look/Fonts.h"

namespace plovik::InlineMarkdown {

namespace {

// Besides the markup characters, each newline becomes a line break.
QString escaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += QStringLiteral("&amp;");
                break;
            case u'<':
                out += QStringLiteral("&lt;");
                break;
            case u'>':
                out += QStringLiteral("&gt;");
                break;
            case u'"':
                out += QStringLiteral("&quot;");
                break;
            case u'\n':
                out += QStringLiteral("<br>");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Positions before the start or past the end count as blank, so a mark at either edge of the text
// behaves as if beside a space.
bool blank(QStringView text, qsizetype at) {
    return at < 0 || at >= text.size() || text[at].isSpace();
}

// Where the code span opened at `from` closes, or -1.
qsizetype codeEnd(QStringView text, qsizetype from) {
    const qsizetype end = text.indexOf(u'`', from + 1);
    // An empty span "``" is refused: the closer must sit at least two places after the opener.
    return end > from + 1 ? end : -1;
}

// Where the emphasis `mark` opened at `from` closes, or -1. Complete code spans are stepped over, so a star inside
// one never closes anything; while looking for a single star, a double one is stepped over as a unit.
qsizetype emphasisEnd(QStringView text, qsizetype from, QStringView mark) {
    qsizetype at = from + mark.size();
    // A mark followed by a blank or the end of the text never opens.
    if (blank(text, at)) return -1;
    while (at < text.size()) {
        if (text[at] == u'`') {
            const qsizetype end = codeEnd(text, at);
            if (end >= 0) {
                at = end + 1;
                continue;
            }
        }
        // The closer needs at least one character inside and a non-blank before it: in "*a*" the
        // scan starts at 1 and returns 2.
        if (text.sliced(at).startsWith(mark) && at > from + mark.size() && !blank(text, at - 1)) {
            const bool partOfDouble = mark.size() == 1 && at + 1 < text.size() && text[at + 1] == u'*';
            if (!partOfDouble) return at;
        }
        // In "*a **b** c*" the single-star scan steps over each "**" whole, so the final star
        // closes the italic.
        at += mark.size() == 1 && text.sliced(at).startsWith(u"**") ? 2 : 1;
    }
    return -1;
}

QString convert(QStringView text) {
    QString out;
    qsizetype plainFrom = 0;
    qsizetype at = 0;
    const auto flush = [&](qsizetype to) { out += escaped(text.sliced(plainFrom, to - plainFrom)); };
    while (at < text.size()) {
        const QChar c = text[at];
        if (c == u'`') {
            const qsizetype end = codeEnd(text, at);
            if (end >= 0) {
                flush(at);
                out += QStringLiteral("<code style=\"font-family:'") + Fonts::kMonoFamily + QStringLiteral("'\">") +
                       escaped(text.sliced(at + 1, end - at - 1)) + QStringLiteral("</code>");
                at = plainFrom = end + 1;
                continue;
            }
        } else if (c == u'*') {
            // A double star is taken as a bold mark before a single one is tried.
            const QStringView mark = text.sliced(at).startsWith(u"**") ? QStringView(u"**") : QStringView(u"*");
            const qsizetype end = emphasisEnd(text, at, mark);
            if (end >= 0) {
                flush(at);
                const bool bold = mark.size() == 2;
                out += bold ? QStringLiteral("<b>") : QStringLiteral("<i>");
                // Emphasis contents are converted again, so nested code and marks inside are
                // honoured.
                out += convert(text.sliced(at + mark.size(), end - at - mark.size()));
                out += bold ? QStringLiteral("</b>") : QStringLiteral("</i>");
                at = plainFrom = end + mark.size();
                continue;
            }
            // An unmatched mark is skipped whole, so an unpaired "**" is not retried as two single
            // stars; it stays in the plain run.
            at += mark.size();
            continue;
        }
        ++at;
    }
    flush(text.size());
    return out;
}

}  // namespace

QString toRichText(const QString& text) {
    return convert(text);
}

}  // namespace plovik::InlineMarkdown

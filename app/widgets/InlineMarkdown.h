#pragma once

#include <QString>

// The little Markdown that the app's own texts use inline: code spans in backticks, **bold** and *italic*. Turned
// into rich text for a QLabel; every other character is escaped, so the result never holds markup of its own, and
// no link is ever made. A mark without its partner stays as typed. An emphasis mark opens only before a
// non-blank and closes only after one, so "2 * 3 * 4" stays as it is.
namespace plovik::InlineMarkdown {

QString toRichText(const QString& text);

}  // namespace plovik::InlineMarkdown

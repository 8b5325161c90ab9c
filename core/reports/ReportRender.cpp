// The export report as Markdown text and as one HTML page (which the application prints to PDF).

#include "core/reports/Report.h"

#include "core/common/Text.h"

#include <algorithm>
#include <string>
#include <vector>

namespace plovik {

namespace {

// Every occurrence of `from` replaced by `to`, left to right.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    for (size_t start = 0;;) {
        const size_t found = text.find(from, start);
        if (found == std::string_view::npos) {
            out.append(text.substr(start));
            return out;
        }
        out.append(text.substr(start, found - start)).append(to);
        start = found + from.size();
    }
}

// &, < and > as entities, in that order.
std::string plainEscape(std::string_view text) {
    return replaced(replaced(replaced(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

// Pairs of `mark` as the two tags; a last mark without its pair stays as it is. Text with fewer than two marks is
// unchanged.
std::string pairMarks(const std::string& text, std::string_view mark, std::string_view open, std::string_view close) {
    std::vector<std::string_view> pieces;
    const std::string_view whole = text;
    for (size_t start = 0;;) {
        const size_t found = whole.find(mark, start);
        pieces.push_back(whole.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start));
        if (found == std::string_view::npos) break;
        start = found + mark.size();
    }
    if (pieces.size() < 3) return text;
    std::string out(pieces[0]);
    for (size_t i = 1; i < pieces.size(); ++i) {
        const bool opens = i % 2 == 1;
        if (!opens)
            out.append(close);
        else if (i + 1 == pieces.size())
            out.append(mark);  // unpaired
        else
            out.append(open);
        out.append(pieces[i]);
    }
    return out;
}

// A cell holds plain text, chat titles and first prompts among it: every character that Markdown or inline HTML
// would read as formatting, a link, an image or a tag is escaped with a backslash, and line breaks become spaces.
std::string markdownCell(std::string_view cell) {
    static constexpr std::string_view kMarked = "\\`*_[]<>&~|";
    std::string out;
    out.reserve(cell.size());
    for (const char c : cell) {
        if (c == '\n' || c == '\r') {
            out += ' ';
            continue;
        }
        if (kMarked.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

std::string markdownRow(const std::vector<std::string>& cells) {
    std::string line = "| ";
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) line += " | ";
        line += markdownCell(cells[i]);
    }
    return line + " |";
}

struct MarkdownChunk {
    std::string operator()(const Report::Heading& h) const {
        return std::string(static_cast<size_t>(std::max<int64_t>(h.level, 0)), '#') + " " + h.text;
    }
    std::string operator()(const Report::Paragraph& p) const { return p.text; }
    std::string operator()(const Report::Bullets& b) const {
        std::string text;
        for (size_t i = 0; i < b.items.size(); ++i) text.append(i > 0 ? "\n- " : "- ").append(b.items[i]);
        return text;
    }
    std::string operator()(const Report::Table& t) const {
        std::string text = markdownRow(t.headers) + "\n|";
        for (size_t i = 0; i < t.headers.size(); ++i) text += " --- |";
        // Appended rather than "\n" + row, which GCC 12 misreads as an overlapping copy.
        for (const std::vector<std::string>& row : t.rows) text.append("\n").append(markdownRow(row));
        return text;
    }
    std::string operator()(const Report::Code& c) const { return "```\n" + c.text + "\n```"; }
};

struct HtmlPart {
    std::string operator()(const Report::Heading& h) const {
        const std::string level = std::to_string(h.level);
        return "<h" + level + ">" + Report::htmlEscape(h.text) + "</h" + level + ">\n";
    }
    std::string operator()(const Report::Paragraph& p) const { return "<p>" + Report::htmlEscape(p.text) + "</p>\n"; }
    std::string operator()(const Report::Bullets& b) const {
        std::string html = "<ul>";
        for (const std::string& item : b.items) html += "<li>" + Report::htmlEscape(item) + "</li>";
        return html + "</ul>\n";
    }
    std::string operator()(const Report::Table& t) const {
        std::string html = "<table><tr>";
        for (const std::string& header : t.headers) html += "<th>" + plainEscape(header) + "</th>";
        html += "</tr>";
        for (const std::vector<std::string>& row : t.rows) {
            html += "<tr>";
            for (const std::string& cell : row) html += "<td>" + plainEscape(cell) + "</td>";
            html += "</tr>";
        }
        return html + "</table>\n";
    }
    std::string operator()(const Report::Code& c) const { return "<pre>" + plainEscape(c.text) + "</pre>\n"; }
};

// Closes the title, holds the style sheet and opens the body: 640 characters. Code blocks name the monospaced face the
// application ships first: a face the system lacks (Menlo on Linux) would leave them in the body's font.
constexpr std::string_view kStyle =
    "</title><style>\n"
    "body { font-family: -apple-system, Helvetica, sans-serif; font-size: 10.5pt; color: #1d1d1f; line-height: 1.4; "
    "}\n"
    "h1 { font-size: 20pt; margin: 0 0 6pt; } h2 { font-size: 14pt; margin: 18pt 0 6pt; color: #1f7a4d; }\n"
    "h3 { font-size: 11.5pt; margin: 14pt 0 4pt; }\n"
    "table { border-collapse: collapse; width: 100%; margin: 6pt 0; }\n"
    "th, td { text-align: left; padding: 3pt 6pt; border-bottom: 0.5pt solid #d2d2d7; vertical-align: top; }\n"
    "th { color: #6e6e73; font-weight: 600; }\n"
    "pre { font-family: \"JetBrains Mono\", Menlo, monospace; font-size: 10pt; background: #f2f2f4; padding: 6pt; "
    "white-space: pre-wrap; }\n"
    "</style></head><body>\n";
static_assert(kStyle.size() == 640);

}  // namespace

std::string Report::htmlEscape(std::string_view text) {
    return pairMarks(pairMarks(plainEscape(text), "**", "<b>", "</b>"), "`", "<code>", "</code>");
}

std::string Report::markdown() const {
    std::string text;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i > 0) text += "\n\n";
        text += std::visit(MarkdownChunk{}, blocks[i]);
    }
    // Titles, prompts, project, model and command names come from the logs; none of the report's own text holds a
    // bidirectional control, so clearing the whole text clears exactly theirs.
    return Text::withoutBidiControls(text) + "\n";
}

std::string Report::html() const {
    std::string page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
    page += plainEscape(title);
    page += kStyle;
    for (const Block& block : blocks) page += std::visit(HtmlPart{}, block);
    page += "</body></html>";
    return Text::withoutBidiControls(page);  // as in markdown()
}

}  // namespace plovik

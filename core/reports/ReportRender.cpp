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

// One piece of a heading's, a paragraph's or a bullet's text: plain characters (backslash escapes undone, marks
// without a partner among them), or a mark that opens or closes bold or code.
struct Piece {
    enum class Kind { plain, bold, code };
    Kind kind = Kind::plain;
    bool opens = false;
    std::string text;  // plain only
};

// The text's pieces. Marks pair in order, first with second, third with fourth; a last mark without its partner is
// plain. "**" is found before "`", and a backslash before a backslash, "*" or "`" makes that character plain.
std::vector<Piece> piecesOf(std::string_view text) {
    std::vector<Piece> pieces;
    auto plainText = [&pieces]() -> std::string& {
        if (pieces.empty() || pieces.back().kind != Piece::Kind::plain) pieces.emplace_back();
        return pieces.back().text;
    };
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\\' && at + 1 < text.size() &&
            std::string_view("\\*`").find(text[at + 1]) != std::string_view::npos) {
            plainText() += text[at + 1];
            at += 2;
        } else if (text.substr(at).starts_with("**")) {
            pieces.push_back({Piece::Kind::bold, false, {}});
            at += 2;
        } else if (c == '`') {
            pieces.push_back({Piece::Kind::code, false, {}});
            at += 1;
        } else {
            plainText() += c;
            at += 1;
        }
    }
    for (const Piece::Kind kind : {Piece::Kind::bold, Piece::Kind::code}) {
        size_t count = 0;
        for (const Piece& piece : pieces) count += piece.kind == kind ? 1 : 0;
        size_t seen = 0;
        for (Piece& piece : pieces) {
            if (piece.kind != kind) continue;
            if (++seen == count && count % 2 == 1) {
                piece = {Piece::Kind::plain, false, kind == Piece::Kind::bold ? "**" : "`"};
            } else {
                piece.opens = seen % 2 == 1;
            }
        }
    }
    // Plain neighbours joined, so that each character is escaped knowing the ones beside it.
    std::vector<Piece> joined;
    for (Piece& piece : pieces) {
        if (piece.kind == Piece::Kind::plain && !joined.empty() && joined.back().kind == Piece::Kind::plain)
            joined.back().text += piece.text;
        else
            joined.push_back(std::move(piece));
    }
    return joined;
}

bool asciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Plain characters within a line of Markdown, escaped with a backslash wherever Markdown or inline HTML would read
// them as formatting, a link, an image, a tag or an entity. An underscore between two letters or digits and a tilde
// after a space are left as they are: neither can start or end anything there (a tilde after a space may open a
// strikethrough, but every tilde that could close one is escaped), and home paths and snake_case names stay
// readable. In a heading a "#" after a space is escaped too, since a run of them there could end the heading early.
// `before` is the character the text follows.
void appendEscaped(std::string& out, std::string_view text, char before, bool heading) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char previous = i > 0 ? text[i - 1] : before;
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        bool escape = false;
        switch (c) {
            case '\\':
            case '`':
            case '*':
            case '[':
            case ']':
            case '<':
            case '>':
                escape = true;
                break;
            case '_':
                escape = !(asciiAlnum(previous) && asciiAlnum(next));
                break;
            case '~':
                escape = previous != ' ';
                break;
            case '&':
                escape = asciiAlnum(next) || next == '#';
                break;
            case '#':
                escape = heading && previous == ' ';
                break;
            default:
                break;
        }
        if (escape) out += '\\';
        out += c;
    }
}

// A code span around plain text: fenced by a longer run of backticks than any inside it, and kept off a backtick or
// a space at either end by a space, which Markdown takes off again.
std::string codeSpan(std::string_view text) {
    if (text.empty()) return {};
    size_t longest = 0;
    for (size_t run = 0; const char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const std::string fence(longest + 1, '`');
    const bool pad = text.front() == '`' || text.back() == '`' || (text.front() == ' ' && text.back() == ' ');
    return pad ? fence + " " + std::string(text) + " " + fence : fence + std::string(text) + fence;
}

// The text of a heading, a paragraph or a bullet as one line of Markdown. What is plain is escaped; each line break
// or other control character is a space. `blockStart`: the text begins a block, where a leading "#", "-", "+", a
// number with "." or ")" or an indent would make a heading, a list, a rule or code of it. `heading`: the text of a
// heading.
std::string markdownInline(std::string_view text, bool blockStart, bool heading) {
    const std::vector<Piece> pieces = piecesOf(Text::withControlsAsSpaces(text));
    std::string out;
    std::string code;  // the plain text of the open code span
    bool inCode = false;
    for (const Piece& piece : pieces) {
        switch (piece.kind) {
            case Piece::Kind::code:
                if (piece.opens) {
                    inCode = true;
                    code.clear();
                } else {
                    inCode = false;
                    out += codeSpan(code);
                }
                break;
            case Piece::Kind::bold:
                (inCode ? code : out) += "**";
                break;
            case Piece::Kind::plain:
                if (inCode)
                    code += piece.text;
                else
                    appendEscaped(out, piece.text, out.empty() ? '\0' : out.back(), heading);
                break;
        }
    }
    if (blockStart) {
        out.erase(0, std::min(out.find_first_not_of(' '), out.size()));
        size_t digits = 0;
        while (digits < out.size() && out[digits] >= '0' && out[digits] <= '9') ++digits;
        if (!out.empty() && std::string_view("#-+").find(out.front()) != std::string_view::npos)
            out.insert(0, "\\");
        else if (digits > 0 && digits < out.size() && (out[digits] == '.' || out[digits] == ')'))
            out.insert(digits, "\\");
    }
    return out;
}

// A cell holds plain text, chat titles and first prompts among it: every character that Markdown or inline HTML
// would read as formatting, a link, an image or a tag is escaped with a backslash, and line breaks and other
// control characters become spaces.
std::string markdownCell(std::string_view cell) {
    static constexpr std::string_view kMarked = "\\`*_[]<>&~|";
    std::string out;
    out.reserve(cell.size());
    for (const char c : Text::withControlsAsSpaces(cell)) {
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

// A fence of backticks longer than any run of them in the code, and at least three.
std::string fenceFor(std::string_view code) {
    size_t longest = 0;
    for (size_t run = 0; const char c : code) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return std::string(std::max<size_t>(3, longest + 1), '`');
}

struct MarkdownChunk {
    std::string operator()(const Report::Heading& h) const {
        return std::string(static_cast<size_t>(std::max<int64_t>(h.level, 0)), '#') + " " +
               markdownInline(h.text, false, true);
    }
    std::string operator()(const Report::Paragraph& p) const { return markdownInline(p.text, true, false); }
    std::string operator()(const Report::Bullets& b) const {
        std::string text;
        for (size_t i = 0; i < b.items.size(); ++i)
            text.append(i > 0 ? "\n- " : "- ").append(markdownInline(b.items[i], true, false));
        return text;
    }
    std::string operator()(const Report::Table& t) const {
        std::string text = markdownRow(t.headers) + "\n|";
        for (size_t i = 0; i < t.headers.size(); ++i) text += " --- |";
        // Appended rather than "\n" + row, which GCC 12 misreads as an overlapping copy.
        for (const std::vector<std::string>& row : t.rows) text.append("\n").append(markdownRow(row));
        return text;
    }
    std::string operator()(const Report::Code& c) const {
        const std::string fence = fenceFor(c.text);
        return fence + "\n" + c.text + "\n" + fence;
    }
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
    std::string html;
    for (const Piece& piece : piecesOf(text)) {
        switch (piece.kind) {
            case Piece::Kind::plain:
                html += plainEscape(piece.text);
                break;
            case Piece::Kind::bold:
                html += piece.opens ? "<b>" : "</b>";
                break;
            case Piece::Kind::code:
                html += piece.opens ? "<code>" : "</code>";
                break;
        }
    }
    return html;
}

std::string Report::literal(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '*' || c == '`') out += '\\';
        out += c;
    }
    return out;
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

// Names from the logs (tools, commands, projects, first prompts) that look like Markdown, through the findings into
// the Markdown report and the CLAUDE.md rule of summary.json: the report keeps the shape it has with a plain name,
// line by line, and the rule keeps its lines.

#include "core/analysis/Analysis.h"
#include "core/findings/FindingRules.h"
#include "core/reports/CommentarySummary.h"
#include "core/reports/Report.h"
#include "tests/core/reports/SummaryFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {
namespace {

using testing::at;

// Where the noisy chat's name goes besides its first prompt: its biggest tool (named by the suggestion, the action
// and the rule's heading), or only its commands (named by the rule's lines, the chat having no biggest tool).
enum class NameIn { tool, commands };

// The fixture with `name` as the project of the shop chats (named by the heavier-start finding's title, action and
// suggestion) and in the noisy chat.
Analysis analysisNaming(const std::string& name, NameIn where) {
    std::vector<ChatLog> chats = testing::fixtureChats();
    for (ChatLog& chat : chats) {
        if (chat.project == "-home-ana-shop") chat.project = name;
        if (chat.file != "-home-ana-docs/noisy.jsonl") continue;
        chat.firstPrompt = name;
        chat.commands = {{name, {20000, 4, 1}}, {"git status", {5000, 10, 0}}};
        chat.composition = {{"tool_output", 700}, {"text", 300}};
        if (where == NameIn::tool) chat.composition.emplace("tool:" + name, 600);
    }
    return Analysis(std::move(chats), testing::fixtureSettings());
}

struct Built {
    std::string markdown;
    std::string rule;  // the noisy-context finding's rule in summary.json's last 7 days
};

Built build(const std::string& name, NameIn where) {
    const Analysis analysis = analysisNaming(name, where);
    const TimeWindow week{at("2026-03-10T00:00:00Z"), at("2026-03-17T00:00:00Z")};
    const PreviousRange before{at("2026-03-03T00:00:00Z"), at("2026-03-10T00:00:00Z")};
    const std::vector<Finding> findings = allFindings(analysis, week, before, FindingSettings{}, FindingStyle::plain());
    const Report report = Report::build(analysis, "Last 7 days", week.from, week.to, before, findings,
                                        at("2026-03-17T09:30:00Z"), FindingStyle::plain(), "Dollars.");
    Built built{report.markdown(), {}};
    const CommentarySummary summary =
        buildSummary(analysis, testing::fixtureNow().seconds(), true, Plan::api, {}, FindingSettings{});
    for (const CommentarySummary::FindingBlock& block : summary.periods.at(0).findings)
        if (block.id == "F5" && block.rule) built.rule = *block.rule;
    return built;
}

bool asciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool asciiPunctuation(char c) {
    return c > ' ' && c < 0x7F && !asciiAlnum(c);
}

// What a line starts as, outside a fenced block: the block kinds of CommonMark and GFM that a line's first
// characters decide ("h2" for a heading of level 2, "item h1" for a list item holding a heading), else "text".
std::string kindOf(std::string_view line) {
    if (line.find_first_not_of(' ') == std::string_view::npos) return "blank";
    const size_t indent = line.find_first_not_of(' ');
    if (indent >= 4) return "indented code";
    line.remove_prefix(indent);
    if (line.starts_with("```") || line.starts_with("~~~")) return "fence";
    const size_t hashes = std::min(line.find_first_not_of('#'), line.size());
    if (hashes >= 1 && hashes <= 6 && (hashes == line.size() || line[hashes] == ' '))
        return "h" + std::to_string(hashes);
    std::string compact;
    for (const char c : line)
        if (c != ' ') compact += c;
    if (compact.size() >= 3 && std::string_view("-*_=").find(compact[0]) != std::string_view::npos &&
        compact.find_first_not_of(compact[0]) == std::string::npos)
        return "rule or underline";
    if (line[0] == '>') return "quote";
    if (line[0] == '|') return "table row";
    if (line[0] == '<' && line.size() > 1 &&
        (std::isalpha(static_cast<unsigned char>(line[1])) ||
         std::string_view("/!?").find(line[1]) != std::string_view::npos))
        return "html";
    if (std::string_view("-+*").find(line[0]) != std::string_view::npos && (line.size() == 1 || line[1] == ' '))
        return "item " + kindOf(line.substr(std::min<size_t>(2, line.size())));
    const size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
    if (digits >= 1 && digits <= 9 && digits < line.size() && (line[digits] == '.' || line[digits] == ')'))
        return "ordered item";
    return "text";
}

// The characters of a line that Markdown may read as syntax, once its backslash escapes are taken out: backticks,
// brackets, angle brackets, asterisks, entity starts, underscores not inside a word, tildes not after a space (a
// tilde after a space can only open a strikethrough, never close one) and, in a heading, "#" after a space.
std::string syntaxOf(std::string_view line, bool heading) {
    std::string syntax;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const char previous = i > 0 ? line[i - 1] : ' ';
        const char next = i + 1 < line.size() ? line[i + 1] : ' ';
        if (c == '\\' && asciiPunctuation(next)) {
            ++i;
            continue;
        }
        const bool counts = std::string_view("`[]<>*").find(c) != std::string_view::npos ||
                            (c == '_' && !(asciiAlnum(previous) && asciiAlnum(next))) ||
                            (c == '~' && previous != ' ') || (c == '&' && (asciiAlnum(next) || next == '#')) ||
                            (c == '#' && heading && previous == ' ');
        if (counts) syntax += c;
    }
    return syntax;
}

// Each line's kind and, outside fenced code, its syntax characters.
std::vector<std::string> shapeOf(std::string_view markdown) {
    std::vector<std::string> shape;
    std::string fence;  // the open fence, empty outside one
    for (size_t start = 0; start < markdown.size();) {
        const size_t end = std::min(markdown.find('\n', start), markdown.size());
        const std::string_view line = markdown.substr(start, end - start);
        start = end + 1;
        if (!fence.empty()) {
            const bool closes = line.starts_with(fence) && line.find_first_not_of('`') == std::string_view::npos;
            if (closes) fence.clear();
            shape.push_back(closes ? "fence" : "code");
            continue;
        }
        const std::string kind = kindOf(line);
        if (kind == "fence") {
            fence = line.substr(0, line.find_first_not_of(line[0]));
            shape.push_back(kind);  // of any length
        } else {
            shape.push_back(kind + " " + syntaxOf(line, kind.starts_with("h") || kind.starts_with("item h")));
        }
    }
    return shape;
}

// The text a Markdown viewer shows for a line outside code: its backslash escapes undone.
std::string unescaped(std::string_view line) {
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && asciiPunctuation(line[i + 1])) ++i;
        text += line[i];
    }
    return text;
}

// Each control character as a space: the C0 ones, DEL, the C1 ones and the line and paragraph separators.
std::string controlsAsSpaces(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::string_view rest = text.substr(i);
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && rest.size() > 1 && static_cast<unsigned char>(rest[1]) >= 0x80 &&
                   static_cast<unsigned char>(rest[1]) <= 0x9F) {
            out += ' ';
            i += 1;
        } else if (rest.starts_with("\u2028") || rest.starts_with("\u2029")) {
            out += ' ';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The tester's name first: a line break, backticks, a closing tag and a script, a javascript: link and a heading.
const std::string kHostile[] = {
    "Evil\n```\n</pre><script>alert(1)</script> [x](javascript:alert(3))\n# Injected heading",
    "# Injected heading ##",
    "x```y ``` `z` ````",
    "[x](javascript:alert(3)) ![i](http://e.example/i.png) <https://e.example> [r]: /ref",
    "</pre><script>alert(1)</script> &amp; &#60; <!-- c -->",
    "**bold** __strong__ _it_ *em* ~~gone~~ ~x~ a\\*b \\",
    "\r\n- item\r\n+ item\n1. one\n2) two\n> quote\n    code\n---\n===",
    "~~~\nfenced\n~~~",
    "| a | b |\n| --- | --- |",
    "tab\there\x1B[31mred\u0085next\u2028line\u2029para\x7F",
};

TEST(LogNames, HostileNamesKeepTheReportsShapeAndTheRulesLines) {
    for (const NameIn where : {NameIn::tool, NameIn::commands}) {
        const Built plain = build("Plain", where);
        ASSERT_NE(plain.markdown.find("Plain"), std::string::npos);
        ASSERT_NE(plain.rule.find("Plain"), std::string::npos);
        const std::vector<std::string> plainShape = shapeOf(plain.markdown);
        const auto ruleLines = [](const std::string& rule) { return std::count(rule.begin(), rule.end(), '\n'); };

        for (const std::string& name : kHostile) {
            SCOPED_TRACE(::testing::PrintToString(name) + (where == NameIn::tool ? " as the tool" : " as a command"));
            const Built hostile = build(name, where);
            const std::vector<std::string> shape = shapeOf(hostile.markdown);
            EXPECT_EQ(shape.size(), plainShape.size()) << hostile.markdown;
            for (size_t i = 0; i < std::min(shape.size(), plainShape.size()); ++i)
                EXPECT_EQ(shape[i], plainShape[i]) << "line " << i + 1 << " of\n" << hostile.markdown;

            // The name is still there to read, its line breaks and control characters as spaces.
            const std::string shown = controlsAsSpaces(name);
            if (where == NameIn::tool) {
                EXPECT_NE(unescaped(hostile.markdown).find("comes from " + shown + ". Ask"), std::string::npos)
                    << hostile.markdown;
            }

            // summary.json's rule, pasted into CLAUDE.md as it is: its own lines only, and no control character.
            EXPECT_EQ(ruleLines(hostile.rule), ruleLines(plain.rule)) << hostile.rule;
            EXPECT_TRUE(std::none_of(hostile.rule.begin(), hostile.rule.end(), [](char c) {
                return c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
            })) << ::testing::PrintToString(hostile.rule);
            EXPECT_EQ(hostile.rule.find("\u0085"), std::string::npos);
            EXPECT_EQ(hostile.rule.find("\u2028"), std::string::npos);
            EXPECT_NE(hostile.rule.find(shown), std::string::npos) << hostile.rule;
        }
    }
}

}  // namespace
}  // namespace plovik

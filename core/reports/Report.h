#pragma once

#include "core/common/Instant.h"
#include "core/findings/Finding.h"
#include "core/findings/FindingRules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace plovik {

class Analysis;

// The export report of one period: a title and blocks that render as Markdown or as one HTML page. The builder
// decides every text; the caller chooses the period, the findings, the money wording and the formatters.
struct Report {
    struct Heading {
        int64_t level = 1;
        std::string text;
        bool operator==(const Heading&) const = default;
    };
    // The text of a heading, a paragraph or a bullet: between a pair of "**" is bold, between a pair of "`" code
    // (tags in HTML), and a backslash makes the backslash, "*" or "`" after it plain (see `literal`). Everything else
    // is shown as it is: the Markdown escapes it. Table cells and code are plain text throughout.
    struct Paragraph {
        std::string text;
        bool operator==(const Paragraph&) const = default;
    };
    struct Bullets {
        std::vector<std::string> items;
        bool operator==(const Bullets&) const = default;
    };
    struct Table {
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> rows;
        bool operator==(const Table&) const = default;
    };
    struct Code {
        std::string text;
        bool operator==(const Code&) const = default;
    };
    // Heading, paragraph, bullets, table, code: the order the renderers switch over.
    using Block = std::variant<Heading, Paragraph, Bullets, Table, Code>;

    std::string title;
    std::vector<Block> blocks;

    // The report of the period [from, to) (all time when either is missing), compared with `previous` when given.
    // `findings` are shown in the given (ranked) order; every dollar amount and the typical chat size go through
    // `style`; `moneyLine` says in one sentence what the figures are. Never fails.
    static Report build(const Analysis& analysis, std::string_view periodTitle, std::optional<Instant> from,
                        std::optional<Instant> to, const std::optional<PreviousRange>& previous,
                        const std::vector<Finding>& findings, Instant now, const FindingStyle& style,
                        std::string_view moneyLine);

    // A fraction as a percentage: "0%", "<0.1%" below a tenth of a percent, whole percents from 10% (halves away
    // from zero), else one decimal ("7.5%").
    static std::string percentText(double fraction);

    // Chunks joined by an empty line, one final line feed.
    std::string markdown() const;
    // One self-contained page with an inline style sheet; nothing after "</body></html>".
    std::string html() const;
    // &, < and > escaped, then pairs of "**" as <b> and of "`" as <code>; an unpaired last mark stays as it is, and
    // a backslash before a backslash, "*" or "`" gives that character itself.
    static std::string htmlEscape(std::string_view text);
    // Plain text (a finding's texts, with the names from the logs in them) as the text of a heading, a paragraph
    // or a bullet: every backslash, "*" and "`" after a backslash of its own, so that none of it reads as a mark.
    static std::string literal(std::string_view text);
};

}  // namespace plovik

/*
 * Generates fake source code, command output, prose, identifiers and base64 image data as text
 * that is already escaped for a JSON string, and appends it to a JsonOut. Every choice comes from
 * the TextGen's own Rng, in a fixed order, so a given seed and call sequence always produce the
 * same bytes. Word and line-pattern tables feed expand, which replaces $-codes with random words,
 * numbers and paths. The budgeted writers (prose, code, numberedCode, commandOutput, base64,
 * image) keep adding until a byte count is reached. The string-returning helpers build small
 * values through the same paths.
 */
#include "bench/corpus/TextGen.h"

#include <array>
#include <cstring>

namespace plovik::corpus {
namespace {

// General vocabulary for prose, comments and $c fillers. All entries are plain lowercase ASCII, so
// they can be written raw and capitalised by appendCapitalized.
constexpr std::string_view kWords[] = {
    "the",      "a",       "to",      "of",       "and",     "in",      "is",        "it",      "that",     "this",
    "for",      "on",      "with",    "as",       "we",      "be",      "not",       "now",     "then",     "so",
    "but",      "if",      "when",    "which",    "from",    "by",      "at",        "all",     "only",     "still",
    "also",     "each",    "one",     "two",      "few",     "more",    "less",      "first",   "last",     "next",
    "same",     "other",   "new",     "old",      "small",   "large",   "fast",      "slow",    "safe",     "broken",
    "missing",  "empty",   "stale",   "cached",   "shared",  "local",   "remote",    "main",    "test",     "tests",
    "build",    "file",    "files",   "function", "method",  "class",   "module",    "package", "import",   "export",
    "return",   "value",   "values",  "type",     "types",   "error",   "errors",    "warning", "path",     "folder",
    "config",   "setting", "option",  "flag",     "branch",  "commit",  "change",    "changes", "diff",     "patch",
    "line",     "lines",   "column",  "table",    "query",   "index",   "cache",     "request", "response", "handler",
    "route",    "server",  "client",  "session",  "token",   "tokens",  "user",      "users",   "account",  "order",
    "price",    "total",   "count",   "limit",    "budget",  "report",  "chart",     "view",    "panel",    "layout",
    "button",   "label",   "input",   "output",   "parser",  "reader",  "writer",    "buffer",  "stream",   "chunk",
    "batch",    "queue",   "worker",  "thread",   "lock",    "timeout", "retry",     "check",   "checks",   "case",
    "cases",    "edge",    "field",   "record",   "entry",   "schema",  "migration", "version", "release",  "step",
    "loop",     "call",    "calls",   "result",   "results", "fix",     "fixes",     "look",    "read",     "write",
    "run",      "runs",    "pass",    "fail",     "fails",   "keep",    "drop",      "add",     "remove",   "rename",
    "move",     "split",   "merge",   "sort",     "filter",  "group",   "parse",     "load",    "save",     "update",
    "handle",   "should",  "would",   "could",    "need",    "needs",   "want",      "seems",   "looks",    "because",
    "since",    "while",   "after",   "before",   "instead", "again",   "here",      "there",   "already",  "exactly",
    "probably", "likely",  "clearly", "simply",
};
// Non-ASCII words, written raw as UTF-8. JsonOut keeps UTF-8 as it is, and none of these contain
// an ASCII quote or backslash, so they need no escaping.
constexpr std::string_view kRare[] = {
    "café", "naïve", "Größe", "→", "—", "✓", "✗", "…", "“quoted”", "déjà", "Ωmega", "日本語", "🚀", "½", "±5%",
};
// Nouns and verbs for identifiers. Every entry starts with a lowercase ASCII letter, which
// appendCapitalized and identifier rely on to make an uppercase initial.
constexpr std::string_view kNouns[] = {
    "config", "parser", "token",  "cache",  "request", "handler", "session", "buffer", "index",  "store",
    "query",  "schema", "router", "client", "server",  "worker",  "queue",   "event",  "logger", "report",
    "budget", "price",  "chart",  "model",  "user",    "account", "invoice", "order",  "cart",   "payment",
    "folder", "path",   "scan",   "record", "line",    "entry",   "result",  "status", "option", "layout",
    "panel",  "widget", "table",  "column", "filter",  "range",   "window",  "frame",  "image",  "track",
    "note",   "task",   "job",    "plan",   "limit",   "metric",  "sample",  "batch",  "chunk",  "stream",
    "socket", "header", "field",  "value",  "node",    "graph",   "edge",    "ledger", "tenant", "quota",
    "shard",  "cursor", "digest", "bundle", "asset",   "theme",   "locale",  "timer",
};
constexpr std::string_view kVerbs[] = {
    "load",    "save",    "parse",    "read",  "write",  "build",     "render",   "update",   "fetch",
    "compute", "resolve", "validate", "merge", "split",  "format",    "encode",   "decode",   "apply",
    "reset",   "flush",   "open",     "close", "start",  "stop",      "find",     "match",    "scan",
    "sync",    "retry",   "cancel",   "emit",  "handle", "create",    "delete",   "insert",   "select",
    "collect", "group",   "rank",     "sum",   "trim",   "normalize", "register", "schedule",
};
// Targets of $T. Entries use only $N, so expanding a $T recurses at most one level.
constexpr std::string_view kTypes[] = {
    "string", "number", "boolean", "Record<string, number>", "Promise<void>", "Map<string, $N>", "$N[]", "$N",
};
constexpr std::string_view kDirs[] = {"src", "lib", "core",   "internal", "app",      "api",   "web",
                                      "cmd", "pkg", "server", "ui",       "services", "utils", "tests"};
constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Source line patterns, already escaped for a JSON string ("\t" is a tab, "\"" a quote), expanded by
// TextGen::expand.
constexpr std::string_view kTypeScript[] = {
    R"(const $i = await $v$N($i, { $n: $d });)",
    R"(export function $v$N($i: $T, $n?: $T): $T {)",
    R"(  if (!$i) return null;)",
    R"(  return $i.map(($n) => $v$N($n));)",
    R"(})",
    R"(import { $N, $v$N } from \"../$n/$n\";)",
    R"(// $c)",
    R"(  const { $n, $i } = $i;)",
    R"(  expect($v$N($d)).toEqual({ $n: $d, $i: \"$n\" });)",
    R"(export interface $N$N {)",
    R"(  $i: $T;)",
    R"(  for (const $n of $i) {)",
    R"(    $i.push({ id: $n.id, $n: $n.$i ?? $d });)",
    R"(  })",
    R"()",
    R"(  throw new Error(`$v $n failed: ${$i}`);)",
};
constexpr std::string_view kPython[] = {
    R"(def $v_$n(self, $n, $i=None):)",
    R"(    $n = self._$n.$v($i, timeout=$d))",
    R"(    return $n)",
    R"(class $N$N:)",
    R"(    # $c)",
    R"(from .$n import $N, $v_$n)",
    R"(    if not $n:)",
    R"(        raise ValueError(f\"$v $n: {$n!r}\"))",
    R"(    for $n in $i:)",
    R"(        $i[$n.id] = $n)",
    R"()",
    R"(    assert $v_$n($d) == {\"$n\": $d})",
    R"(    \"\"\"$c.\"\"\")",
    R"(    $n = [$n for $n in $i if $n.$n > $d])",
};
constexpr std::string_view kGo[] = {
    R"(func (s *$N) $V$N(ctx context.Context, $n string) ($N, error) {)",
    R"(\t$i, err := s.$n.$V(ctx, $n))",
    R"(\tif err != nil {)",
    R"(\t\treturn nil, fmt.Errorf(\"$v $n: %w\", err))",
    R"(\t})",
    R"(})",
    R"(// $V$N $c.)",
    R"(\tfor _, $n := range $i {)",
    R"(\t\t$i = append($i, $n.$N))",
    R"(type $N struct {)",
    R"(\t$N $N `json:\"$n\"`)",
    R"()",
    R"(\treturn $i, nil)",
    R"(\tdefer $n.Close())",
};
constexpr std::string_view kRust[] = {
    R"(pub fn $v_$n(&self, $n: &str) -> Result<$N> {)",
    R"(    let $n = self.$n.get($n).ok_or(Error::Missing$N)?;)",
    R"(    Ok($N { $n, $i: $d }))",
    R"(})",
    R"(// $c)",
    R"(use crate::$n::{$N, $N};)",
    R"(    for $n in &self.$n {)",
    R"(        $i.insert($n.id, $n.clone());)",
    R"(    })",
    R"(#[derive(Debug, Clone, PartialEq)])",
    R"(pub struct $N$N {)",
    R"(    pub $n: Vec<$N>,)",
    R"()",
    R"(    assert_eq!($v_$n($d), Some($d));)",
};
constexpr std::string_view kCpp[] = {
    R"(std::vector<$N> $N::$v$N(const std::string& $n) const {)",
    R"(    auto $i = m_$n.find($n);)",
    R"(    if ($i == m_$n.end()) return {};)",
    R"(    return $i->second;)",
    R"(})",
    R"(// $c)",
    R"(#include \"core/$n/$N.h\")",
    R"(    for (const auto& $n : $i) {)",
    R"(        $i.push_back($n.$i());)",
    R"(    })",
    R"(class $N$N {)",
    R"(public:)",
    R"()",
    R"(    EXPECT_EQ($v$N($d), $d);)",
};

// Fixed sample output, such as test-runner lines, build logs and git text, chosen by OutputKind.
// The patterns follow the same escaping rule as the source tables.
constexpr std::string_view kTests[] = {
    R"( ✓ $v$N returns the $n for $n ($d ms))",
    R"(PASS $p)",
    R"(ok  \tgithub.com/acme/$n/internal/$n\t0.$ds)",
    R"(test $n::tests::$v_$n ... ok)",
    R"(tests/test_$n.py::test_$v_$n PASSED                                   [ $d%])",
    R"( ✗ $v$N keeps the $n when $c ($d ms))",
    R"(    Expected: $d)",
    R"(    Received: $d)",
    R"(FAIL $p)",
    R"(=== RUN   Test$V$N)",
    R"(--- PASS: Test$V$N (0.0$ds))",
};
constexpr std::string_view kBuild[] = {
    R"([ $d%] Building CXX object core/CMakeFiles/plovik_core.dir/$n/$N.cpp.o)",
    R"(   Compiling $n v0.$d.$d)",
    R"($p($d,$d): error TS2345: Argument of type '$T' is not assignable to parameter of type '$T'.)",
    R"($p:$d:$d: warning: unused variable '$i' [-Wunused-variable])",
    R"(vite v5.$d.$d building for production...)",
    R"(✓ $D modules transformed.)",
    R"(dist/assets/$n-$h.js   $D.$d kB │ gzip: $d.$d kB)",
    R"(    Finished `release` profile [optimized] target(s) in $d.$ds)",
    R"(make[2]: Entering directory '/build/$n')",
};
constexpr std::string_view kGitStatus[] = {
    R"(On branch $n-$n)",
    R"(Changes not staged for commit:)",
    R"(  (use \"git add <file>...\" to update what will be committed))",
    R"(\tmodified:   $p)",
    R"(\tnew file:   $p)",
    R"( M $p)",
    R"(?? $p)",
    R"( $p | $d +++++++---)",
};
constexpr std::string_view kGitLog[] = {
    R"($h $V $n $n when $c)",
    R"(commit $h$h$h$h$h)",
    R"(Author: Dev Person <dev@example.org>)",
    R"(Date:   Tue Jul 14 1$d:2$d:0$d 2026 +0200)",
    R"()",
    R"(    $V the $n $n so that $c)",
};
constexpr std::string_view kDiff[] = {
    R"(diff --git a/$p b/$p)",
    R"(index $h..$h 100644)",
    R"(@@ -$d,$d +$d,$d @@ $c)",
    R"(-  const $i = $v$N($n);)",
    R"(+  const $i = await $v$N($n, { $n: $d });)",
    R"(   return $i;)",
    R"(+  // $c)",
    R"(-    $i.$v($d))",
};
constexpr std::string_view kGrep[] = {
    R"($p:$d:  const $i = $v$N($n);)",
    R"($p:$d:export function $v$N($n: $T) {)",
    R"($p:$d:    # $c)",
    R"($p)",
};
constexpr std::string_view kListing[] = {
    R"(-rw-r--r--  1 dev dev   $D Jul 1$d 10:4$d $n.ts)",
    R"(drwxr-xr-x  $d dev dev    4096 Jul 1$d 09:1$d $n)",
    R"(-rwxr-xr-x  1 dev dev    $D Jun 2$d 18:0$d $n.sh)",
    R"($p)",
};
constexpr std::string_view kJson[] = {
    R"({)",
    R"(  \"$n\": \"$n-$h\",)",
    R"(  \"$n\": $D,)",
    R"(  \"$i\": [\"$n\", \"$n\"],)",
    R"(  \"$n\": { \"$n\": $d, \"$n\": null },)",
    R"(  \"$i\": \"$c\",)",
    R"(},)",
};
constexpr std::string_view kPlain[] = {
    R"($V $n $n: $d of $d done)",
    R"(info: $c)",
    R"(  - $n: $D)",
    R"(WARN $c)",
    R"(npm warn deprecated $n@$d.$d.$d: $c)",
};

// Turns a fixed-size table into a span, so Rng::pick can take it and linesFor can return it with
// its length.
template <size_t N>
constexpr std::span<const std::string_view> all(const std::string_view (&items)[N]) {
    return {items, N};
}

// The return after the switch covers enum values outside the listed cases, which fall back to
// TypeScript.
std::span<const std::string_view> linesFor(Lang lang) {
    switch (lang) {
        case Lang::typescript:
            return all(kTypeScript);
        case Lang::python:
            return all(kPython);
        case Lang::go:
            return all(kGo);
        case Lang::rust:
            return all(kRust);
        case Lang::cpp:
            return all(kCpp);
    }
    return all(kTypeScript);
}

std::span<const std::string_view> linesFor(OutputKind kind) {
    switch (kind) {
        case OutputKind::tests:
            return all(kTests);
        case OutputKind::build:
            return all(kBuild);
        case OutputKind::gitStatus:
            return all(kGitStatus);
        case OutputKind::gitLog:
            return all(kGitLog);
        case OutputKind::diff:
            return all(kDiff);
        case OutputKind::grep:
            return all(kGrep);
        case OutputKind::listing:
            return all(kListing);
        case OutputKind::json:
            return all(kJson);
        case OutputKind::plain:
            return all(kPlain);
    }
    return all(kPlain);
}

// The standard base64 alphabet, indexed by a 6-bit value.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Assumes word[0] is a lowercase ASCII letter; 'a' maps to 'A' by the fixed offset. An empty word
// would read out of range, and every table entry passed here is non-empty.
void appendCapitalized(JsonOut& out, std::string_view word) {
    out.ch(static_cast<char>(word[0] - 'a' + 'A')).raw(word.substr(1));
}

// The reflected CRC-32 with polynomial 0xEDB88320 that PNG chunks carry. Each byte is shifted in
// bit by bit, without a lookup table.
uint32_t crc32(const uint8_t* data, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in only for odd values, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Writes the low `bytes` bytes of value big-endian, most significant first. For example, putBE(p,
// 300, 2) writes 0x01 0x2C.
void putBE(uint8_t* at, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

}  // namespace

// File extension used in $p paths and $e. An unlisted Lang gives ".txt".
std::string_view extension(Lang lang) {
    switch (lang) {
        case Lang::typescript:
            return ".ts";
        case Lang::python:
            return ".py";
        case Lang::go:
            return ".go";
        case Lang::rust:
            return ".rs";
        case Lang::cpp:
            return ".cpp";
    }
    return ".txt";
}

// About one word in 180 is drawn from the non-ASCII set, giving the text occasional multi-byte
// UTF-8.
void TextGen::word(JsonOut& out) {
    if (m_rng.below(180) == 0) {
        out.raw(m_rng.pick(all(kRare)));
        return;
    }
    out.raw(m_rng.pick(all(kWords)));
}

// Writes sentences until at least `bytes` bytes have been added. The check runs only between
// sentences, so the output usually overshoots by part of one sentence.
void TextGen::prose(JsonOut& out, size_t bytes) {
    const size_t end = out.size() + bytes;
    bool paragraphStart = true;
    while (out.size() < end) {
        // Only at the start of the text or after a line break, 15% of sentences get a heading or
        // bullet prefix, split evenly.
        if (paragraphStart && m_rng.chance(0.15)) out.raw(m_rng.chance(0.5) ? "## " : "- ");
        // Each sentence has 5 to 18 words. The first is always a capitalised common word, never a
        // rare one.
        const int count = static_cast<int>(m_rng.range(5, 18));
        for (int i = 0; i < count; ++i) {
            if (i == 0) {
                const std::string_view w = m_rng.pick(all(kWords));
                appendCapitalized(out, w);
            } else if (m_rng.below(14) == 0) {
                out.ch('`');
                out.raw(m_rng.pick(all(kVerbs)));
                appendCapitalized(out, m_rng.pick(all(kNouns)));
                out.raw("()`");
            } else if (m_rng.below(40) == 0) {
                out.raw("\\\"").raw(m_rng.pick(all(kNouns))).raw("\\\"");
            } else {
                word(out);
            }
            // Commas appear between words about once in nine gaps, and never after the last word.
            if (i + 1 < count) out.raw(m_rng.below(9) == 0 ? ", " : " ");
        }
        out.ch('.');
        // Out of ten draws, 0 ends the paragraph with an escaped blank line, 1 breaks the line,
        // and 2 to 9 join sentences with a space. A new paragraph start is allowed only in the
        // first two cases.
        const uint64_t r = m_rng.below(10);
        paragraphStart = r < 2;
        out.raw(r == 0 ? "\\n\\n" : r == 1 ? "\\n" : " ");
    }
}

// Copies the pattern, replacing each two-character code. $i is a verb plus a capitalised noun,
// $n/$N a noun, $v/$V a verb, $d is 0 to 99, $D is 100 to 99999, $h is 7 hex digits, $T a type, $c
// 3 to 9 words, $p a dir/noun/noun path with the language extension, and $$ a dollar sign. For
// example, "$v$N" can give "loadParser".
void TextGen::expand(JsonOut& out, std::string_view pattern, Lang lang) {
    size_t plain = 0;
    // The loop stops one short of the end, so a '$' in the last position is never read as a code
    // and is copied with the trailing plain text.
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '$') continue;
        out.raw(pattern.substr(plain, i - plain));
        // The code character is consumed here, so plain resumes right after it.
        const char code = pattern[++i];
        plain = i + 1;
        switch (code) {
            case 'i':
                out.raw(m_rng.pick(all(kVerbs)));
                appendCapitalized(out, m_rng.pick(all(kNouns)));
                break;
            case 'n':
                out.raw(m_rng.pick(all(kNouns)));
                break;
            case 'N':
                appendCapitalized(out, m_rng.pick(all(kNouns)));
                break;
            case 'v':
                out.raw(m_rng.pick(all(kVerbs)));
                break;
            case 'V':
                appendCapitalized(out, m_rng.pick(all(kVerbs)));
                break;
            case 'd':
                out.integer(m_rng.range(0, 99));
                break;
            case 'D':
                out.integer(m_rng.range(100, 99999));
                break;
            case 'h':
                out.raw(hex(7));
                break;
            case 'T':
                // Recursive expansion, so type patterns such as "Map<string, $N>" get their own
                // noun.
                expand(out, m_rng.pick(all(kTypes)), lang);
                break;
            case 'c': {
                const int count = static_cast<int>(m_rng.range(3, 9));
                for (int k = 0; k < count; ++k) {
                    if (k > 0) out.ch(' ');
                    out.raw(m_rng.pick(all(kWords)));
                }
                break;
            }
            case 'p':
                out.raw(m_rng.pick(all(kDirs))).ch('/').raw(m_rng.pick(all(kNouns))).ch('/');
                out.raw(m_rng.pick(all(kNouns))).raw(extension(lang));
                break;
            case 'e':
                out.raw(extension(lang));
                break;
            case '$':
                out.ch('$');
                break;
            // Unknown codes are kept literally as '$' plus the character.
            default:
                out.ch('$').ch(code);
        }
    }
    // Flushes the plain text after the last code, or the whole pattern when it has none.
    out.raw(pattern.substr(plain));
}

// Appends random lines of the language, each ending in an escaped newline, until the budget is
// met. The final line may run past it.
void TextGen::code(JsonOut& out, size_t bytes, Lang lang) {
    const size_t end = out.size() + bytes;
    const auto lines = linesFor(lang);
    while (out.size() < end) {
        expand(out, m_rng.pick(lines), lang);
        out.raw("\\n");
    }
}

// Same as code, but each line starts with its number and an escaped tab, counting up from
// firstLine.
void TextGen::numberedCode(JsonOut& out, size_t bytes, Lang lang, int64_t firstLine) {
    const size_t end = out.size() + bytes;
    const auto lines = linesFor(lang);
    for (int64_t n = firstLine; out.size() < end; ++n) {
        out.integer(n).raw("\\t");
        expand(out, m_rng.pick(lines), lang);
        out.raw("\\n");
    }
}

void TextGen::outputLine(JsonOut& out, OutputKind kind, Lang lang) {
    expand(out, m_rng.pick(linesFor(kind)), lang);
    out.raw("\\n");
}

// Fills the budget with lines for the given kind. The lang argument only affects $p paths and, for
// diffs, the embedded source lines.
void TextGen::commandOutput(JsonOut& out, size_t bytes, OutputKind kind, Lang lang) {
    const size_t end = out.size() + bytes;
    while (out.size() < end) {
        // In diff output, a quarter of the lines are source lines of the language, prefixed with
        // '+' or ' ', mixed in with the fixed diff patterns.
        if (kind == OutputKind::diff && m_rng.below(4) == 0) {
            out.ch(m_rng.chance(0.5) ? '+' : ' ');
            expand(out, m_rng.pick(linesFor(lang)), lang);
            out.raw("\\n");
        } else {
            outputLine(out, kind, lang);
        }
    }
}

// Writes random base64 characters directly into the buffer, after resizing it once.
void TextGen::base64(JsonOut& out, size_t chars) {
    // The count is rounded down to a multiple of four, so 23 becomes 20.
    chars -= chars % 4;
    std::string& buf = out.data();
    const size_t start = buf.size();
    buf.resize(start + chars);
    char* p = buf.data() + start;
    size_t i = 0;
    // Each 64-bit draw supplies ten 6-bit characters, using 60 bits. For 20 characters, that is
    // two full draws.
    while (i + 10 <= chars) {
        uint64_t r = m_rng.next();
        for (int k = 0; k < 10; ++k, r >>= 6) p[i++] = kBase64[r & 63];
    }
    // The tail takes at most nine characters from one more draw. This draw happens even when
    // nothing is left to write, which keeps the number of draws tied only to the character count.
    for (uint64_t r = m_rng.next(); i < chars; r >>= 6) p[i++] = kBase64[r & 63];
}

// Writes about `chars` base64 characters whose decoded bytes start with a PNG or JPEG-style header
// carrying width and height, followed by random filler. If chars is smaller than the header, the
// full header is still written.
void TextGen::image(JsonOut& out, size_t chars, ImageFormat format, int64_t width, int64_t height) {
    uint8_t head[120] = {};
    size_t n = 0;
    if (format == ImageFormat::png) {
        const uint8_t signature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
        std::memcpy(head, signature, sizeof signature);
        putBE(head + 16, static_cast<uint64_t>(width), 4);
        putBE(head + 20, static_cast<uint64_t>(height), 4);
        head[24] = 8;  // bit depth
        head[25] = 6;  // RGBA
        // The CRC covers the 17 bytes from offset 12 to 28, meaning the chunk tag and its 13 data
        // bytes. It is stored right after them at offset 29.
        putBE(head + 29, crc32(head + 12, 17), 4);
        putBE(head + 33, 65536, 4);  // IDAT length
        std::memcpy(head + 37, "IDAT", 4);
        head[41] = 0x78;
        head[42] = 0x9C;
        // Two fixed bytes after the IDAT tag, then two random bytes, bring the header to 45 bytes.
        // That is a multiple of 3, so it encodes to exactly 60 base64 characters.
        n = 45;
        for (size_t i = 43; i < n; ++i) head[i] = static_cast<uint8_t>(m_rng.next());
    } else {
        const uint8_t app0[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 72, 0, 72, 0, 0};
        std::memcpy(head, app0, sizeof app0);
        n = sizeof app0;
        const uint8_t dqt[] = {0xFF, 0xDB, 0, 67, 0};
        std::memcpy(head + n, dqt, sizeof dqt);
        n += sizeof dqt;
        // Sixty-four random table bytes in the range 1 to 60. The JPEG header comes to 108 bytes,
        // or 144 base64 characters.
        for (int i = 0; i < 64; ++i) head[n++] = static_cast<uint8_t>(1 + m_rng.below(60));
        const uint8_t sof[] = {0xFF, 0xC0, 0, 17, 8};
        std::memcpy(head + n, sof, sizeof sof);
        n += sizeof sof;
        putBE(head + n, static_cast<uint64_t>(height), 2);
        putBE(head + n + 2, static_cast<uint64_t>(width), 2);
        n += 4;
        const uint8_t components[] = {3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
        std::memcpy(head + n, components, sizeof components);
        n += sizeof components;
        while (n % 3 != 0) head[n++] = 0xFF;
    }
    // Each 3 header bytes become 4 characters. The header length is made a multiple of 3 first, so
    // no base64 padding is needed.
    std::string& buf = out.data();
    for (size_t i = 0; i < n; i += 3) {
        const uint32_t v = (uint32_t{head[i]} << 16) | (uint32_t{head[i + 1]} << 8) | head[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) buf.push_back(kBase64[(v >> shift) & 63]);
    }
    // The random tail gets whatever budget remains after the header. For example, a PNG with chars
    // 1000 gets 940 more characters.
    const size_t headChars = n / 3 * 4;
    base64(out, chars > headChars ? chars - headChars : 0);
}

// Builds a sentence of minWords to maxWords common words, with the first one capitalised. There is
// no final period, and a count of zero gives an empty string.
std::string TextGen::sentence(int minWords, int maxWords) {
    JsonOut out;
    const int count = static_cast<int>(m_rng.range(minWords, maxWords));
    for (int i = 0; i < count; ++i) {
        if (i == 0) {
            appendCapitalized(out, m_rng.pick(all(kWords)));
        } else {
            out.ch(' ');
            out.raw(m_rng.pick(all(kWords)));
        }
    }
    return std::move(out.data());
}

std::string TextGen::words(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        if (i > 0) s.push_back(' ');
        s.append(m_rng.pick(all(kWords)));
    }
    return s;
}

std::string TextGen::noun() {
    return std::string(m_rng.pick(all(kNouns)));
}
std::string TextGen::verb() {
    return std::string(m_rng.pick(all(kVerbs)));
}

// A camelCase name, verb plus capitalised noun, such as "parseToken". It matches what $i produces
// in patterns.
std::string TextGen::identifier() {
    std::string s(m_rng.pick(all(kVerbs)));
    const std::string_view n = m_rng.pick(all(kNouns));
    s.push_back(static_cast<char>(n[0] - 'a' + 'A'));
    s.append(n.substr(1));
    return s;
}

// The first draw supplies digits 0 to 14, then a new draw is taken at every index i with i % 16 ==
// 15. So hex(7) uses one draw and hex(32) uses three.
std::string TextGen::hex(int digits) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s(static_cast<size_t>(digits), '0');
    uint64_t r = m_rng.next();
    for (int i = 0; i < digits; ++i, r >>= 4) {
        if (i % 16 == 15) r = m_rng.next();
        s[static_cast<size_t>(i)] = kHex[r & 15];
    }
    return s;
}

// Lays 32 random hex digits out in the 8-4-4-4-12 form, with the version digit set to 4 and the
// variant digit set to one of 8, 9, a or b.
std::string TextGen::uuid() {
    std::string h = hex(32);
    h[12] = '4';
    h[16] = "89ab"[m_rng.below(4)];
    return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

std::string TextGen::apiId(std::string_view prefix) {
    static constexpr char kAlphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    std::string s(prefix);
    s.append("01");
    for (int i = 0; i < 22; ++i) s.push_back(kAlphabet[m_rng.below(sizeof kAlphabet - 1)]);
    return s;
}

// Returns expand's escaped text as a standalone string by moving the JsonOut buffer out.
std::string TextGen::expanded(std::string_view pattern, Lang lang) {
    JsonOut out;
    expand(out, pattern, lang);
    return std::move(out.data());
}

std::string TextGen::codeLine(Lang lang) {
    JsonOut out;
    expand(out, m_rng.pick(linesFor(lang)), lang);
    return std::move(out.data());
}

}  // namespace plovik::corpus

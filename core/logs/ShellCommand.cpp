/*
 * Names the command worth naming in a shell command line and suggests a quieter way to run it.
 * Text is first split into grapheme clusters: a fast path for ASCII, otherwise ICU's break
 * iterator, and a per-scalar split when ICU cannot be used. The Tokenizer walks those clusters
 * once, tracking quote state, and groups words into stages and stages into commands; heredoc
 * bodies are skipped after the line feed that follows their start. commandName tokenizes the line
 * and strips wrappers, assignments and options from each command's first stage through
 * commandWords. It keeps the commands whose first word passes programName, picks one by
 * preference, then asks isTrimmed and subcommand about it.
 */
#include "core/logs/ShellCommand.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace plovik {

namespace {

// A command line is read as the user sees it: one "character" is one extended grapheme cluster, so a
// quote followed by a combining mark is no quote, and CR LF is one character that is no line feed.
using Clusters = std::vector<std::string_view>;

// True for empty text too, so an empty line takes the ASCII path in splitClusters and yields no
// clusters.
bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One root-locale character break iterator per thread, built on first use. It is nullptr when ICU
// fails to create it, and callers then fall back to splitScalars. Being thread_local, concurrent
// setText calls never share an iterator.
icu::BreakIterator* clusterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    return iterator.get();
}

// Splits by Unicode scalars (bad bytes one by one): the fallback when ICU has no break rules.
void splitScalars(std::string_view text, Clusters& out) {
    // U8_NEXT moves i forward by at least one byte, for a good scalar or a bad sequence alike, so
    // every piece is non-empty and the loop ends.
    int64_t i = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int64_t>(text.size());
    while (i < length) {
        const int64_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        (void)c;
        out.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
}

Clusters splitClusters(std::string_view text) {
    Clusters out;
    // There is at most one cluster per byte, so this reservation is never exceeded.
    out.reserve(text.size());
    if (isAscii(text)) {
        // Among ASCII characters only CR LF joins into one cluster.
        for (size_t i = 0; i < text.size();) {
            // Example: "a\r\nb" gives "a", "\r\n", "b".
            const size_t length = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            out.push_back(text.substr(i, length));
            i += length;
        }
        return out;
    }
    icu::BreakIterator* iterator = clusterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    // Break offsets are int32_t, so a text longer than INT32_MAX bytes is split by scalars, as it
    // is when there is no iterator or the UText cannot be opened.
    if (iterator == nullptr || U_FAILURE(status) || text.size() > INT32_MAX) {
        utext_close(ut);
        splitScalars(text, out);
        return out;
    }
    iterator->setText(ut, status);
    if (U_FAILURE(status)) {
        utext_close(ut);
        splitScalars(text, out);
        return out;
    }
    size_t start = 0;
    // Each boundary is a byte offset. Clamping it to [0, size] and skipping boundaries that do not
    // advance keeps every piece non-empty and in text order; any tail after the last boundary is
    // added below.
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        const auto stop = std::min(static_cast<size_t>(std::max(end, 0)), text.size());
        if (stop > start) out.push_back(text.substr(start, stop - start));
        start = std::max(start, stop);
    }
    if (start < text.size()) out.push_back(text.substr(start));
    utext_close(ut);  // the iterator works on its own shallow clone, never read again before the next setText
    return out;
}

// Returns -1 for an empty cluster and a negative value for an ill-formed lead sequence, so the
// callers' c >= 0 tests reject bad bytes.
UChar32 firstScalar(std::string_view cluster) {
    if (cluster.empty()) return -1;
    int32_t i = 0;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(cluster.data()), i, static_cast<int32_t>(cluster.size()), c);
    return c;
}

// Only the first scalar is tested, so e followed by a combining accent counts as a letter.
bool isLetterOrDigit(std::string_view cluster) {
    const UChar32 c = firstScalar(cluster);
    return c >= 0 && (u_isalpha(c) || u_isdigit(c));
}

// A cluster that is one horizontal white space character: a tab or a space separator.
bool isHorizontalSpace(std::string_view cluster) {
    // The U8_LENGTH test requires the cluster to be exactly one scalar, so a space carrying a
    // combining mark is not horizontal space.
    const UChar32 c = firstScalar(cluster);
    return c >= 0 && static_cast<size_t>(U8_LENGTH(c)) == cluster.size() &&
           (c == '\t' || u_charType(c) == U_SPACE_SEPARATOR);
}

// The word begins with these whole characters (the prefix's last character is not joined to the next).
bool startsWith(std::string_view word, std::string_view prefix) {
    // When the prefix and the byte after it are ASCII, the match is accepted at once. Otherwise
    // cluster lengths are summed until they reach the prefix length, and the match holds only if a
    // boundary falls exactly there. Example: "-" followed by U+0301 is one 3-byte cluster, so its
    // sum is 3, not 1, and the result is false.
    if (!word.starts_with(prefix)) return false;
    if (isAscii(word.substr(0, std::min(word.size(), prefix.size() + 1)))) return true;
    size_t length = 0;
    for (std::string_view c : splitClusters(word)) {
        if (length >= prefix.size()) break;
        length += c.size();
    }
    return length == prefix.size();
}

// A linear search with exact byte comparison; no case folding.
template <size_t N>
bool isIn(const std::array<std::string_view, N>& set, std::string_view word) {
    return std::find(set.begin(), set.end(), word) != set.end();
}

// An array given fewer texts than its size would hold empty words that match the empty word "".
template <size_t N>
constexpr bool allFilled(const std::array<std::string_view, N>& set) {
    return std::none_of(set.begin(), set.end(), [](std::string_view word) { return word.empty(); });
}
static_assert(allFilled(ShellCommand::skippedWords) && allFilled(ShellCommand::silentCommands) &&
              allFilled(ShellCommand::wrappers) && allFilled(ShellCommand::toolsWithSubcommands) &&
              allFilled(ShellCommand::outputFilters) && allFilled(ShellCommand::quietFlags) &&
              allFilled(ShellCommand::scriptRunners));

// Delimiter with quotes and backslashes removed. strip comes from "<<-" and lets the closing line
// carry leading and trailing tabs and spaces.
struct Heredoc {
    std::string delimiter;
    bool strip = false;
};

class Tokenizer {
public:
    // Every position m_i counts clusters, not bytes.
    explicit Tokenizer(std::string_view line) : m_chars(splitClusters(line)) {}

    ShellCommand::Commands run();

private:
    // m_endsWithRedirect remembers whether the last appended text was ">" or "&>", so a following
    // "&" joins the word as in 2>&1 instead of backgrounding the command.
    void append(std::string_view text) {
        m_word += text;
        m_started = true;
        m_endsWithRedirect = text == ">" || text == "&>";
    }
    // m_started keeps empty quoted words: '' sets m_started without appending anything, so an
    // empty word is still pushed.
    void endWord() {
        if (m_started) m_stage.push_back(std::move(m_word));
        m_word.clear();
        m_started = false;
        m_endsWithRedirect = false;
    }
    // Empty stages and commands are dropped, so input like ";;" or a leading "|" leaves no empty
    // entries.
    void endStage() {
        endWord();
        if (!m_stage.empty()) m_command.push_back(std::move(m_stage));
        m_stage.clear();
    }
    void endCommand() {
        endStage();
        if (!m_command.empty()) m_commands.push_back(std::move(m_command));
        m_command.clear();
    }
    // Out of range gives an empty view, which equals none of the one-character texts compared
    // against it.
    std::string_view at(size_t i) const { return i < m_chars.size() ? m_chars[i] : std::string_view{}; }
    void readHeredocStart();
    void skipHeredocBodies();
    bool lineCloses(size_t begin, size_t end, const Heredoc& heredoc) const;

    Clusters m_chars;
    size_t m_i = 0;
    std::string m_word;
    bool m_started = false;
    bool m_endsWithRedirect = false;  // the word's last character is ">"
    ShellCommand::Stage m_stage;
    ShellCommand::Command m_command;
    ShellCommand::Commands m_commands;
    std::vector<Heredoc> m_heredocs;
};

// Inside single quotes every cluster is literal up to the next '. Inside double quotes a backslash
// takes the next cluster literally. Example: echo "a b" | grep x && ls gives [[["echo","a
// b"],["grep","x"]],[["ls"]]].
ShellCommand::Commands Tokenizer::run() {
    enum class Quote { none, single, dbl } quote = Quote::none;
    const size_t n = m_chars.size();
    while (m_i < n) {
        const std::string_view c = m_chars[m_i];
        const std::string_view next = at(m_i + 1);
        const bool hasNext = m_i + 1 < n;
        if (quote != Quote::none) {
            if ((quote == Quote::single && c == "'") || (quote == Quote::dbl && c == "\"")) {
                quote = Quote::none;
                ++m_i;
            } else if (quote == Quote::dbl && c == "\\" && hasNext) {
                append(next);
                m_i += 2;
            } else {
                append(c);
                ++m_i;
            }
            continue;
        }
        if (c == "'" || c == "\"") {
            quote = c == "'" ? Quote::single : Quote::dbl;
            m_started = true;
            ++m_i;
        } else if (c == "\\") {
            if (hasNext && next != "\n") append(next);
            m_i += hasNext ? 2 : 1;  // a line continuation and a trailing backslash are dropped
        } else if (c == " " || c == "\t") {
            endWord();
            ++m_i;
        } else if (c == "#" && !m_started) {
            while (m_i < n && m_chars[m_i] != "\n") ++m_i;  // the line feed ends the command next round
        } else if (c == "\n") {
            endCommand();
            ++m_i;
            if (!m_heredocs.empty()) skipHeredocBodies();
        } else if (c == ";") {
            endCommand();
            ++m_i;
        } else if (c == "&") {
            if (next == "&") {
                endCommand();
                m_i += 2;
            } else if (next == ">") {
                endWord();
                append("&>");
                m_i += 2;
            } else if (m_started && m_endsWithRedirect) {
                append("&");  // 2>&1, >&2
                ++m_i;
            } else {
                endCommand();  // sent to the background
                ++m_i;
            }
        } else if (c == "|") {
            if (next == "|") {
                endCommand();
                m_i += 2;
            } else {
                endStage();
                ++m_i;
            }
        } else if (c == "<" && next == "<") {
            if (at(m_i + 2) == "<") {
                append("<<<");  // a here-string opens no body
                m_i += 3;
            } else {
                readHeredocStart();
            }
        } else {
            append(c);
            ++m_i;
        }
    }
    endCommand();
    return std::move(m_commands);
}

// The current word is ended first and the delimiter is never pushed as a word, so cat <<'EOF'
// leaves ["cat"] with delimiter EOF. The loop stops before the terminating cluster, so run still
// handles it; a line feed there then triggers skipHeredocBodies. With no delimiter nothing is
// registered.
void Tokenizer::readHeredocStart() {
    endWord();
    m_i += 2;
    Heredoc heredoc;
    if (at(m_i) == "-") {
        heredoc.strip = true;
        ++m_i;
    }
    while (m_i < m_chars.size() && m_chars[m_i] == " ") ++m_i;
    for (; m_i < m_chars.size(); ++m_i) {
        const std::string_view c = m_chars[m_i];
        if (c == " " || c == "\t" || c == "\n" || c == ";" || c == "|" || c == "&" || c == ")") break;
        if (c != "'" && c != "\"" && c != "\\") heredoc.delimiter += c;
    }
    if (!heredoc.delimiter.empty()) m_heredocs.push_back(std::move(heredoc));
}

// Compares the raw bytes of the line with the delimiter, after trimming horizontal space from both
// ends when strip is set. Only non-empty delimiters are stored, so an empty line never closes a
// heredoc.
bool Tokenizer::lineCloses(size_t begin, size_t end, const Heredoc& heredoc) const {
    if (heredoc.strip) {
        while (begin < end && isHorizontalSpace(m_chars[begin])) ++begin;
        while (end > begin && isHorizontalSpace(m_chars[end - 1])) --end;
    }
    if (begin == end) return heredoc.delimiter.empty();
    // The clusters of a line are contiguous in the text.
    const char* first = m_chars[begin].data();
    const char* last = m_chars[end - 1].data() + m_chars[end - 1].size();
    return std::string_view(first, static_cast<size_t>(last - first)) == heredoc.delimiter;
}

// Skips the bodies of the pending heredocs, which start on the line after the current one.
void Tokenizer::skipHeredocBodies() {
    // Heredocs close in the order they were opened, each consuming lines up to its closing line.
    // If the text ends first, m_i reaches n and any remaining heredocs consume nothing. Afterwards
    // m_i points at the line after the last closing line.
    const size_t n = m_chars.size();
    for (const Heredoc& heredoc : m_heredocs) {
        while (m_i < n) {
            size_t end = m_i;
            while (end < n && m_chars[end] != "\n") ++end;
            const bool closes = lineCloses(m_i, end, heredoc);
            m_i = end < n ? end + 1 : n;
            if (closes) break;
        }
    }
    m_heredocs.clear();
}

// The name before the first '=' must be non-empty and made only of letters, digits and '_'; a
// leading digit is accepted. Examples: "A_1=x" yes, "=x" no, "a-b=c" no. Non-ASCII names are
// checked per cluster with ICU classes.
bool isAssignment(std::string_view word) {
    const size_t eq = word.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    if (isAscii(word)) {
        return std::all_of(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(eq), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
    }
    const Clusters clusters = splitClusters(word);
    size_t k = 0;
    for (; k < clusters.size() && clusters[k] != "="; ++k) {
        if (clusters[k] != "_" && !isLetterOrDigit(clusters[k])) return false;
    }
    return k > 0 && k < clusters.size();
}

// The words of the first command inside an assignment's command substitution (x=$(cmd args) or x=`cmd args`),
// with the substitution's closing character dropped; empty when the value is no substitution.
std::vector<std::string> substitutedWords(std::string_view assignment) {
    // Example: d=$(go list ./...) gives value "go list ./...", tokenized by a fresh Tokenizer into
    // ["go","list","./..."]. The closing character is removed only when it ends the value.
    std::string_view value = assignment.substr(assignment.find('=') + 1);
    std::string_view close;
    if (value.starts_with("$(")) {
        value.remove_prefix(2);
        close = ")";
    } else if (value.starts_with("`")) {
        value.remove_prefix(1);
        close = "`";
    } else {
        return {};
    }
    if (value.ends_with(close)) value.remove_suffix(close.size());
    ShellCommand::Commands inner = ShellCommand::tokenize(value);
    if (inner.empty()) return {};
    return std::move(inner.front().front());
}

// command points into the Commands owned by commandName and is valid only while that vector lives.
struct Candidate {
    std::string program;
    const ShellCommand::Command* command = nullptr;
    std::vector<std::string> words;
};

// Trimmed if any later stage's program is an output filter, or if the first stage has a quiet flag
// or a stdout redirect. Example: ">out.txt" counts, but "2>&1" does not, since it starts with "2";
// ">&2" is excluded explicitly.
bool isTrimmed(const Candidate& chosen) {
    const ShellCommand::Command& stages = *chosen.command;
    for (size_t s = 1; s < stages.size(); ++s) {
        const std::vector<std::string> words = ShellCommand::commandWords(stages[s]);
        if (words.empty()) continue;
        if (auto program = ShellCommand::programName(words.front());
            program && isIn(ShellCommand::outputFilters, *program))
            return true;
    }
    for (const std::string& word : chosen.words) {
        if (isIn(ShellCommand::quietFlags, word)) return true;
        if (word == ">" || word == ">>" || word == "&>" || word == "1>") return true;
        if ((startsWith(word, ">") || startsWith(word, "&>")) && word != ">&2") return true;
    }
    return false;
}

}  // namespace

namespace ShellCommand {

Commands tokenize(std::string_view commandLine) {
    return Tokenizer(commandLine).run();
}

// Example: sudo -E env FOO=1 npm test. sudo is a wrapper, -E is an option after the first word,
// env is a wrapper, FOO=1 is an assignment, so ["npm","test"] remains. An option in the first
// position is not skipped. With a substitution, the inner words plus the rest of the stage are run
// through again.
std::vector<std::string> commandWords(const std::vector<std::string>& words) {
    size_t k = 0;
    for (; k < words.size(); ++k) {
        const std::string& word = words[k];
        if (isAssignment(word)) {
            // d=$(go list ./...) runs the command inside the substitution: its words are the ones to name.
            if (auto inner = substitutedWords(word); !inner.empty()) {
                inner.insert(inner.end(), words.begin() + static_cast<std::ptrdiff_t>(k) + 1, words.end());
                return commandWords(inner);
            }
            continue;
        }
        if (isIn(ShellCommand::wrappers, word) || (k > 0 && startsWith(word, "-"))) continue;
        break;
    }
    return {words.begin() + static_cast<std::ptrdiff_t>(k), words.end()};
}

// Trailing slashes are dropped and the last piece is kept. It is rejected if it is empty, longer
// than 40 clusters, starts with "$", or holds characters other than letters, digits, ".", "_",
// "+", "-" and "[". Examples: "/usr/bin/python3" gives "python3", "$CMD" gives nothing.
std::optional<std::string> programName(std::string_view word) {
    const Clusters clusters = splitClusters(word);
    // The last piece between slashes.
    size_t end = clusters.size();
    while (end > 0 && clusters[end - 1] == "/") --end;
    size_t begin = end;
    while (begin > 0 && clusters[begin - 1] != "/") --begin;
    if (begin == end || end - begin > 40 || clusters[begin] == "$") return std::nullopt;
    for (size_t k = begin; k < end; ++k) {
        const std::string_view c = clusters[k];
        if (c != "." && c != "_" && c != "+" && c != "-" && c != "[" && !isLetterOrDigit(c)) return std::nullopt;
    }
    const char* first = clusters[begin].data();
    const char* last = clusters[end - 1].data() + clusters[end - 1].size();
    return std::string(first, static_cast<size_t>(last - first));
}

// One to 30 clusters, with an alphabetic first scalar. Example: "build:prod" passes, "--foo" does
// not.
bool isSubcommandWord(std::string_view word) {
    const Clusters clusters = splitClusters(word);
    if (clusters.empty() || clusters.size() > 30) return false;
    const UChar32 first = firstScalar(clusters.front());
    if (first < 0 || !u_isalpha(first)) return false;
    return std::all_of(clusters.begin(), clusters.end(), [](std::string_view c) {
        return c == ":" || c == "." || c == "_" || c == "-" || isLetterOrDigit(c);
    });
}

// Leading options are skipped, including the value after git -C, git -c and swift --package-path.
// Example: git -C repo status gives "status". If a value-taking option is last, k passes the end
// and nothing is returned. For script runners, run build gives "run build".
std::optional<std::string> subcommand(const std::vector<std::string>& words, std::string_view tool) {
    size_t k = 0;
    while (k < words.size() && startsWith(words[k], "-")) {
        const std::string& option = words[k];
        const bool takesValue =
            (tool == "git" && (option == "-C" || option == "-c")) || (tool == "swift" && option == "--package-path");
        k += takesValue ? 2 : 1;
    }
    if (k >= words.size() || !isSubcommandWord(words[k])) return std::nullopt;
    const std::string& candidate = words[k];
    if (isIn(ShellCommand::scriptRunners, tool) && candidate == "run" && k + 1 < words.size() &&
        isSubcommandWord(words[k + 1]))
        return "run " + words[k + 1];
    return candidate;
}

}  // namespace ShellCommand

// Candidates come only from each command's first stage. Preference: the first that is neither
// skipped nor silent, then the first not skipped, then the first. Example: cd app && npm run build
// | tail -5 gives {"npm run build", true}, trimmed because tail is the second stage's program.
std::optional<CommandName> commandName(std::string_view commandLine) {
    const ShellCommand::Commands commands = ShellCommand::tokenize(commandLine);
    std::vector<Candidate> candidates;
    for (const ShellCommand::Command& command : commands) {
        std::vector<std::string> words = ShellCommand::commandWords(command.front());
        if (words.empty()) continue;
        if (auto program = ShellCommand::programName(words.front()))
            candidates.push_back({std::move(*program), &command, std::move(words)});
    }
    if (candidates.empty()) return std::nullopt;

    auto chosen = std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) {
        return !isIn(ShellCommand::skippedWords, c.program) && !isIn(ShellCommand::silentCommands, c.program);
    });
    if (chosen == candidates.end())
        chosen = std::find_if(candidates.begin(), candidates.end(),
                              [](const Candidate& c) { return !isIn(ShellCommand::skippedWords, c.program); });
    if (chosen == candidates.end()) chosen = candidates.begin();

    CommandName result{chosen->program, isTrimmed(*chosen)};
    if (isIn(ShellCommand::toolsWithSubcommands, chosen->program)) {
        const std::vector<std::string> rest(chosen->words.begin() + 1, chosen->words.end());
        if (auto sub = ShellCommand::subcommand(rest, chosen->program)) result.name += " " + *sub;
    }
    return result;
}

// Only the first two space-separated pieces are compared, runs of spaces being skipped. The chain
// tests specific pairs before a tool's catch-all, so "git log" must stay above the plain "git"
// line. Any other name gets the final default.
std::string quietHint(std::string_view name) {
    std::string_view first;
    std::string_view second;
    int piece = 0;
    for (size_t i = 0; i < name.size() && piece < 2;) {
        const size_t space = std::min(name.find(' ', i), name.size());
        // piece++ == 0 fills first, then second. space may be name.size(), after which i passes
        // the end and the loop stops.
        if (space > i) (piece++ == 0 ? first : second) = name.substr(i, space - i);
        i = space + 1;
    }
    auto secondIs = [&](std::initializer_list<std::string_view> words) {
        return std::find(words.begin(), words.end(), second) != words.end();
    };
    auto firstIs = [&](std::initializer_list<std::string_view> words) {
        return std::find(words.begin(), words.end(), first) != words.end();
    };

    if (first == "xcodebuild") return "add `-quiet` and pipe through `| grep -E 'error|warning'`";
    if (first == "swift" && second == "test") return "pipe through `2>&1 | grep -E 'error|failed' | tail -30`";
    if (first == "swift") return "pipe through `2>&1 | grep -E 'error|warning'`";
    if (first == "git" && second == "log") return "use `git log --oneline -20`";
    if (first == "git" && secondIs({"diff", "show"})) return "start with `--stat`, then look at one file";
    if (first == "git" && second == "status") return "use `git status --short`";
    if (first == "git") return "use the short forms (`--oneline`, `--short`, `--stat`)";
    if (firstIs({"npm", "yarn", "pnpm", "bun"})) return "add `--silent`, or pipe through `2>&1 | tail -30`";
    if (first == "npx" && second == "tsc") return "pipe through `| head -30` (the first errors are enough)";
    if (first == "npx" && second == "eslint") return "add `--quiet` (errors only)";
    if (first == "npx" && secondIs({"tsx", "ts-node", "node"}))
        return "print only the result the script is for, not every step";
    if (first == "npx") return "pipe through `2>&1 | tail -30`";
    if (first == "tsc") return "pipe through `| head -30` (the first errors are enough)";
    if (first == "eslint") return "add `--quiet` (errors only)";
    if (first == "cargo") return "add `-q`, or pipe through `2>&1 | grep -E 'error|warning'`";
    if (first == "pytest") return "add `-q`, and `--tb=short` for failures";
    if (first == "make") return "add `-s`, or pipe through `2>&1 | tail -30`";
    if (firstIs({"sed", "awk"})) return "print a narrow line range (`sed -n '120,160p'`), not whole sections";
    if (firstIs({"head", "tail"})) return "ask for fewer lines";
    if (first == "jq") return "select only the fields needed";
    if (first == "cat") return "read only the lines needed (Read with a range, `sed -n`, `head`)";
    if (firstIs({"find", "ls", "tree"})) return "pipe through `| head -50`";
    if (firstIs({"grep", "rg"})) return "use `-l` (file names only) or `| head -50`";
    if (first == "curl") return "add `-s` and pipe through `| head -50`";
    if (first == "docker") return "add `--quiet`, or pipe through `| tail -30`";
    if (firstIs({"python", "python3", "node", "tsx", "ruby"}))
        return "print only the result the script is for, not every step";
    return "pipe through `2>&1 | tail -30` or `| grep error`";
}

}  // namespace plovik

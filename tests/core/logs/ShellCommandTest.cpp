/*
 * Checks the shell-line helpers from the outside in: tokenize splits a line into commands,
 * pipeline stages and words; commandWords strips wrappers, options and assignments; programName
 * and subcommand turn words into a name; commandName gives one name for a whole line plus a flag;
 * quietHint maps a name to advice. Each case table streams the input on failure so the broken case
 * is named.
 */
#include "core/logs/ShellCommand.h"

#include <gtest/gtest.h>

using namespace plovik;
using ShellCommand::Commands;

// Some commands, as with cd, echo, sleep and true, give way to a later one but are named when
// nothing else follows. Command substitutions and subshells are searched too, quotes and line
// continuations are removed, and a name longer than 40 characters gives none. Wrapper options are
// dropped without their arguments, so sudo -u root make names root.
TEST(ShellCommand, NamesCommandLines) {
    struct Case {
        const char* line;
        // The flag is expected true where the line narrows its output: a pipe into a filter such
        // as tail or grep, stdout sent to a file, or an option like --short, -q, --silent or -l;
        // tee, 2>/dev/null and >&2 leave it false.
        std::optional<CommandName> expected;
    };
    // A heredoc body runs up to the line equal to its delimiter, with <<- also allowing leading
    // tabs; a body never closed takes the rest of the line, and two heredocs on one line are read
    // in turn. A here-string has no body. A quote carrying a combining accent is a single grapheme
    // that opens no quote, so the pipe after it still counts.
    const Case cases[] = {
        // The first command worth naming, with the subcommand of tools that have them.
        {"cd app && npm run build 2>&1 | tail -20", CommandName{"npm run build", true}},
        {"git -C repo status --short", CommandName{"git status", true}},
        {"git -c core.pager=cat log -5", CommandName{"git log", false}},
        {"swift --package-path pkg build", CommandName{"swift build", false}},
        {"FOO=1 sudo -E python3 x.py > out.log", CommandName{"python3", true}},
        {"python3 x.py 2>/dev/null", CommandName{"python3", false}},
        {"make 2>&1 | tee build.log", CommandName{"make", false}},
        {"make >&2", CommandName{"make", false}},
        {"make >>build.log", CommandName{"make", true}},
        {"make &>build.log", CommandName{"make", true}},
        {"make &> build.log", CommandName{"make", true}},
        {"ls \"a b\" | /usr/bin/grep -v x", CommandName{"ls", true}},
        {"echo \"a | b\"", CommandName{"echo", false}},
        {"mkdir out && cp a b", CommandName{"mkdir", false}},
        {"echo hi; git status", CommandName{"git status", false}},
        {"sleep 5 & tail -f app.log", CommandName{"tail", false}},
        {"cd /tmp", CommandName{"cd", false}},
        {"export A=1; cd x || true", CommandName{"export", false}},
        {"sudo -u root make", CommandName{"root", false}},
        {"if true; then pytest -q; fi", CommandName{"pytest", true}},
        {"( cd sub && make )", CommandName{"make", false}},
        {"npm run build", CommandName{"npm run build", false}},
        {"npm run --silent", CommandName{"npm run", true}},
        {"npm test", CommandName{"npm test", false}},
        {"npm --prefix app test", CommandName{"npm app", false}},
        {"cargo run --release", CommandName{"cargo run", false}},
        {"npx tsc --noEmit", CommandName{"npx tsc", false}},
        {"go test ./...", CommandName{"go test", false}},
        {"d=$(go list ./...)", CommandName{"go list", false}},
        {"out=\"$(git status --short)\"; echo \"$out\"", CommandName{"git status", true}},
        {"v=`node --version`", CommandName{"node", false}},
        {"here=$(pwd)", CommandName{"pwd", false}},
        {"n=$(sudo make -s)", CommandName{"make", false}},
        {"x=$y make", CommandName{"make", false}},
        {"docker compose up -d", CommandName{"docker compose", false}},
        {"git ./x", CommandName{"git", false}},
        {"/usr/local/bin/rg -l TODO", CommandName{"rg", true}},
        {"./build.sh", CommandName{"build.sh", false}},
        {"\"git\" st'atus'", CommandName{"git status", false}},
        {"git \\\n  status", CommandName{"git status", false}},
        // Comments, heredoc bodies and here-strings.
        {"ls -la # list > everything", CommandName{"ls", false}},
        {"cat <<EOF\nnpm test\nEOF\nnpm test", CommandName{"cat", false}},
        {"cd x <<EOF\ngit push\nEOF\nnpm test", CommandName{"npm test", false}},
        {"cd x <<'END' >f\ngit push\nEND\nnpm test", CommandName{"npm test", false}},
        {"cd x <<-END\n\tgit push\n\tEND \ngit diff", CommandName{"git diff", false}},
        {"cd x <<END\ngit push\n  END\ngit diff", CommandName{"cd", false}},  // never closed: the rest is body
        {"cd a <<A <<B\ngit push\nA\ngit pull\nB\nnpm test", CommandName{"npm test", false}},
        {"cd a <<< \"$x\"\nls", CommandName{"ls", false}},
        // A character is a grapheme cluster: a quote carrying a combining accent opens no quote.
        {"echo '\xCC\x81 | grep x", CommandName{"echo", true}},
        {"echo '\xC3\xA9 | grep x", CommandName{"echo", false}},
        // No name.
        {"$EDITOR notes.txt", std::nullopt},
        {"", std::nullopt},
        {"  # only a comment", std::nullopt},
        {"FOO=bar", std::nullopt},
        {"time", std::nullopt},
        {"a234567890123456789012345678901234567890x", std::nullopt},
        {"a234567890123456789012345678901234567890", CommandName{"a234567890123456789012345678901234567890", false}},
    };
    for (const Case& c : cases) EXPECT_EQ(commandName(c.line), c.expected) << c.line;
}

TEST(ShellCommand, TokenizesQuotesOperatorsAndRedirects) {
    // Single quotes keep backslashes, double quotes unescape \", adjacent quoted pieces join into
    // one word, and an empty pair still makes an empty word.
    EXPECT_EQ(ShellCommand::tokenize("echo \"a | b\" 'c\\d' \"e\\\"f\" x\"\"y \"\""),
              (Commands{{{"echo", "a | b", "c\\d", "e\"f", "xy", ""}}}));
    // # starts a comment only at the start of a word.
    EXPECT_EQ(ShellCommand::tokenize("a#b c # d; e"), (Commands{{{"a#b", "c"}}}));
    // Redirect operators stay inside words; &> followed by a space stands alone and its target is
    // the next word.
    EXPECT_EQ(ShellCommand::tokenize("a 2>&1 >&2 &>f &> g <in 1>o"),
              (Commands{{{"a", "2>&1", ">&2", "&>f", "&>", "g", "<in", "1>o"}}}));
    // The outer list splits on ||, &&, &, ; and newline, the inner one on |; an escaped space
    // keeps g h one word, and the empty stages after the trailing pipes are dropped.
    EXPECT_EQ(ShellCommand::tokenize("a | b || c && d & e; f\ng\\ h | |"),
              (Commands{{{"a"}, {"b"}}, {{"c"}}, {{"d"}}, {{"e"}}, {{"f"}}, {{"g h"}}}));
    // Quote characters are removed from the heredoc delimiter, so the body ends at the EOF line;
    // the pipe before the newline still applies, and an unclosed quote runs to the end, newline
    // included.
    EXPECT_EQ(ShellCommand::tokenize("cat <<'E\"O'F | wc\nbody; x\nEOF\nls 'open\nquote"),
              (Commands{{{"cat"}, {"wc"}}, {{"ls", "open\nquote"}}}));
    // A here-string opens no body, so ls on the next line is still parsed.
    EXPECT_EQ(ShellCommand::tokenize("cat <<<x\nls"), (Commands{{{"cat", "<<<x"}}, {{"ls"}}}));
    // A trailing backslash with nothing after it is dropped.
    EXPECT_EQ(ShellCommand::tokenize("a\\"), (Commands{{{"a"}}}));
    EXPECT_EQ(ShellCommand::tokenize("a\r\nb"), (Commands{{{"a\r\nb"}}}));  // CR LF is one character, no line feed
}

TEST(ShellCommand, FindsTheRealCommandAndItsParts) {
    using Words = std::vector<std::string>;
    // sudo, nice, their dash options and the assignment are dropped up to the first word that is
    // none of these; nice's -n goes but its argument 5 stays, so 5 leads the result.
    EXPECT_EQ(ShellCommand::commandWords({"sudo", "-E", "A_1=x", "nice", "-n", "5", "-q"}), (Words{"5", "-q"}));
    // Without a wrapper in front, a leading option is kept.
    EXPECT_EQ(ShellCommand::commandWords({"-x", "y"}), (Words{"-x", "y"}));
    EXPECT_EQ(ShellCommand::commandWords({"=x", "a-b=1"}), (Words{"=x", "a-b=1"}));  // no assignments
    // A name with non-ASCII characters still counts as an assignment.
    EXPECT_EQ(ShellCommand::commandWords({"\xC3\xA9t\xC3\xA9=1", "ls"}), (Words{"ls"}));
    // With nothing after the wrapper and assignments, the result is empty.
    EXPECT_EQ(ShellCommand::commandWords({"env", "X=1"}), Words{});

    // The last non-empty path segment is the name.
    EXPECT_EQ(ShellCommand::programName("/usr/bin//rg/"), "rg");
    EXPECT_EQ(ShellCommand::programName("g++"), "g++");
    EXPECT_EQ(ShellCommand::programName("[["), "[[");
    EXPECT_EQ(ShellCommand::programName("caf\xC3\xA9"), "caf\xC3\xA9");
    // Empty words, bare slashes and words holding $, = or : give no name.
    for (const char* word : {"/", "", "$HOME", "/x/$y", "a$b", "x=1", "a:b",
                             "e\xCC\x81\xCC\x81"
                             "\xE2\x82\xAC"})
        EXPECT_EQ(ShellCommand::programName(word), std::nullopt) << word;

    // A subcommand word may hold letters, digits, :, ., _ and -, must not start with a digit or
    // hold a slash, and has at most 30 characters.
    EXPECT_TRUE(ShellCommand::isSubcommandWord("run:dev.x_y-z9"));
    EXPECT_FALSE(ShellCommand::isSubcommandWord("9lives"));
    EXPECT_FALSE(ShellCommand::isSubcommandWord("a/b"));
    EXPECT_FALSE(ShellCommand::isSubcommandWord(std::string(31, 'a')));
    EXPECT_TRUE(ShellCommand::isSubcommandWord(std::string(30, 'a')));

    // For git, -C and its argument are skipped, while cargo takes repo as the subcommand; pnpm run
    // pulls in the script name, and a lone option or ./x gives none.
    EXPECT_EQ(ShellCommand::subcommand({"-C", "repo", "status"}, "git"), "status");
    EXPECT_EQ(ShellCommand::subcommand({"-C", "repo", "status"}, "cargo"), "repo");
    EXPECT_EQ(ShellCommand::subcommand({"run", "build"}, "pnpm"), "run build");
    EXPECT_EQ(ShellCommand::subcommand({"run", "build"}, "cargo"), "run");
    EXPECT_EQ(ShellCommand::subcommand({"-v"}, "git"), std::nullopt);
    EXPECT_EQ(ShellCommand::subcommand({"./x"}, "go"), std::nullopt);
}

TEST(ShellCommand, GivesQuietHintsByName) {
    // Surrounding and repeated spaces are squeezed before matching, but case is kept, so Git
    // status and the empty name get the same hint as rsync. npx forms share the hint of the tool
    // they run, except npx prisma, which gets a tail hint of its own.
    const std::pair<const char*, const char*> cases[] = {
        {"xcodebuild", "add `-quiet` and pipe through `| grep -E 'error|warning'`"},
        {"swift test", "pipe through `2>&1 | grep -E 'error|failed' | tail -30`"},
        {"swift build", "pipe through `2>&1 | grep -E 'error|warning'`"},
        {"git log", "use `git log --oneline -20`"},
        {"  git   log ", "use `git log --oneline -20`"},
        {"git diff", "start with `--stat`, then look at one file"},
        {"git show", "start with `--stat`, then look at one file"},
        {"git status", "use `git status --short`"},
        {"git", "use the short forms (`--oneline`, `--short`, `--stat`)"},
        {"git push", "use the short forms (`--oneline`, `--short`, `--stat`)"},
        {"npm run build", "add `--silent`, or pipe through `2>&1 | tail -30`"},
        {"bun", "add `--silent`, or pipe through `2>&1 | tail -30`"},
        {"yarn test", "add `--silent`, or pipe through `2>&1 | tail -30`"},
        {"pnpm run build", "add `--silent`, or pipe through `2>&1 | tail -30`"},
        {"npx tsc", "pipe through `| head -30` (the first errors are enough)"},
        {"npx eslint", "add `--quiet` (errors only)"},
        {"npx ts-node", "print only the result the script is for, not every step"},
        {"npx tsx", "print only the result the script is for, not every step"},
        {"npx node", "print only the result the script is for, not every step"},
        {"npx prisma", "pipe through `2>&1 | tail -30`"},
        {"tsc", "pipe through `| head -30` (the first errors are enough)"},
        {"eslint", "add `--quiet` (errors only)"},
        {"cargo test", "add `-q`, or pipe through `2>&1 | grep -E 'error|warning'`"},
        {"pytest", "add `-q`, and `--tb=short` for failures"},
        {"make", "add `-s`, or pipe through `2>&1 | tail -30`"},
        {"awk", "print a narrow line range (`sed -n '120,160p'`), not whole sections"},
        {"sed", "print a narrow line range (`sed -n '120,160p'`), not whole sections"},
        {"tail", "ask for fewer lines"},
        {"head", "ask for fewer lines"},
        {"jq", "select only the fields needed"},
        {"cat", "read only the lines needed (Read with a range, `sed -n`, `head`)"},
        {"tree", "pipe through `| head -50`"},
        {"find", "pipe through `| head -50`"},
        {"ls", "pipe through `| head -50`"},
        {"rg", "use `-l` (file names only) or `| head -50`"},
        {"grep", "use `-l` (file names only) or `| head -50`"},
        {"curl", "add `-s` and pipe through `| head -50`"},
        {"docker compose", "add `--quiet`, or pipe through `| tail -30`"},
        {"python3", "print only the result the script is for, not every step"},
        {"python", "print only the result the script is for, not every step"},
        {"node", "print only the result the script is for, not every step"},
        {"tsx", "print only the result the script is for, not every step"},
        {"ruby", "print only the result the script is for, not every step"},
        {"rsync", "pipe through `2>&1 | tail -30` or `| grep error`"},
        {"Git status", "pipe through `2>&1 | tail -30` or `| grep error`"},
        {"", "pipe through `2>&1 | tail -30` or `| grep error`"},
    };
    for (const auto& [name, hint] : cases) EXPECT_EQ(quietHint(name), hint) << name;
}

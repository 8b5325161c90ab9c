#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovik {

// The short name of a shell command line (git status, npm run build, pytest) and whether the line
// already trims its own output (a pipe into a filter, a quiet flag or an output redirect).
struct CommandName {
    std::string name;
    bool trimmed = false;
    bool operator==(const CommandName&) const = default;
};

// The name of the command worth naming in a command line, or nothing when it names none.
std::optional<CommandName> commandName(std::string_view commandLine);
// A suggestion of a quieter way to run the command of that name; never empty.
std::string quietHint(std::string_view name);

namespace ShellCommand {

// The word sets, compared as exact texts.
// Shell words that are not the command worth naming.
inline constexpr std::array<std::string_view, 28> skippedWords = {
    "cd",  "export", "source", ".",    "[",    "[[",    "set",  "unset",   "pushd",  "popd",
    "nvm", "alias",  "local",  "trap", "true", "false", "test", "shopt",   "ulimit", "umask",
    "for", "fi",     "done",   "esac", "case", "}",     ")",    "function"};
// Commands with no useful output.
inline constexpr std::array<std::string_view, 16> silentCommands = {
    "sleep", "mkdir",  "rm",    "cp", "mv",   "touch", "echo",    "printf",
    "wait",  "disown", "chmod", "ln", "kill", "pkill", "killall", "open"};
// Words that run the real command after them.
inline constexpr std::array<std::string_view, 18> wrappers = {"sudo", "time",       "env", "command", "exec",  "nohup",
                                                              "nice", "caffeinate", "(",   "{",       "!",     "then",
                                                              "do",   "else",       "if",  "elif",    "while", "until"};
// Tools named together with their subcommand.
inline constexpr std::array<std::string_view, 20> toolsWithSubcommands = {
    "git", "swift", "npm",  "npx",     "yarn", "pnpm", "bun", "cargo",  "go",     "docker",
    "gh",  "xcrun", "brew", "kubectl", "pip",  "pip3", "uv",  "poetry", "dotnet", "flutter"};
// Programs that cut output down when piped into.
inline constexpr std::array<std::string_view, 18> outputFilters = {
    "tail", "head", "grep", "egrep",    "rg",         "wc",   "sed",  "awk", "cut",
    "sort", "uniq", "jq",   "xcpretty", "xcbeautify", "less", "more", "tr",  "column"};
// Flags that make a command print less.
// clang-format off
inline constexpr std::array<std::string_view, 12> quietFlags = {
    "-q", "--quiet", "-quiet", "--silent", "--oneline", "--short", "--stat", "--name-only", "--name-status", "-l",
    "--files-with-matches", "--count"};
// clang-format on
// Tools whose "run" takes a script name.
inline constexpr std::array<std::string_view, 4> scriptRunners = {"npm", "yarn", "pnpm", "bun"};

using Stage = std::vector<std::string>;  // the words of one pipeline stage
using Command = std::vector<Stage>;      // the stages of one command
using Commands = std::vector<Command>;   // the commands of one line

// Splits a command line into commands, pipeline stages and words, as a shell would roughly see them:
// quotes, escapes, comments and heredoc bodies are understood; expansions are not.
Commands tokenize(std::string_view commandLine);
// A stage's words from the real command on: wrappers (sudo, time, env, ...), assignments and the
// wrappers' options are dropped from the front.
std::vector<std::string> commandWords(const std::vector<std::string>& words);
// The program a word names (the last path piece), or nothing when it does not look like one.
std::optional<std::string> programName(std::string_view word);
// The subcommand of a tool, given the words after the tool's name.
std::optional<std::string> subcommand(const std::vector<std::string>& words, std::string_view tool);
bool isSubcommandWord(std::string_view word);

}  // namespace ShellCommand
}  // namespace plovik

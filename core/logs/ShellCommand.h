#pragma once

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

using Stage = std::vector<std::string>;   // the words of one pipeline stage
using Command = std::vector<Stage>;       // the stages of one command
using Commands = std::vector<Command>;    // the commands of one line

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

// plovik-audit: prints the reference report of a folder of Claude Code chat logs as indented JSON.
//
// Exit status: 0 with the document on standard output; 1 when a log file cannot be read (or the document
// cannot be written); 2 for a bad command line or argument. Failures print one line on standard error and
// no document.

#include "core/common/Errors.h"
#include "core/common/FileSizeSignal.h"
#include "core/reports/ReferenceReport.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxThreads = 256;

constexpr std::string_view kUsage =
    "Usage: plovik-audit FOLDER [--tz OFFSET] [--since ISO] [--until ISO] [--split ISO]\n"
    "                    [--include-synthetic] [--threads N]\n"
    "\n"
    "Prints the reference report of the Claude Code chat logs under FOLDER (subfolders included)\n"
    "as JSON on standard output.\n"
    "\n"
    "  --tz OFFSET          offset in which days are counted, such as +02:00 or -05:00 (default +02:00)\n"
    "  --since ISO          leave out replies and typed messages before this time\n"
    "  --until ISO          leave out replies and typed messages at or after this time\n"
    "  --split ISO          end the report with the totals before and after this time\n"
    "  --include-synthetic  keep replies whose model is <synthetic>\n"
    "  --threads N          files read at once, 1 to 256 (default: the number of cores)\n"
    "  --help               show this text\n"
    "\n"
    "Times are ISO-8601, such as 2025-03-01T12:00:00+02:00; without an offset they are UTC.\n";

enum class Outcome { run, help, usage };

struct CommandLine {
    std::optional<std::string> folder;
    std::optional<std::string> tz;
    std::optional<std::string> since;
    std::optional<std::string> until;
    std::optional<std::string> split;
    bool includeSynthetic = false;
    std::optional<std::string> threads;
};

Outcome parse(const std::vector<std::string_view>& args, CommandLine& line) {
    for (const std::string_view arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") return Outcome::help;
    }

    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.empty() || arg.front() != '-' || arg == "-") {
            if (line.folder) return Outcome::usage;
            line.folder = std::string(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--include-synthetic") {
            line.includeSynthetic = true;
            continue;
        }
        const std::pair<std::string_view, std::optional<std::string>*> valued[] = {
            {"--tz", &line.tz},       {"--since", &line.since},     {"--until", &line.until},
            {"--split", &line.split}, {"--threads", &line.threads},
        };
        const auto option =
            std::find_if(std::begin(valued), std::end(valued), [&](const auto& o) { return o.first == arg; });
        if (option == std::end(valued)) return Outcome::usage;
        // The value is the next argument whatever it looks like: "--tz -05:00" is an offset, not an option.
        if (i + 1 >= args.size()) return Outcome::usage;
        *option->second = std::string(args[++i]);
    }
    return line.folder ? Outcome::run : Outcome::usage;
}

std::optional<int> threadCount(const std::string& text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMaxThreads)
        return std::nullopt;
    return value;
}

void printLine(FILE* stream, const std::string& text) {
    const std::string line = text + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
}

// Writes the whole text; false when standard output did not take it (a closed pipe, a full disk).
bool writeOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
    return std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    plovik::ignoreFileSizeSignal();
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    CommandLine line;
    switch (parse(args, line)) {
        case Outcome::help:
            return writeOut(std::string(kUsage)) ? 0 : 1;
        case Outcome::usage:
            std::fwrite(kUsage.data(), 1, kUsage.size(), stderr);
            return 2;
        case Outcome::run:
            break;
    }

    int threads = 0;
    if (line.threads) {
        const auto count = threadCount(*line.threads);
        if (!count) {
            printLine(stderr, "--threads " + *line.threads);
            return 2;
        }
        threads = *count;
    }

    plovik::ReferenceReport::Arguments arguments(*line.folder);
    if (line.tz) arguments.tz = *line.tz;
    arguments.since = line.since;
    arguments.until = line.until;
    arguments.split = line.split;
    arguments.includeSynthetic = line.includeSynthetic;

    std::string text;
    try {
        text = plovik::ReferenceReport::run(arguments, threads).render(2);
    } catch (const plovik::ReferenceReport::ReportError& error) {
        printLine(stderr, error.text());
        return 2;
    } catch (const plovik::FileError& error) {
        printLine(stderr, error.path() + ": " + error.what());
        return 1;
    } catch (const std::exception& error) {
        printLine(stderr, error.what());
        return 1;
    }
    text += '\n';
    if (!writeOut(text)) {
        printLine(stderr, std::string("cannot write the report: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}

// make_corpus OUTDIR --mb N --files M [--seed S]
// Writes a generated folder of Claude Code chat logs for the benchmarks and prints what it wrote.

#include "bench/corpus/CorpusWriter.h"
#include "core/common/Errors.h"

#include <fmt/core.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

std::optional<int64_t> parseCount(std::string_view text) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

int usage() {
    fmt::print(stderr,
               "usage: make_corpus OUTDIR --mb N --files M [--seed S]\n"
               "  N: total size in MiB (1 MiB = 1,048,576 bytes); M: number of chat files\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    plovik::corpus::CorpusOptions options;
    bool haveDir = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--mb" || arg == "--files" || arg == "--seed") {
            if (i + 1 >= argc) return usage();
            const auto value = parseCount(argv[++i]);
            if (!value) return usage();
            if (arg == "--mb") options.totalBytes = *value * 1048576;
            if (arg == "--files") options.files = *value;
            if (arg == "--seed") options.seed = static_cast<uint64_t>(*value);
        } else if (!arg.empty() && arg[0] != '-' && !haveDir) {
            options.outDir = arg;
            haveDir = true;
        } else {
            return usage();
        }
    }
    if (!haveDir || options.files <= 0 || options.totalBytes <= 0) return usage();

    const auto started = std::chrono::steady_clock::now();
    plovik::corpus::CorpusSummary summary;
    try {
        summary = plovik::corpus::writeCorpus(options);
    } catch (const plovik::FileError& e) {
        fmt::print(stderr, "make_corpus: {}: {}\n", e.path(), e.systemMessage());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double mib = static_cast<double>(summary.bytes) / 1048576.0;
    fmt::print("files {} ({} main chats, {} helper chats) in {} projects\n", summary.files, summary.mainChats,
               summary.helperChats, summary.projects);
    fmt::print(
        "bytes {} ({:.1f} MiB), lines {}, largest file {} bytes, image data {:.1f}%\n", summary.bytes, mib,
        summary.lines, summary.largestFile,
        summary.bytes > 0 ? 100.0 * static_cast<double>(summary.imageBytes) / static_cast<double>(summary.bytes) : 0.0);
    fmt::print("written in {:.2f} s ({:.0f} MiB/s)\n", seconds, seconds > 0 ? mib / seconds : 0.0);
    return 0;
}

// Reading chat logs on one thread: whole files through ClaudeCodeReader::parseFile (accurate and
// reference mode), the line splitter and the decoder alone over the same files, and single typical lines
// through JsonDecoder::decodePadded.
//
// Corpus: the folder named by PLOVIK_CORPUS, else a ~64 MiB corpus generated once into a temporary
// folder (under PLOVIK_BENCH_DIR when set) and removed at exit.

#include "bench/corpus/CorpusWriter.h"
#include "core/common/Json.h"
#include "core/logs/ClaudeCodeReader.h"
#include "core/logs/LineReader.h"

#include <benchmark/benchmark.h>
#include <fmt/core.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using plovik::ClaudeCodeReader;
using plovik::JsonDecoder;
using plovik::ParseOptions;

struct Corpus {
    std::filesystem::path root;
    std::vector<std::string> files;  // relative paths
    int64_t bytes = 0;
    bool generated = false;

    Corpus() {
        if (const char* given = std::getenv("PLOVIK_CORPUS"); given && *given) {
            root = given;
        } else {
            const char* base = std::getenv("PLOVIK_BENCH_DIR");
            std::string pattern =
                ((base && *base) ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                "plovik-reader-bench-XXXXXX";
            if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
            root = pattern;
            generated = true;
            plovik::corpus::writeCorpus({root, int64_t{64} << 20, 128, 1});
        }
        files = ClaudeCodeReader::chatFiles(root);
        for (const std::string& file : files) bytes += static_cast<int64_t>(std::filesystem::file_size(root / file));
        if (files.empty()) throw std::runtime_error("no chat files under " + root.string());
    }
    ~Corpus() {
        std::error_code ignored;
        if (generated) std::filesystem::remove_all(root, ignored);
    }
};

const Corpus& corpus() {
    static const Corpus instance;
    return instance;
}

void report(benchmark::State& state, const Corpus& c) {
    state.SetBytesProcessed(state.iterations() * c.bytes);
    state.SetLabel(fmt::format("{} files, {:.1f} MiB", c.files.size(), static_cast<double>(c.bytes) / 1048576.0));
}

void readFiles(benchmark::State& state, ParseOptions::Mode mode) {
    const Corpus& c = corpus();
    const ClaudeCodeReader reader(ParseOptions{mode, false, true});
    // What was read, so a run shows at a glance that the corpus reads back cleanly (no bad lines).
    int64_t lines = 0, badLines = 0, replies = 0, typed = 0, images = 0;
    for (auto _ : state) {
        lines = badLines = replies = typed = images = 0;
        for (const std::string& file : c.files) {
            plovik::ChatLog log = reader.parseFile(c.root / file, file);
            lines += log.health["lines"];
            badLines += log.health["bad_lines"];
            replies += static_cast<int64_t>(log.replies.size());
            typed += static_cast<int64_t>(log.typed.size());
            images += static_cast<int64_t>(log.images.size());
            benchmark::DoNotOptimize(log);
        }
    }
    report(state, c);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["bad_lines"] = static_cast<double>(badLines);
    state.counters["replies"] = static_cast<double>(replies);
    state.counters["typed"] = static_cast<double>(typed);
    state.counters["images"] = static_cast<double>(images);
}
BENCHMARK_CAPTURE(readFiles, accurate, ParseOptions::Mode::accurate)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readFiles, reference, ParseOptions::Mode::reference)->Unit(benchmark::kMillisecond);

// The floor under parseFile: reading and splitting the same files, and decoding every line.
void splitLines(benchmark::State& state) {
    const Corpus& c = corpus();
    for (auto _ : state) {
        int64_t lines = 0;
        for (const std::string& file : c.files) {
            plovik::LineReader(c.root / file).forEachLine([&](std::string_view) { ++lines; });
        }
        benchmark::DoNotOptimize(lines);
    }
    report(state, c);
}
BENCHMARK(splitLines)->Unit(benchmark::kMillisecond);

void decodeLines(benchmark::State& state) {
    const Corpus& c = corpus();
    JsonDecoder decoder;
    for (auto _ : state) {
        int64_t objects = 0;
        for (const std::string& file : c.files) {
            plovik::LineReader(c.root / file).forEachLine([&](std::string_view line) {
                objects += decoder.decodePadded(line).isObject() ? 1 : 0;
            });
        }
        benchmark::DoNotOptimize(objects);
    }
    report(state, c);
}
BENCHMARK(decodeLines)->Unit(benchmark::kMillisecond);

// A typical line of a kind: the median-sized one among the sample chat's lines that contain `marker`
// (and no image data).
std::string typicalLine(std::string_view marker) {
    static const std::string chat = plovik::corpus::sampleChat(42, 2 << 20);
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < chat.size()) {
        size_t end = chat.find('\n', start);
        if (end == std::string::npos) end = chat.size();
        const std::string_view line(chat.data() + start, end - start);
        if (line.find(marker) != std::string_view::npos && line.find("\"base64\"") == std::string_view::npos) {
            lines.push_back(line);
        }
        start = end + 1;
    }
    if (lines.empty()) throw std::runtime_error("no sample line");
    std::sort(lines.begin(), lines.end(), [](std::string_view a, std::string_view b) { return a.size() < b.size(); });
    return std::string(lines[lines.size() / 2]);
}

void decodeLine(benchmark::State& state, std::string_view marker) {
    const std::string line = typicalLine(marker);
    const std::string padded = line + std::string(JsonDecoder::kPadding, ' ');
    const std::string_view text(padded.data(), line.size());
    JsonDecoder decoder;
    if (!decoder.decodePadded(text).isObject()) throw std::runtime_error("sample line does not decode");
    for (auto _ : state) {
        plovik::JsonRef root = decoder.decodePadded(text);
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(line.size()));
    state.SetLabel(fmt::format("{} bytes", line.size()));
}
BENCHMARK_CAPTURE(decodeLine, assistantToolUse, R"("type":"tool_use")");
BENCHMARK_CAPTURE(decodeLine, toolResult, R"("type":"tool_result")");

}  // namespace

BENCHMARK_MAIN();

// dense_line [--mb N] [--shape dense|object|list|plain] [--work DIR] [--keep]
// Writes one chat log holding a single line of about N MiB (default 50) into a temporary folder, reads it with
// ClaudeCodeReader::parseFile (the path of the scanner and plovik-audit) and prints the elapsed seconds, the peak
// resident memory, the peak minus the resident memory before reading, the memory still resident afterwards and
// the line's format-health counters.
//   dense:  {"type":"user","x":[0,0,0,...]}          as many values as a line can hold
//   object: {"type":"user","x":{"a":0,"b":0,...}}    dense members
//   list:   {"type":"user","x":["aaa...","aaa...",...]}  strings of 40 characters, as a long patch has
//   plain:  {"type":"user","x":"aaaa..."}            one long string, the cheapest shape to decode
// The file is written in small pieces, and the peak is reset before reading, so neither counts.

#include "core/common/Errors.h"
#include "core/logs/ClaudeCodeReader.h"

#include <fmt/core.h>

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

int usage() {
    fmt::print(stderr, "usage: dense_line [--mb N] [--shape dense|object|list|plain] [--work DIR] [--keep]\n");
    return 2;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"), or -1.
int64_t statusKiB(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':') {
            int64_t value = -1;
            const char* first = line.data() + field.size() + 1;
            while (*first == ' ' || *first == '\t') ++first;
            std::from_chars(first, line.data() + line.size(), value);
            return value;
        }
    }
    return -1;
}

// Starts a new peak: the kernel sets VmHWM back to the current resident size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void writeLine(const fs::path& file, int64_t bytes, std::string_view shape) {
    std::ofstream out(file, std::ios::binary);
    const std::string head = R"({"type":"user","x":)";
    out << head;
    std::string piece;
    int64_t written = static_cast<int64_t>(head.size());
    int64_t member = 0;
    const int64_t body = bytes - written - 3;
    if (shape == "plain") {
        out << '"';
        piece.assign(1 << 20, 'a');
        for (int64_t left = body; left > 0; left -= static_cast<int64_t>(piece.size()))
            out.write(piece.data(), static_cast<std::streamsize>(std::min<int64_t>(left, piece.size())));
        out << "\"}\n";
        return;
    }
    const bool object = shape == "object";
    out << (object ? '{' : '[');
    int64_t left = body;
    bool first = true;
    while (left > 0) {
        piece.clear();
        while (piece.size() < (1 << 20) && static_cast<int64_t>(piece.size()) < left) {
            if (!first) piece += ',';
            first = false;
            if (object) {
                // Short distinct keys: a, b, ..., z, ba, bb, ...
                std::string key;
                for (int64_t n = member++; ; n /= 26) {
                    key.insert(key.begin(), static_cast<char>('a' + n % 26));
                    if (n < 26) break;
                }
                piece += '"' + key + "\":0";
            } else if (shape == "list") {
                piece += '"' + std::string(40, 'a') + '"';
            } else {
                piece += '0';
            }
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        left -= static_cast<int64_t>(piece.size());
    }
    out << (object ? '}' : ']') << "}\n";
}

}  // namespace

int main(int argc, char** argv) {
    using namespace plovik;
    int64_t mib = 50;
    std::string shape = "dense";
    fs::path parent = fs::temp_directory_path();
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--keep") {
            keep = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string_view value = argv[++i];
        if (arg == "--mb") {
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), mib);
            if (ec != std::errc() || end != value.data() + value.size() || mib < 1) return usage();
        } else if (arg == "--shape" && (value == "dense" || value == "object" || value == "list" || value == "plain")) {
            shape = value;
        } else if (arg == "--work") {
            parent = fs::path(value);
        } else {
            return usage();
        }
    }

    std::string pattern = (parent / "plovik-dense-line-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        fmt::print(stderr, "dense_line: cannot create a folder in {}\n", parent.string());
        return 1;
    }
    const fs::path folder = pattern;
    const fs::path file = folder / "dense.jsonl";
    try {
        writeLine(file, mib << 20, shape);
        const int64_t lineBytes = static_cast<int64_t>(fs::file_size(file));

        const ClaudeCodeReader reader(ParseOptions{ParseOptions::Mode::accurate, false, true});
        resetPeak();
        const int64_t before = statusKiB("VmRSS");
        const auto started = std::chrono::steady_clock::now();
        const ChatLog chat = reader.parseFile(file, "dense.jsonl");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const int64_t peak = statusKiB("VmHWM");
        const int64_t after = statusKiB("VmRSS");

        std::string health;
        for (const auto& [key, count] : chat.health) health += fmt::format("{}{}={}", health.empty() ? "" : " ", key, count);
        const double lineMiB = static_cast<double>(lineBytes) / (1 << 20);
        fmt::print("shape {}  line {:.1f} MiB  {:.3f} s  peak RSS {:.1f} MiB  peak - before {:.1f} MiB ({:.2f} x line)  "
                   "after {:.1f} MiB  health: {}\n",
                   shape, lineMiB, seconds, peak / 1024.0, (peak - before) / 1024.0,
                   (peak - before) / 1024.0 / lineMiB, after / 1024.0, health);
    } catch (const Error& e) {
        fmt::print(stderr, "dense_line: {}\n", e.what());
        if (!keep) fs::remove_all(folder);
        return 1;
    }
    if (!keep) fs::remove_all(folder);
    return 0;
}

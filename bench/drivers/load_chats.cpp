// load_chats DATABASE [--repeat N]
// Loads every chat of a database as the app does after a scan and prints the chats and replies, the CPU and
// elapsed milliseconds of each load, the memory the loaded chats hold (resident size after the load, result
// kept, minus before) against the peak resident size during the first load, and a digest of every loaded
// field: two builds that load the same store must print the same digest.

#include "core/common/Errors.h"
#include "core/store/Store.h"

#include <fmt/core.h>

#include <time.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace plovik;

int usage() {
    fmt::print(stderr, "usage: load_chats DATABASE [--repeat N]\n");
    return 2;
}

// A line "Name:   123 kB" of /proc/self/status, in MiB; 0 when missing.
double statusMiB(std::string_view name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
        const char* begin = line.c_str() + name.size() + 1;
        while (*begin == ' ' || *begin == '\t') ++begin;
        long long kb = 0;
        std::from_chars(begin, line.c_str() + line.size(), kb);
        return static_cast<double>(kb) / 1024.0;
    }
    return 0;
}

// Lowers the peak resident size (VmHWM) to the current one, so that the next peak is the load's own.
bool resetPeak() {
    std::FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file == nullptr) return false;
    const bool written = std::fputs("5", file) >= 0;
    return std::fclose(file) == 0 && written;
}

double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// FNV-1a over every field of every chat, in order, with the lengths of texts and lists so that a value cannot
// move from one field into the next unnoticed.
class Digest {
public:
    void add(const void* data, size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) m_hash = (m_hash ^ bytes[i]) * 1099511628211ULL;
    }
    void add(int64_t value) { add(&value, sizeof value); }
    void add(double value) { add(&value, sizeof value); }
    void add(bool value) { add(int64_t{value ? 1 : 0}); }
    void add(Instant value) { add(value.micros); }
    void add(std::string_view text) {
        add(static_cast<int64_t>(text.size()));
        add(text.data(), text.size());
    }
    void add(const std::string& text) { add(std::string_view(text)); }
    template <class T>
    void add(const std::optional<T>& value) {
        add(value.has_value());
        if (value) add(*value);
    }

    void add(const ChatLog& chat) {
        add(chat.file);
        add(chat.id);
        add(chat.parent);
        add(chat.project);
        add(chat.isHelper);
        add(static_cast<int64_t>(chat.bytesRead));
        add(static_cast<int64_t>(chat.replies.size()));
        for (const Reply& r : chat.replies) {
            add(r.id);
            add(r.t);
            add(r.model);
            for (int64_t v : {r.input, r.cacheRead, r.cacheWrite, r.cacheWrite1h, r.output, r.outputLast, r.context,
                              r.webSearches}) {
                add(v);
            }
            add(r.gap);
            add(r.compaction);
            add(r.speed);
            add(r.geo);
            add(r.ttlMinutes);
            add(r.resave.has_value());
            if (r.resave) add(static_cast<int64_t>(*r.resave));
        }
        add(static_cast<int64_t>(chat.typed.size()));
        for (const TypedMessage& m : chat.typed) {
            add(m.t);
            add(m.chars);
        }
        add(static_cast<int64_t>(chat.images.size()));
        for (const ImageRef& image : chat.images) {
            add(image.t);
            add(static_cast<int64_t>(image.source));
            add(image.tokens);
        }
        for (const auto* map : {&chat.composition, &chat.health}) {
            add(static_cast<int64_t>(map->size()));
            for (const auto& [key, value] : *map) {
                add(key);
                add(value);
            }
        }
        add(static_cast<int64_t>(chat.compactMarkers.size()));
        for (Instant t : chat.compactMarkers) add(t);
        add(chat.firstPrompt);
        add(static_cast<int64_t>(chat.editedFiles.size()));
        for (const std::string& path : chat.editedFiles) add(path);
        add(static_cast<int64_t>(chat.startup.parts.size()));
        for (const StartupLoad::Part& part : chat.startup.parts) {
            add(static_cast<int64_t>(part.kind));
            add(part.name);
            add(part.chars);
        }
        add(static_cast<int64_t>(chat.costRecords.size()));
        for (const CostRecord& record : chat.costRecords) {
            add(record.run);
            add(record.at);
            add(static_cast<int64_t>(record.usd.size()));
            for (const auto& [model, usd] : record.usd) {
                add(model);
                add(usd);
            }
            add(static_cast<int64_t>(record.webSearches.size()));
            for (const auto& [model, count] : record.webSearches) {
                add(model);
                add(count);
            }
        }
        add(static_cast<int64_t>(chat.commands.size()));
        for (const auto& [name, stat] : chat.commands) {
            add(name);
            add(stat.chars);
            add(stat.runs);
            add(stat.trimmed);
        }
        add(static_cast<int64_t>(chat.limitHits.size()));
        for (const LimitHit& hit : chat.limitHits) {
            add(hit.t);
            add(static_cast<int64_t>(hit.kind));
            add(hit.resetsAt);
        }
    }

    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 14695981039346656037ULL;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> positional;
    int repeat = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat") {
            if (i + 1 >= argc) return usage();
            const std::string_view value = argv[++i];
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), repeat);
            if (ec != std::errc() || end != value.data() + value.size() || repeat < 1) return usage();
        } else if (!arg.starts_with("--")) {
            positional.push_back(arg);
        } else {
            return usage();
        }
    }
    if (positional.size() != 1) return usage();

    try {
        auto store = Store::init(std::filesystem::path(positional[0]));
        const double before = statusMiB("VmRSS");
        const bool peakReset = resetPeak();
        std::vector<double> cpu;
        std::vector<double> wall;
        const auto timed = [&] {
            const double cpuStart = processCpuMs();
            const auto wallStart = std::chrono::steady_clock::now();
            std::vector<ChatLog> chats = store->loadChats();
            cpu.push_back(processCpuMs() - cpuStart);
            wall.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count());
            return chats;
        };
        std::vector<ChatLog> chats = timed();
        const double peak = statusMiB("VmHWM");
        const double after = statusMiB("VmRSS");

        Digest digest;
        int64_t replies = 0;
        for (const ChatLog& chat : chats) {
            digest.add(chat);
            replies += static_cast<int64_t>(chat.replies.size());
        }
        fmt::print("chats            {}\n", chats.size());
        fmt::print("replies          {}\n", replies);
        fmt::print("digest           {:016x}\n", digest.value());
        fmt::print("rss before       {:.1f} MiB\n", before);
        fmt::print("rss after        {:.1f} MiB (the loaded chats: {:.1f} MiB)\n", after, after - before);
        if (peakReset) {
            fmt::print("peak during load {:.1f} MiB ({:.1f} MiB above before, {:.1f} MiB above the chats)\n", peak,
                       peak - before, peak - after);
        } else {
            fmt::print("peak during load unknown (cannot reset the peak through /proc/self/clear_refs)\n");
        }
        chats = {};
        for (int i = 1; i < repeat; ++i) timed();
        for (size_t i = 0; i < cpu.size(); ++i) {
            fmt::print("load {}           {:.1f} ms CPU (whole process), {:.1f} ms elapsed\n", i + 1, cpu[i], wall[i]);
        }
    } catch (const Error& e) {
        fmt::print(stderr, "load_chats: {}\n", e.what());
        return 1;
    }
    return 0;
}

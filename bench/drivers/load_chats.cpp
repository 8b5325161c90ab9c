// load_chats DATABASE [--repeat N] [--connections N]
// Loads every chat of a database as the app does after a scan and prints the chats and replies, the CPU and
// elapsed milliseconds of each load, the memory the loaded chats hold (resident size after the load, result
// kept, minus before) against the peak resident size during the first load, and a digest of every loaded
// field: two builds that load the same store must print the same digest. Without --connections it loads on
// one connection and on the app's number, in turns, so that both are timed on the same busy machine; the two
// must give the same digest.

#include "bench/drivers/ProcessMemory.h"
#include "core/common/Errors.h"
#include "core/common/FreedMemory.h"
#include "core/store/Store.h"

#include <fmt/core.h>

#include <malloc.h>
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
using plovik::bench::resetPeak;
using plovik::bench::statusMiB;

int usage() {
    fmt::print(stderr, "usage: load_chats DATABASE [--repeat N] [--connections N]\n");
    return 2;
}

double processCpuMs() {
    return bench::cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) * 1e3;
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

bool parsePositive(std::string_view text, int& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value >= 1;
}

// What one way of loading gave: its first load's memory and digest, and every load's times.
struct Mode {
    int connections = 1;
    double before = 0;
    double after = 0;
    double peak = 0;
    bool peakReset = false;
    uint64_t digest = 0;
    size_t chats = 0;
    int64_t replies = 0;
    std::vector<double> cpu;
    std::vector<double> wall;
};

std::vector<ChatLog> timedLoad(Store& store, Mode& mode) {
    const double cpuStart = processCpuMs();
    const auto wallStart = std::chrono::steady_clock::now();
    std::vector<ChatLog> chats = store.loadChats(mode.connections);
    mode.cpu.push_back(processCpuMs() - cpuStart);
    mode.wall.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count());
    return chats;
}

// The first load of a mode: its memory, against the resident size before it, and its digest. The chats are
// freed and the freed memory given back before the next mode starts.
void firstLoad(Store& store, Mode& mode) {
    mode.before = statusMiB("VmRSS");
    mode.peakReset = resetPeak();
    std::vector<ChatLog> chats = timedLoad(store, mode);
    mode.peak = statusMiB("VmHWM");
    mode.after = statusMiB("VmRSS");
    Digest digest;
    for (const ChatLog& chat : chats) {
        digest.add(chat);
        mode.replies += static_cast<int64_t>(chat.replies.size());
    }
    mode.digest = digest.value();
    mode.chats = chats.size();
    chats = {};
    malloc_trim(0);
}

void print(const Mode& mode) {
    fmt::print("connections      {}\n", mode.connections);
    fmt::print("chats            {}\n", mode.chats);
    fmt::print("replies          {}\n", mode.replies);
    fmt::print("digest           {:016x}\n", mode.digest);
    fmt::print("rss before       {:.1f} MiB\n", mode.before);
    fmt::print("rss after        {:.1f} MiB (the loaded chats: {:.1f} MiB)\n", mode.after, mode.after - mode.before);
    if (mode.peakReset) {
        fmt::print("peak during load {:.1f} MiB ({:.1f} MiB above before, {:.1f} MiB above the chats)\n", mode.peak,
                   mode.peak - mode.before, mode.peak - mode.after);
    } else {
        fmt::print("peak during load unknown (cannot reset the peak through /proc/self/clear_refs)\n");
    }
    for (size_t i = 0; i < mode.cpu.size(); ++i) {
        fmt::print("load {}           {:.1f} ms CPU (whole process), {:.1f} ms elapsed\n", i + 1, mode.cpu[i],
                   mode.wall[i]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    plovik::keepFreedMemory();  // as the app does
    std::vector<std::string_view> positional;
    int repeat = 3;
    int connections = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat" || arg == "--connections") {
            if (i + 1 >= argc || !parsePositive(argv[++i], arg == "--repeat" ? repeat : connections)) return usage();
        } else if (!arg.starts_with("--")) {
            positional.push_back(arg);
        } else {
            return usage();
        }
    }
    if (positional.size() != 1) return usage();

    try {
        auto store = Store::init(std::filesystem::path(positional[0]));
        std::vector<Mode> modes;
        for (const int n :
             connections > 0 ? std::vector<int>{connections} : std::vector<int>{1, Store::kLoadConnections}) {
            modes.emplace_back().connections = n;
        }
        for (Mode& mode : modes) firstLoad(*store, mode);
        for (int i = 1; i < repeat; ++i) {
            for (Mode& mode : modes) timedLoad(*store, mode);
        }
        for (const Mode& mode : modes) {
            print(mode);
            if (mode.digest != modes.front().digest) {
                fmt::print(stderr, "load_chats: the loads on {} and {} connections differ\n", modes.front().connections,
                           mode.connections);
                return 1;
            }
        }
    } catch (const Error& e) {
        fmt::print(stderr, "load_chats: {}\n", e.what());
        return 1;
    }
    return 0;
}

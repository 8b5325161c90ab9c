// check_store DATABASE [--repeat N]
// What the check of a whole store costs before its first write, against what the app reads at launch: each round
// opens the store anew (a store checks its file once), in turns, and times the opening (migrations probed), the
// check alone (Store::checkIntegrity, SQLite's quick check on a connection of its own), the load of every chat
// alone (Store::loadChats on the app's connections), and the load with the check running beside it on a thread of
// its own, as the app runs them after opening. Elapsed milliseconds; the first round reads a cold page cache only
// if the system's was dropped before. Nothing is written to the store.

#include "core/common/Errors.h"
#include "core/common/FreedMemory.h"
#include "core/store/Store.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace plovik;
using Clock = std::chrono::steady_clock;

int usage() {
    fmt::print(stderr, "usage: check_store DATABASE [--repeat N]\n");
    return 2;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    plovik::keepFreedMemory();  // as the app does
    std::vector<std::string_view> positional;
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--repeat") {
            if (i + 1 >= argc) return usage();
            const std::string_view text = argv[++i];
            const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), repeat);
            if (ec != std::errc() || end != text.data() + text.size() || repeat < 1) return usage();
        } else if (!arg.starts_with("--")) {
            positional.push_back(arg);
        } else {
            return usage();
        }
    }
    if (positional.size() != 1) return usage();
    const std::filesystem::path path(positional[0]);

    try {
        std::vector<double> open, check, load, loadBeside, checkBeside;
        size_t chats = 0;
        for (int round = 0; round < repeat; ++round) {
            auto start = Clock::now();
            std::shared_ptr<Store> store = Store::init(path);
            open.push_back(msSince(start));
            start = Clock::now();
            store->checkIntegrity();
            check.push_back(msSince(start));

            start = Clock::now();
            chats = store->loadChats().size();
            load.push_back(msSince(start));

            store = Store::init(path);
            start = Clock::now();
            double checked = 0;
            std::thread beside([&] {
                store->checkIntegrity();
                checked = msSince(start);
            });
            store->loadChats();
            loadBeside.push_back(msSince(start));
            beside.join();
            checkBeside.push_back(checked);
        }
        fmt::print("database         {} ({:.1f} MiB, {} chats)\n", path.string(),
                   static_cast<double>(std::filesystem::file_size(path)) / (1 << 20), chats);
        fmt::print("cores            {}\n", std::thread::hardware_concurrency());
        const auto row = [](const char* name, const std::vector<double>& values) {
            fmt::print("{:<16} median {:8.1f} ms, min {:8.1f}, max {:8.1f} ({} rounds)\n", name, median(values),
                       *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                       values.size());
        };
        row("open", open);
        row("check alone", check);
        row("load alone", load);
        row("load beside", loadBeside);
        row("check beside", checkBeside);
        fmt::print("load beside / alone {:.2f}, check alone / load alone {:.2f}\n", median(loadBeside) / median(load),
                   median(check) / median(load));
    } catch (const Error& e) {
        fmt::print(stderr, "check_store: {}\n", e.what());
        return 1;
    }
    return 0;
}

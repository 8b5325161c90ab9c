// scan_folder FOLDER DATABASE [--parallel N]
// Scans one folder of chat logs into a database file, as the app does, and prints the scan report, the elapsed
// seconds, the bytes read and the peak memory. Other folders of the database are switched off first.

#include "core/common/Errors.h"
#include "core/common/FileSizeSignal.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <fmt/core.h>

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <string_view>
#include <thread>

namespace {

int usage() {
    fmt::print(stderr, "usage: scan_folder FOLDER DATABASE [--parallel N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    plovik::ignoreFileSizeSignal();
    using namespace plovik;
    std::vector<std::string_view> positional;
    int parallel = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--parallel") {
            if (i + 1 >= argc) return usage();
            const std::string_view value = argv[++i];
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parallel);
            if (ec != std::errc() || end != value.data() + value.size() || parallel < 1) return usage();
        } else if (!arg.starts_with("--")) {
            positional.push_back(arg);
        } else {
            return usage();
        }
    }
    if (positional.size() != 2) return usage();
    const std::filesystem::path folder = std::filesystem::absolute(positional[0]);

    try {
        auto store = Store::init(std::filesystem::path(positional[1]));
        const auto source = store->addSource(folder.string(), std::nullopt, false);
        for (const auto& other : store->sources()) {
            if (other.id != source.id && other.enabled) store->setEnabled(false, other.id);
        }
        if (!source.enabled) store->setEnabled(true, source.id);

        Scanner scanner(store, ParseOptions::scanner(), parallel);
        ScanProgress last;
        const auto started = std::chrono::steady_clock::now();
        const ScanReport report = scanner.scan([](const Store::Source& s) { return std::filesystem::path(s.path); },
                                               [&last](const ScanProgress& progress) { last = progress; });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // The scan ran on this thread, which does every store write: when its time is close to the elapsed
        // time, the writes, not the parsing, set the pace.
        rusage thread{};
        getrusage(RUSAGE_THREAD, &thread);
        const auto cpuSeconds = [](const rusage& u) {
            return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
                   static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        };
        const double megabytes = static_cast<double>(last.bytesRead) / 1e6;
        fmt::print("folder           {}\n", folder.string());
        fmt::print("parallel         {}\n", parallel);
        fmt::print("files seen       {}\n", report.filesSeen);
        fmt::print("files parsed     {}\n", report.filesParsed);
        fmt::print("files unchanged  {}\n", report.filesUnchanged);
        fmt::print("files gone       {}\n", report.filesGone);
        fmt::print("failures         {}\n", report.failures.size());
        for (const auto& failure : report.failures) fmt::print("  {}: {}\n", failure.path, failure.error);
        fmt::print("unreachable      {}\n", report.unreachableSources.size());
        fmt::print("seconds          {:.3f}\n", seconds);
        fmt::print("cpu seconds      {:.3f} (scanning thread {:.3f})\n", cpuSeconds(usage), cpuSeconds(thread));
        fmt::print("bytes read       {} ({:.1f} MB, {:.1f} MB/s)\n", last.bytesRead, megabytes,
                   seconds > 0 ? megabytes / seconds : 0.0);
        fmt::print("peak memory      {:.1f} MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
    } catch (const std::exception& e) {
        fmt::print(stderr, "scan_folder: {}\n", e.what());
        return 1;
    }
    return 0;
}

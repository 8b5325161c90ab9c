// make_store DATABASE [--replies N] [--batch-mb M] [--parallel P] [--work DIR]
// Builds a database of about N replies (default 1,000,000) for analysis_bench from the generated corpus: it
// writes the corpus in batches of M MiB (default 1024), each with its own seed, into a folder under DIR (default
// PLOVIK_BENCH_DIR or the temporary folder), scans each batch into the database as a folder of its own and
// removes the batch's files once they are stored, so the disk never holds more than one batch of logs. Every
// batch covers the corpus' ~100 days, so the replies spread over more than 90 days. At the end every folder is
// switched on and the stored replies are counted by model.

#include "bench/corpus/CorpusWriter.h"
#include "core/common/Errors.h"
#include "core/common/FileSizeSignal.h"
#include "core/store/Scanner.h"
#include "core/store/Store.h"

#include <fmt/core.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>

namespace {

namespace fs = std::filesystem;

int usage() {
    fmt::print(stderr, "usage: make_store DATABASE [--replies N] [--batch-mb M] [--parallel P] [--work DIR]\n");
    return 2;
}

bool readNumber(std::string_view text, int64_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value > 0;
}

fs::path workFolder(const std::optional<fs::path>& given) {
    const char* base = std::getenv("PLOVIK_BENCH_DIR");
    const fs::path parent = given ? *given : (base && *base) ? fs::path(base) : fs::temp_directory_path();
    std::string pattern = (parent / "plovik-make-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw plovik::FileError(pattern, "cannot create a temporary folder");
    return pattern;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    plovik::ignoreFileSizeSignal();
    using namespace plovik;
    std::optional<fs::path> database;
    std::optional<fs::path> work;
    int64_t targetReplies = 1'000'000;
    int64_t batchMiB = 1024;
    int64_t parallel = 4;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--")) {
            if (i + 1 >= argc) return usage();
            const std::string_view value = argv[++i];
            bool ok = true;
            if (arg == "--work")
                work = fs::path(value);
            else if (arg == "--replies")
                ok = readNumber(value, targetReplies);
            else if (arg == "--batch-mb")
                ok = readNumber(value, batchMiB);
            else if (arg == "--parallel")
                ok = readNumber(value, parallel);
            else
                ok = false;
            if (!ok) return usage();
        } else if (!database) {
            database = fs::path(arg);
        } else {
            return usage();
        }
    }
    if (!database) return usage();

    try {
        const auto started = std::chrono::steady_clock::now();
        auto store = Store::init(*database);
        for (const auto& source : store->sources())
            if (source.enabled) store->setEnabled(false, source.id);
        const fs::path folder = workFolder(work);
        Scanner scanner(store, ParseOptions::scanner(), static_cast<int>(parallel));

        int64_t stored = 0;
        std::vector<int64_t> sources;
        for (uint64_t seed = 1; stored < targetReplies; ++seed) {
            const fs::path batch = folder / fmt::format("batch-{}", seed);
            const int64_t bytes = batchMiB << 20;
            const auto summary = corpus::writeCorpus({batch, bytes, std::max<int64_t>(16, batchMiB * 2), seed});
            const auto source = store->addSource(batch.string(), std::nullopt, false);
            const ScanReport report = scanner.scan([](const Store::Source& s) { return fs::path(s.path); }, nullptr);
            store->setEnabled(false, source.id);
            sources.push_back(source.id);
            std::error_code ignored;
            fs::remove_all(batch, ignored);
            const int64_t replies = store->sourceStats(source.id).replies;
            stored += replies;
            fmt::print("batch {}: {} files, {:.0f} MiB, {} replies, {} failures; {} replies in all ({:.0f} s)\n", seed,
                       summary.files, static_cast<double>(summary.bytes) / 1048576.0, replies, report.failures.size(),
                       stored, secondsSince(started));
            std::fflush(stdout);
        }
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        for (const int64_t id : sources) store->setEnabled(true, id);

        const auto chats = store->loadChats();
        std::map<std::string, int64_t> byModel;
        int64_t replies = 0;
        std::optional<Instant> first, last;
        for (const ChatLog& chat : chats) {
            for (const Reply& reply : chat.replies) {
                ++byModel[reply.model.value_or("(none)")];
                ++replies;
                if (!first || reply.t < *first) first = reply.t;
                if (!last || *last < reply.t) last = reply.t;
            }
        }
        fmt::print("database         {}\n", database->string());
        fmt::print("chats            {}\n", chats.size());
        fmt::print("replies          {}\n", replies);
        for (const auto& [model, count] : byModel) fmt::print("  {:<22} {}\n", model, count);
        if (first && last)
            fmt::print("days             {:.1f} ({} to {})\n",
                       static_cast<double>(last->micros - first->micros) / 86'400e6, first->iso8601({}),
                       last->iso8601({}));
        fmt::print("seconds          {:.1f}\n", secondsSince(started));
    } catch (const std::exception& e) {
        fmt::print(stderr, "make_store: {}\n", e.what());
        return 1;
    }
    return 0;
}

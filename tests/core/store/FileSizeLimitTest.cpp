#include "core/common/Errors.h"
#include "core/common/FileSizeSignal.h"
#include "core/store/Scanner.h"
#include "tests/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plovik {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

TEST(FileSizeLimit, AStoreWritePastTheLimitIsAStoreErrorNotASignal) {
    TempDir dir;
    enum : int { kStoreError = 0, kNoError = 2, kOtherError = 3 };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int outcome = kOtherError;
        try {
            ignoreFileSizeSignal();
            auto store = Store::init(dir / "plovik.sqlite");
            store->addSource(fs::path(PLOVIK_REALDATA).string(), std::nullopt, false);
            // The logs' numbers take far more than this; the schema is already written.
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64 * 1024;
            setrlimit(RLIMIT_FSIZE, &limit);
            Scanner scanner(store, ParseOptions{ParseOptions::Mode::accurate, false, true}, 2);
            scanner.scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); }, nullptr);
            outcome = kNoError;
        } catch (const StoreError&) {
            outcome = kStoreError;
        } catch (...) {
        }
        _exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kStoreError);
}

}  // namespace
}  // namespace plovik

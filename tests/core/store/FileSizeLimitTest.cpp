#include "core/common/Errors.h"
#include "core/store/Scanner.h"
#include "tests/core/store/StoreTestSupport.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

namespace plovik {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// What the child tells: the store error it met, and whether that read as no room to grow.
enum : int { kNoRoom = 0, kNoError = 2, kOtherError = 3, kOtherStoreError = 4 };

int outcomeOf(const std::function<void()>& work) {
    try {
        work();
        return kNoError;
    } catch (const StoreError& e) {
        return Store::failureOf(e) == Store::Failure::full ? kNoRoom : kOtherStoreError;
    } catch (...) {
        return kOtherError;
    }
}

// A write past the limit fails as the store error of a full disk, not as a signal.
TEST(FileSizeLimit, AStoreWritePastTheLimitIsAStoreErrorOfNoRoomNotASignal) {
    TempDir dir;
    const test::ChildExit child = test::inChildProcess([&] {
        return outcomeOf([&] {
            auto store = Store::init(dir / "plovik.sqlite");
            store->addSource(fs::path(PLOVIK_REALDATA).string(), std::nullopt, false);
            // The logs' numbers take far more than this; the schema is already written.
            test::limitFileSize(64 * 1024);
            Scanner scanner(store, ParseOptions{ParseOptions::Mode::accurate, false, true}, 2);
            scanner.scan([](const Store::Source& s) -> std::optional<fs::path> { return fs::path(s.path); }, nullptr);
        });
    });
    ASSERT_TRUE(child.exited) << "killed by signal " << child.signal;
    EXPECT_EQ(child.status, kNoRoom);
}

// Opening a store needs room for its index beside the file (32 KiB): without it, the opening fails as a full disk
// would, and the file is left as it was.
TEST(FileSizeLimit, AnOpeningWithoutRoomFailsAsNoRoom) {
    TempDir dir;
    const fs::path file = dir / "plovik.sqlite";
    Store::init(file)->addSource("/home/me/.claude/projects", std::nullopt, true);
    const std::string before = test::readFile(file);
    const test::ChildExit child = test::inChildProcess([&] {
        test::limitFileSize(16 * 1024);
        return outcomeOf([&] { Store::init(file); });
    });
    ASSERT_TRUE(child.exited) << "killed by signal " << child.signal;
    EXPECT_EQ(child.status, kNoRoom);
    EXPECT_TRUE(test::readFile(file) == before);
}

}  // namespace
}  // namespace plovik

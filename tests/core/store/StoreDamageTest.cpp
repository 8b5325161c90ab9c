#include "core/common/Errors.h"
#include "core/store/Store.h"
#include "tests/core/store/StoreTestSupport.h"
#include "tests/support/StoreTestAccess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

namespace plovik {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// A closed store on disk with a few hundred KiB of chats, its log copied back into the file.
void makeStore(const fs::path& file) {
    const std::shared_ptr<Store> store = Store::init(file);
    const Store::Source folder = store->addSource("/home/me/.claude/projects", std::nullopt, true);
    for (int i = 0; i < 40; ++i) {
        const std::string relPath = "-p/chat" + std::to_string(i) + ".jsonl";
        store->saveParsed(folder.id, test::sampleChat(relPath, 60), relPath, 100, 100, i);
    }
}

// Writes noise over `bytes` bytes of the file from `offset` on, in place, as a failing disk or a stray program would.
void overwrite(const fs::path& file, std::streamoff offset, size_t bytes) {
    std::mt19937 noise(7);
    std::string junk(bytes, '\0');
    for (char& c : junk) c = static_cast<char>(noise());
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(offset);
    out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

constexpr std::streamoff kPage = 4096;

void expectDamage(const std::function<void()>& operation, const char* what) {
    try {
        operation();
        ADD_FAILURE() << what << " went through on a damaged store";
    } catch (const std::exception& e) {
        EXPECT_EQ(Store::failureOf(e), Store::Failure::damaged) << what << ": " << e.what();
    }
}

// Two pages in the middle of the file overwritten: the header and the schema are whole, so the store opens and
// nothing it reads at first shows the damage. The first write runs the check of the whole file, which finds it; that
// write and every one after it fail, and closing leaves the file exactly as it was, with no log beside it.
TEST(StoreDamage, APageDamagedMidFileIsFoundBeforeTheFirstWriteAndTheFileStaysAsItWas) {
    TempDir dir;
    const fs::path file = dir / "plovik.sqlite";
    makeStore(file);
    const auto size = static_cast<std::streamoff>(fs::file_size(file));
    ASSERT_GT(size, 64 * kPage);
    overwrite(file, size / 2 / kPage * kPage, 2 * kPage);
    const std::string damaged = test::readFile(file);

    int told = 0;
    {
        const std::shared_ptr<Store> store = Store::init(file);
        store->setDamageHandler([&told] { ++told; });
        EXPECT_EQ(store->sources().size(), 1u);
        EXPECT_FALSE(store->damage());
        expectDamage([&] { store->beginRun(); }, "the first write");
        ASSERT_TRUE(store->damage());
        EXPECT_EQ(Store::failureOf(*store->damage()), Store::Failure::damaged);
        expectDamage([&] { store->addSource("/elsewhere", std::nullopt, false); }, "a later write");
        expectDamage([&] { store->checkIntegrity(); }, "the check asked again");
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(test::readFile(file) == damaged);
    EXPECT_FALSE(fs::exists(dir / "plovik.sqlite-wal"));
    EXPECT_FALSE(fs::exists(dir / "plovik.sqlite-shm"));
}

// Damage that comes after the check passed is found by the read that meets it: from then on nothing is written, and a
// write that was allowed before is refused. The log of the writes made before the damage stays beside the file rather
// than being copied into it.
TEST(StoreDamage, DamageMetByAReadStopsEveryLaterWrite) {
    TempDir dir;
    const fs::path file = dir / "plovik.sqlite";
    makeStore(file);

    int told = 0;
    std::string damaged;
    std::string log;
    {
        const std::shared_ptr<Store> store = Store::init(file);
        store->setDamageHandler([&told] { ++told; });
        store->checkIntegrity();
        store->beginRun();  // allowed: the file was sound
        // The replies' first page, which every load reads.
        const int64_t root = *StoreTestAccess::db(*store).read([](Connection& c) {
            return c.fetchValue<int64_t>("SELECT rootpage FROM sqlite_master WHERE name = 'reply'");
        });
        overwrite(file, (root - 1) * kPage, static_cast<size_t>(kPage));
        damaged = test::readFile(file);
        log = test::readFile(dir / "plovik.sqlite-wal");
        ASSERT_FALSE(log.empty());

        expectDamage([&] { store->loadChats(); }, "the load");
        EXPECT_EQ(told, 1);
        expectDamage([&] { store->beginRun(); }, "a write after the damage");
        expectDamage([&] { store->checkIntegrity(); }, "the check");
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(test::readFile(file) == damaged);
    EXPECT_TRUE(test::readFile(dir / "plovik.sqlite-wal") == log);
}

}  // namespace
}  // namespace plovik

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "kv/leveldb_store.h"
#include "kv/lmdb_store.h"
#include "kv/map_store.h"
#include "kv/open_options.h"
#include "kv/rocksdb_store.h"
#include "kv/sqlite_store.h"
#include "kv/tessel_store.h"
#include "kv_store_dir.h"
#include "qan/testsupport/test_root.h"

namespace qan::bench::kv {
namespace {

template <class Store>
class KvStoreTest : public KvStoreDirTest {};

using Stores =
    ::testing::Types<TesselStore, LmdbStore, SqliteStore, LeveldbStore, RocksdbStore, MapStore>;
TYPED_TEST_SUITE(KvStoreTest, Stores);

std::string stringFor(int i) { return std::string(100, static_cast<char>('a' + i % 26)); }

// A batch of 3 leaves the last of 10 puts uncommitted until flush.
TYPED_TEST(KvStoreTest, ReadsBackWhatItWrote) {
    TypeParam store;
    ASSERT_TRUE(store.open(this->dir_, OpenOptions{.batch = 3})) << store.error();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(store.put("int." + std::to_string(i), int32_t{-7 * i})) << store.error();
        ASSERT_TRUE(store.put("str." + std::to_string(i), std::string_view(stringFor(i))));
    }
    ASSERT_TRUE(store.put("int.0", int32_t{42}));
    ASSERT_TRUE(store.flush()) << store.error();

    for (int i = 0; i < 10; ++i) {
        int32_t number = 0;
        std::string text;
        ASSERT_TRUE(store.get("int." + std::to_string(i), number)) << i;
        EXPECT_EQ(number, i == 0 ? 42 : -7 * i);
        ASSERT_TRUE(store.get("str." + std::to_string(i), text)) << i;
        EXPECT_EQ(text, stringFor(i));
    }
    int32_t number = 5;
    EXPECT_FALSE(store.get("absent", number));
    EXPECT_TRUE(store.error().empty()) << store.error();
}

template <class Store>
class KvStoreOnDiskTest : public KvStoreTest<Store> {};

using StoresOnDisk =
    ::testing::Types<TesselStore, LmdbStore, SqliteStore, LeveldbStore, RocksdbStore>;
TYPED_TEST_SUITE(KvStoreOnDiskTest, StoresOnDisk);

TYPED_TEST(KvStoreOnDiskTest, KeepsDataWhenOpenedAgain) {
    static_assert(keepsDataWhenClosed<TypeParam>());
    {
        TypeParam writer;
        ASSERT_TRUE(writer.open(this->dir_, OpenOptions{.batch = 1000})) << writer.error();
        ASSERT_TRUE(writer.put("answer", int32_t{42}));
        ASSERT_TRUE(writer.flush()) << writer.error();
    }
    TypeParam reader;
    ASSERT_TRUE(reader.open(this->dir_, OpenOptions{})) << reader.error();
    int32_t number = 0;
    ASSERT_TRUE(reader.get("answer", number)) << reader.error();
    EXPECT_EQ(number, 42);
}

TEST(KvStore, OnlyStoresSharedBetweenProcessesHaveFollowers) {
    static_assert(!keepsDataWhenClosed<MapStore>());
    qan::testsupport::TestRoot root;
    const OpenOptions follower{.multiProcess = true, .follower = true};
    LeveldbStore leveldb;
    EXPECT_FALSE(leveldb.open(root.path().string(), follower));
    EXPECT_EQ(leveldb.error(), "LevelDB: one process at a time");
    MapStore map;
    EXPECT_FALSE(map.open(root.path().string(), follower));
    EXPECT_FALSE(map.error().empty());
}

}  // namespace
}  // namespace qan::bench::kv

#include <cerrno>
#include <cstdint>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "kv/change_latency.h"
#include "kv/leveldb_store.h"
#include "kv/lmdb_store.h"
#include "kv/sqlite_store.h"
#include "kv/tessel_store.h"
#include "kv_store_dir.h"
#include "qan/testsupport/test_root.h"

namespace qan::bench::kv {
namespace {

// True when this process has no child left, running or unreaped.
bool noChildLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

template <class Store>
class ChangeLatencyTest : public KvStoreDirTest {};

using SharedStores = ::testing::Types<TesselStore, LmdbStore, SqliteStore>;
TYPED_TEST_SUITE(ChangeLatencyTest, SharedStores);

TYPED_TEST(ChangeLatencyTest, ReaderSeesEveryChangeAndIsReaped) {
    std::string error;
    const std::vector<int64_t> samples =
        measureChangeLatency<TypeParam>(this->dir_, "shared.key", 25, error);
    ASSERT_EQ(samples.size(), 25u) << error;
    for (int64_t sample : samples) {
        EXPECT_GE(sample, 0) << "the reader cannot see a change before it is made";
    }
    EXPECT_TRUE(noChildLeft());
}

TEST(ChangeLatency, StoreWithoutFollowerFailsWithTheReadersError) {
    qan::testsupport::TestRoot root;
    std::string error;
    const std::vector<int64_t> samples =
        measureChangeLatency<LeveldbStore>(root.path().string(), "shared.key", 5, error);
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(error, "reader: LevelDB: one process at a time");
    EXPECT_TRUE(noChildLeft());
}

}  // namespace
}  // namespace qan::bench::kv

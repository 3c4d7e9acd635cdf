#include "tarn/log/log_file_cleanup.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace tarn::log {
namespace {

namespace fs = std::filesystem;
constexpr int64_t kDay = 86400;

// Sets the modification time of path (not of a link's target) to `age` seconds ago.
void SetAge(const fs::path& path, int64_t age) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= age;
    times[1] = times[0];
    ASSERT_EQ(0, lutimes(path.c_str(), times)) << path;
}

void MakeFile(const fs::path& path, const std::string& content, int64_t age) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    SetAge(path, age);
}

void MakeSparseFile(const fs::path& path, uint64_t size, int64_t age) {
    MakeFile(path, "", 0);
    ASSERT_EQ(0, truncate(path.c_str(), off_t(size)));
    SetAge(path, age);
}

TEST(DelTimeoutFile, DeletesOnlyExpiredLogsAndDayFolders) {
    qan::testsupport::TestRoot root;
    fs::path dir = root.path() / "logs";
    fs::path outside = root.path() / "outside";
    MakeFile(outside / "keep.relog", "precious", 0);
    const int64_t old = 11 * kDay;
    MakeFile(dir / "P_2024010101.relog", "old", old);
    MakeFile(dir / "P_2024010102.relog", "new", kDay);
    MakeFile(dir / "notes.txt", "old", old);
    MakeFile(dir / "P.mmap3", "old", old);
    MakeFile(dir / "20240101" / "x.dump", "old", old);
    fs::create_directory_symlink(outside, dir / "20240101" / "link");
    SetAge(dir / "20240101", old);
    MakeFile(dir / "2024010" / "x.dump", "old", old);
    SetAge(dir / "2024010", old);
    MakeFile(dir / "2024010a" / "x.dump", "old", old);
    SetAge(dir / "2024010a", old);
    fs::create_directory_symlink(outside, dir / "20240102");
    SetAge(dir / "20240102", old);

    CleanupLimits limits;
    __DelTimeoutFile(dir.string(), limits);

    struct Expect {
        const char* name;
        bool kept;
    };
    const Expect expects[] = {
        {"P_2024010101.relog", false},
        {"P_2024010102.relog", true},
        {"notes.txt", true},
        {"P.mmap3", true},
        {"20240101", false},
        {"2024010", true},
        {"2024010a", true},
        {"20240102", true},
    };
    for (const auto& e : expects) {
        EXPECT_EQ(e.kept, fs::exists(fs::symlink_status(dir / e.name))) << e.name;
    }
    // Links are neither followed into nor treated as day folders.
    EXPECT_TRUE(fs::exists(outside / "keep.relog"));
}

TEST(DelTimeoutFile, TrimsTheOldestFilesBelowTheTotalLimit) {
    qan::testsupport::TestRoot root;
    fs::path dir = root.path() / "logs";
    constexpr uint64_t kMiB = 1024 * 1024;
    // 26 files of 10 MiB, file i being (26 - i) hours old.
    for (int i = 0; i < 26; ++i) {
        MakeSparseFile(dir / ("P_" + std::to_string(100 + i) + ".relog"), 10 * kMiB,
                       (26 - i) * 3600);
    }
    CleanupLimits limits;
    limits.max_total_size = 200 * kMiB;
    __DelTimeoutFile(dir.string(), limits);

    for (int i = 0; i < 26; ++i) {
        // Deleted oldest first until less than 150 MiB remain: the 14 newest stay.
        EXPECT_EQ(i >= 12, fs::exists(dir / ("P_" + std::to_string(100 + i) + ".relog"))) << i;
    }
}

struct MoveCase {
    const char* name;
    int keep_days;
    bool old_moved;
    bool young_moved;
};

class MoveOldFiles : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveOldFiles, AppendsOldEnoughCacheFilesOntoTheLogFolder) {
    const MoveCase& c = GetParam();
    qan::testsupport::TestRoot root;
    fs::path cache = root.path() / "cache";
    fs::path logs = root.path() / "logs";
    MakeFile(cache / "P_2024010101.relog", "old-cache", 5 * kDay);
    MakeFile(cache / "P_2024010102.relog", "young-cache", kDay);
    MakeFile(cache / "Q_2024010101.relog", "other", 5 * kDay);
    MakeFile(logs / "P_2024010101.relog", "log-", 0);

    Mutex file_lock;
    __MoveOldFiles(cache.string(), logs.string(), "P", c.keep_days, file_lock);

    EXPECT_EQ(!c.old_moved, fs::exists(cache / "P_2024010101.relog"));
    EXPECT_EQ(!c.young_moved, fs::exists(cache / "P_2024010102.relog"));
    EXPECT_TRUE(fs::exists(cache / "Q_2024010101.relog"));
    std::ifstream in(logs / "P_2024010101.relog");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(c.old_moved ? "log-old-cache" : "log-", content);
}

INSTANTIATE_TEST_SUITE_P(KeepDays, MoveOldFiles,
                         ::testing::Values(MoveCase{"AsSoonAsPossible", 0, true, true},
                                           MoveCase{"ThreeDays", 3, true, false},
                                           MoveCase{"TenDays", 10, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppendFile, RefusesWhatCannotBeAppended) {
    qan::testsupport::TestRoot root;
    fs::path a = root.path() / "a.relog";
    fs::path b = root.path() / "b.relog";
    fs::path empty = root.path() / "empty.relog";
    MakeFile(a, "AAA", 0);
    MakeFile(b, "BB", 0);
    MakeFile(empty, "", 0);
    EXPECT_FALSE(__AppendFile(a.string(), a.string()));
    EXPECT_FALSE(__AppendFile((root.path() / "missing").string(), b.string()));
    EXPECT_TRUE(__AppendFile(empty.string(), b.string()));
    EXPECT_FALSE(__AppendFile(a.string(), (root.path() / "no" / "dir.relog").string()));
    EXPECT_TRUE(__AppendFile(a.string(), b.string()));
    EXPECT_EQ(5u, fs::file_size(b));
}

}  // namespace
}  // namespace tarn::log

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHOSLogger.h"
#include "qan/testsupport/test_root.h"

namespace {

namespace fs = std::filesystem;
constexpr uint64_t kMiB = 1024 * 1024;

class GHOSLoggerFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(dir_); }

    std::shared_ptr<GHOSLogger> logger() {
        return std::make_shared<GHOSLogger>(
            GHOSLoggerConfig::configWithLogPath(dir_.string(), prefix_, 2, ""));
    }
    // No relog instance, so the directory holds only the files the test made.
    std::shared_ptr<GHOSLogger> detachedLogger(const std::string& key = "") {
        auto config = GHOSLoggerConfig::configWithLogPath(dir_.string(), prefix_, 2, key);
        config->logFilePrefix.clear();
        return std::make_shared<GHOSLogger>(config);
    }
    // A sparse file of `size` bytes whose modification time lies `ageSeconds` in the past.
    fs::path file(const std::string& name, uint64_t size, int64_t ageSeconds) {
        const fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path).put('x');
        fs::resize_file(path, size);
        fs::last_write_time(path,
                            fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
        return path;
    }
    static time_t creationTime(const fs::path& path) {
        struct statx sx {};
        statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx);
        return (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    }
    static std::vector<std::string> names(const std::vector<std::string>& paths) {
        std::vector<std::string> out;
        for (const auto& p : paths) out.push_back(fs::path(p).filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    qan::testsupport::TestRoot root_;
    fs::path dir_ = root_.path() / "logs";
    std::string prefix_ =
        "QAN_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(GHOSLoggerFilesTest, ListingCoversWholeHoursAndNeverCacheFiles) {
    const fs::path log = file("QAN_a_20261217.relog", 10, 0);
    file("sub/QAN_b_20261217.relog", 10, 0);
    file("QAN_a.mmap3", 10, 0);
    const double hour = static_cast<double>(creationTime(log) / 3600 * 3600);
    auto subject = detachedLogger();

    struct Range {
        double start, end;
        std::optional<std::vector<std::string>> expected;
    } ranges[] = {
        {hour + 1200, hour + 2400,
         std::vector<std::string>{"QAN_a_20261217.relog", "QAN_b_20261217.relog"}},
        {hour, hour, std::vector<std::string>{"QAN_a_20261217.relog", "QAN_b_20261217.relog"}},
        {hour - 7200, hour - 1, std::nullopt},
        {hour + 3600, hour + 7200, std::nullopt},
    };
    for (const auto& range : ranges) {
        auto listed = subject->getPeroidLogFilesWithStartTime(range.start, range.end);
        ASSERT_EQ(range.expected.has_value(), listed.has_value()) << range.start - hour;
        if (listed) {
            EXPECT_EQ(*range.expected, names(*listed));
        }
    }
}

TEST_F(GHOSLoggerFilesTest, LongPublicKeyAddsItsHashFileToTheListing) {
    const fs::path log = file("QAN_a.relog", 10, 0);
    const double hour = static_cast<double>(creationTime(log) / 3600 * 3600);
    struct KeyCase {
        std::string key;
        std::string digest;  // empty: no hash file listed
    } cases[] = {{std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
                 {std::string(101, 'b'), "62d3cd417c63ec26a2c7a4af42a3aa3f"},
                 {std::string(100, 'c'), ""},
                 {"", ""}};
    for (const auto& c : cases) {
        fs::remove(dir_ / kGHOSPublicKeyHashFileName);
        auto listed = detachedLogger(c.key)->getPeroidLogFilesWithStartTime(hour, hour);
        ASSERT_TRUE(listed);
        const std::vector<std::string> expected =
            c.digest.empty() ? std::vector<std::string>{"QAN_a.relog"}
                             : std::vector<std::string>{"QAN_a.relog", kGHOSPublicKeyHashFileName};
        EXPECT_EQ(expected, names(*listed)) << c.key.size();
        std::string digest;
        std::ifstream(dir_ / kGHOSPublicKeyHashFileName) >> digest;
        EXPECT_EQ(c.digest, digest);
    }
}

TEST_F(GHOSLoggerFilesTest, SizeLimitedListingDropsOldestFirst) {
    const fs::path newest = file("new.relog", 4 * kMiB, 10);
    file("mid.relog", 4 * kMiB, 100);
    file("old.relog", 4 * kMiB, 1000);
    const double hour = static_cast<double>(creationTime(newest) / 3600 * 3600);
    auto subject = detachedLogger();
    struct LimitCase {
        uint64_t limit;
        std::vector<std::string> kept;
    } cases[] = {
        {100 * kMiB, {"mid.relog", "new.relog", "old.relog"}},
        {12 * kMiB, {"mid.relog", "new.relog", "old.relog"}},
        {12 * kMiB - 1, {"mid.relog", "new.relog"}},
        {4 * kMiB, {"new.relog"}},
        {0, {}},
    };
    for (const auto& c : cases) {
        auto listed = subject->getPeroidLogFilesWithStartTime(hour, hour, c.limit);
        ASSERT_TRUE(listed);
        EXPECT_EQ(c.kept, names(*listed)) << c.limit;
    }
    EXPECT_TRUE(fs::exists(dir_ / "old.relog"));
}

TEST_F(GHOSLoggerFilesTest, CleanByTotalSizeKeepsNewestWithinBudget) {
    struct BudgetCase {
        int64_t budget;
        std::vector<std::string> left;
    } cases[] = {
        {52428800 - 1, {"a.relog", "b.relog", "c.relog"}},
        {52428800, {"a.relog", "b.relog"}},
        {90 * static_cast<int64_t>(kMiB), {"a.relog", "b.relog", "c.relog"}},
    };
    auto subject = detachedLogger();
    for (const auto& c : cases) {
        for (const char* name : {"a.relog", "b.relog", "c.relog"}) fs::remove(dir_ / name);
        file("a.relog", 30 * kMiB, 10);
        file("b.relog", 30 * kMiB, 20);
        file("c.relog", 30 * kMiB, 30);
        subject->autoCleanLogFiles(c.budget);
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() == ".relog") left.push_back(entry.path().filename());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(c.left, left) << c.budget;
    }
}

TEST_F(GHOSLoggerFilesTest, StaleCacheFilesOfOtherPrefixesAreRemoved) {
    constexpr int64_t kWeek = 604800;
    auto subject = logger();
    struct CacheCase {
        std::string name;
        int64_t age;
        bool kept;
    } cases[] = {
        {"QAN_gone.mmap3", kWeek + 60, false},
        {"nested/QAN_gone2.mmap2", kWeek + 60, false},
        {"QAN_recent.mmap3", kWeek - 60, true},
        {"QAN_old.relog", kWeek * 3, true},
    };
    for (const auto& c : cases) file(c.name, 1, c.age);
    // The instance's own cache, aged without touching its mapped content.
    const fs::path own = dir_ / (prefix_ + ".mmap3");
    ASSERT_TRUE(fs::exists(own));
    fs::last_write_time(own, fs::file_time_type::clock::now() - std::chrono::seconds(kWeek * 3));

    subject->autoCleanOldMmapFiles(kWeek);
    for (const auto& c : cases) EXPECT_EQ(c.kept, fs::exists(dir_ / c.name)) << c.name;
    EXPECT_TRUE(fs::exists(own));
}

TEST_F(GHOSLoggerFilesTest, PrefixChangeCarriesTheNewestCacheFileOver) {
    file("QAN_older.mmap3", 1, 500);
    file("QAN_newer.mmap3", 1, 5);
    auto config = GHOSLoggerConfig::configWithLogPath(dir_.string(), prefix_, 2, "");
    config->isLogFilePrefixChanged = true;
    GHOSLogger subject(config);
    EXPECT_TRUE(fs::exists(dir_ / (prefix_ + ".mmap3")));
    EXPECT_FALSE(fs::exists(dir_ / "QAN_newer.mmap3"));
    EXPECT_TRUE(fs::exists(dir_ / "QAN_older.mmap3"));
    EXPECT_FALSE(subject.updateMmapFilename());  // the current prefix has its cache already
}

}  // namespace

#include "tarn/log/log_file_name.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <time.h>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/log/testing/block_reader.h"
#include "qan/testsupport/test_root.h"
#include "tarn/comm/relogger.h"
#include "tarn/log/relogger_appender.h"

namespace tarn::log {
namespace {

namespace fs = std::filesystem;

timeval LocalTime(int year, int month, int day, int hour, int minute) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_isdst = -1;
    return timeval{mktime(&t), 0};
}

void MakeFile(const fs::path& path, size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

TEST(LogFileName, StemIsPrefixDateAndHour) {
    EXPECT_EQ("P_2024030507", __MakeLogFileNamePrefix(LocalTime(2024, 3, 5, 7, 40), "P"));
    EXPECT_EQ("QAN_x_2024123123",
              __MakeLogFileNamePrefix(LocalTime(2024, 12, 31, 23, 59), "QAN_x"));
    EXPECT_NE(__MakeLogFileNamePrefix(LocalTime(2024, 3, 5, 7, 59), "P"),
              __MakeLogFileNamePrefix(LocalTime(2024, 3, 5, 8, 0), "P"));
}

struct IndexCase {
    const char* name;
    std::vector<std::pair<std::string, size_t>> log_files;
    std::vector<std::pair<std::string, size_t>> cache_files;
    uint64_t max_file_size;
    long expected;
};

class NextFileIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(NextFileIndex, FollowsTheHighestIndexAndItsSize) {
    const IndexCase& c = GetParam();
    qan::testsupport::TestRoot root;
    fs::path log_dir = root.path() / "logs";
    fs::path cache_dir = root.path() / "cache";
    fs::create_directories(log_dir);
    fs::create_directories(cache_dir);
    for (const auto& [name, size] : c.log_files) MakeFile(log_dir / name, size);
    for (const auto& [name, size] : c.cache_files) MakeFile(cache_dir / name, size);
    EXPECT_EQ(c.expected, __GetNextFileIndex("P_2024030507", kLogFileExt, log_dir.string(),
                                             cache_dir.string(), c.max_file_size));
}

INSTANTIATE_TEST_SUITE_P(
    Files, NextFileIndex,
    ::testing::Values(IndexCase{"NoFile", {}, {}, 1000, 0},
                      IndexCase{"SmallFile", {{"P_2024030507.relog", 500}}, {}, 1000, 0},
                      IndexCase{"FullFile", {{"P_2024030507.relog", 1500}}, {}, 1000, 1},
                      IndexCase{"TenSortsAfterNine",
                                {{"P_2024030507_9.relog", 5000}, {"P_2024030507_10.relog", 10}},
                                {},
                                1000,
                                10},
                      IndexCase{"SizesOfBothFoldersAdd",
                                {{"P_2024030507_2.relog", 600}},
                                {{"P_2024030507_2.relog", 600}},
                                1000,
                                3},
                      IndexCase{"OtherHoursAndKindsIgnored",
                                {{"P_2024030508_7.relog", 5000}, {"P_2024030507_5.dump", 5000}},
                                {},
                                1000,
                                0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogFileName, LookupsForCollection) {
    qan::testsupport::TestRoot root;
    ReLogConfig config;
    config.mode = kAppenderSync;
    config.log_dir = (root.path() / "logs").string();
    config.cache_dir = (root.path() / "cache").string();
    config.name_prefix = "P";
    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);

    char dir[4096];
    ASSERT_TRUE(appender->GetCurrentLogPath(dir, sizeof(dir)));
    EXPECT_EQ(config.log_dir, dir) << "the directory, not a file";
    ASSERT_TRUE(appender->GetCurrentLogCachePath(dir, sizeof(dir)));
    EXPECT_EQ(config.cache_dir, dir);
    // A directory that does not fit is refused, not cut.
    char small[8] = "keep";
    EXPECT_FALSE(appender->GetCurrentLogPath(small, sizeof(small)));
    EXPECT_STREQ("keep", small);

    std::vector<std::string> names;
    ASSERT_TRUE(appender->MakeLogfileName(0, "P", names));
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(fs::path(config.log_dir), fs::path(names[0]).parent_path());
    EXPECT_TRUE(fs::exists(names[0])) << "the open lines were written there";
    std::string stem = fs::path(names[0]).stem().string();

    // A cache file of the same hour is listed too; with max_file_size 0 names carry no index.
    MakeFile(fs::path(config.cache_dir) / (stem + ".relog"), 10);
    MakeFile(fs::path(config.cache_dir) / (stem + "_1.relog"), 10);
    std::vector<std::string> found;
    ASSERT_TRUE(appender->GetfilepathFromTimespan(0, "P", found));
    EXPECT_EQ(3u, found.size());
    names.clear();
    ASSERT_TRUE(appender->MakeLogfileName(0, "P", names));
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(stem + ".relog", fs::path(names[1]).filename().string());
    ReloggerAppender::Release(appender);
}

std::vector<std::string> g_reports;

void CaptureReports(const ReLoggerInfo_t*, const char* log) { g_reports.push_back(log ? log : ""); }

TEST(LogFileName, OverLongPathsAreRefusedNotCut) {
    qan::testsupport::TestRoot root;
    relogger_SetAppender(&CaptureReports);
    // A deep directory beyond the 1024 bytes a fixed buffer would hold still works in full.
    fs::path deep = root.path();
    for (int i = 0; i < 15; ++i) deep /= std::string(100, char('a' + i));
    ReLogConfig config;
    config.mode = kAppenderSync;
    config.log_dir = deep.string();
    config.name_prefix = "P";
    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    appender->Write(&info, "deep record");
    ReloggerAppender::Release(appender);
    EXPECT_NE(std::string::npos, testing::DecodeDir(deep).find("deep record"));

    // A name beyond the system's path limit: no file anywhere, and an error record says why.
    config.log_dir = (root.path() / "long").string();
    config.name_prefix = std::string(5000, 'p');
    ::testing::internal::CaptureStderr();  // the console tips name the refused path
    appender = ReloggerAppender::NewInstance(config);
    appender->Write(&info, "long record");
    ReloggerAppender::Release(appender);
    relogger_SetAppender(nullptr);
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("open file error:"));

    EXPECT_TRUE(fs::is_empty(config.log_dir));
    bool reported = false;
    for (const auto& r : g_reports) reported |= r.find("[ASSERT(path.size() < PATH_MAX)]") == 0;
    EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace tarn::log

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/time.h>
#include <vector>

#include <gtest/gtest.h>

#include "tarn/log/testing/block_reader.h"
#include "qan/testsupport/test_root.h"
#include "tarn/log/log_file_name.h"
#include "tarn/log/log_zlib_buffer.h"
#include "tarn/log/relogger_appender.h"

namespace tarn::log {
namespace {

namespace fs = std::filesystem;

std::string CurrentStem(const char* prefix) {
    timeval now{};
    gettimeofday(&now, nullptr);
    return __MakeLogFileNamePrefix(now, prefix);
}

std::string PlainBlock(const std::string& text) {
    char region[128] = {};
    LogZlibBuffer buffer(region, sizeof(region), true, nullptr);
    AutoBuffer out;
    buffer.Write(text.data(), text.size(), out);
    return std::string(static_cast<const char*>(out.Ptr()), out.Length());
}

TEST(LogFileRouting, CacheFileOfTheHourMovesToTheLogFolderAtTheNextFlush) {
    qan::testsupport::TestRoot root;
    ReLogConfig config;
    config.log_dir = (root.path() / "logs").string();
    config.cache_dir = (root.path() / "cache").string();
    config.name_prefix = "P";
    config.cache_keep_days = 0;  // never cache
    fs::create_directories(config.cache_dir);
    fs::path cache_file = fs::path(config.cache_dir) / (CurrentStem("P") + ".relog");
    std::ofstream(cache_file, std::ios::binary) << PlainBlock("left in the cache\n");

    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    EXPECT_TRUE(fs::exists(fs::path(config.cache_dir) / "P.mmap3"));
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    appender->Write(&info, "new record");
    ReloggerAppender::Release(appender);  // the flush thread's last flush moves the file

    EXPECT_FALSE(fs::exists(cache_file));
    std::string text = testing::DecodeDir(config.log_dir);
    size_t cached = text.find("left in the cache");
    ASSERT_NE(std::string::npos, cached);
    EXPECT_LT(cached, text.find("new record"));
    EXPECT_TRUE(testing::LogFilesIn(config.cache_dir).empty());
}

TEST(LogFileRouting, FlushesSplitFilesPastTheMaximumSize) {
    qan::testsupport::TestRoot root;
    ReLogConfig config;
    config.log_dir = (root.path() / "logs").string();
    config.name_prefix = "P";
    ReloggerAppender* appender = ReloggerAppender::NewInstance(config);
    appender->SetMaxFileSize(1);  // every file is full once it holds a block
    ReLoggerInfo_t info = RELOGGER_INFO_INIT;
    for (const char* record : {"record one", "record two", "record three"}) {
        appender->Write(&info, record);
        appender->FlushSync();
    }
    ReloggerAppender::Release(appender);

    // The flush thread may add a block of its own (the open lines) at any point, so only the
    // order is fixed: each flush went to a file of a higher index than the one before.
    const std::string stem = CurrentStem("P");
    std::vector<std::string> texts;
    for (int index = 0;; ++index) {
        std::string suffix = index == 0 ? "" : "_" + std::to_string(index);
        fs::path file = fs::path(config.log_dir) / (stem + suffix + ".relog");
        if (!fs::exists(file)) break;
        texts.push_back(testing::DecodeFiles({file}));
    }
    int previous = -1;
    for (const char* record : {"record one", "record two", "record three"}) {
        int found = -1;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].find(record) != std::string::npos) found = int(i);
        }
        EXPECT_GT(found, previous) << record;
        previous = found;
    }
}

}  // namespace
}  // namespace tarn::log

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "QANMacLog/QANMacLog.h"
#include "tarn/log/testing/block_reader.h"
#include "qan/defaults/defaults.h"
#include "qan/dispatch/main_loop.h"
#include "qan/lifecycle/application_lifecycle.h"
#include "qan/lifecycle/notifications.h"
#include "qan/notify/notification_center.h"
#include "qan/paths/paths.h"
#include "qan_mac_log_fixture.h"

namespace {

namespace fs = std::filesystem;
using qanmaclog::testing::kBundleId;
using qanmaclog::testing::QANMacLogTest;

bool cachesCleanupDone() {
    auto loaded = qan::defaults::Defaults::load(kBundleId);
    auto it = loaded.value().find("QANMacLog_CachesCleanup_Done_v1");
    return it != loaded.value().end() && it->second.get<bool>() && *it->second.get<bool>();
}

// The removal runs on a background queue; its flag is the sign that it has finished.
bool waitForCachesCleanup() {
    for (int i = 0; i < 1000 && !cachesCleanupDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cachesCleanupDone();
}

// The logger's writer may add a file while the folder is being removed; try again then.
void removeWhileWritten(const fs::path& dir) {
    std::error_code ec;
    for (int i = 0; i < 100 && fs::exists(dir); ++i) fs::remove_all(dir, ec);
}

TEST_F(QANMacLogTest, DeletedLogDirectoryComesBackWhenTheAppBecomesActive) {
    QANMacLog::setupLoggerWithIdentifier("test.recover", true, uniqueId(), "Recover", 2);
    auto logger = QANMacLog::loggerForIdentifier("test.recover");
    ASSERT_NE(nullptr, logger);
    const fs::path dir = logger->logPath();
    struct Damage {
        const char* name;
        void (*apply)(const fs::path&);
    } damages[] = {
        {"removed", [](const fs::path& d) { removeWhileWritten(d); }},
        {"replaced by a file",
         [](const fs::path& d) {
             removeWhileWritten(d);
             std::ofstream(d) << "not a folder";
         }},
    };
    for (const auto& damage : damages) {
        damage.apply(dir);
        ASSERT_FALSE(fs::is_directory(dir));
        const std::string printed = stderrOf([] {
            qan::notify::NotificationCenter::defaultCenter().post(
                qan::lifecycle::NSApplicationDidBecomeActiveNotification);
            qan::dispatch::mainLoop().runUntilIdle();
            QANMacLog::loggerForIdentifier("test.recover");  // waits for the registry queue
        });
        EXPECT_TRUE(fs::is_directory(dir)) << damage.name;
        EXPECT_NE(std::string::npos, printed.find("[QANMacLog][INFO] Logger 'test.recover': "
                                                  "日志目录已恢复: " +
                                                  dir.string() + "\n"))
            << printed;
    }
}

TEST_F(QANMacLogTest, FormerCachesFoldersAreRemovedOnceAndTheFlagKept) {
    QANMacLog::setupLoggerWithIdentifier("test.caches", true, uniqueId(), "", 2);
    const fs::path former = qan::paths::caches("") / kBundleId / ("log_" + uniqueId());
    fs::create_directories(former / "old");
    std::ofstream(former / "old" / "x.relog") << "old";

    const std::string printed = stderrOf([] {
        QANMacLog::cleanupOldCachesDirectoryIfNeeded(std::chrono::milliseconds(0));
        ASSERT_TRUE(waitForCachesCleanup());
    });
    EXPECT_FALSE(fs::exists(former));
    EXPECT_NE(std::string::npos,
              printed.find("[QANMacLog][INFO] 成功清理旧日志目录: " + former.string() + "\n"));
    EXPECT_NE(std::string::npos, printed.find("[QANMacLog][INFO] 清理完成，共清理 1 个目录\n"));

    fs::create_directories(former);
    EXPECT_EQ("[QANMacLog][INFO] 旧日志目录已清理过，跳过\n", stderrOf([] {
                  QANMacLog::cleanupOldCachesDirectoryIfNeeded(std::chrono::milliseconds(0));
              }));
    EXPECT_TRUE(fs::exists(former));
}

TEST_F(QANMacLogTest, CachesRemovalThatFindsNothingStillSetsItsFlag) {
    const std::string printed = stderrOf([] {
        QANMacLog::cleanupOldCachesDirectoryIfNeeded(std::chrono::milliseconds(0));
        ASSERT_TRUE(waitForCachesCleanup());
    });
    EXPECT_NE(std::string::npos, printed.find("[QANMacLog][INFO] 未找到需要清理的旧日志目录\n"));
}

TEST_F(QANMacLogTest, FileListingIsTheUnionOfAllLoggers) {
    QANMacLog::setupLoggerWithIdentifier("test.list.a", true, uniqueId("a"), "", 2);
    QANMacLog::setupLoggerWithIdentifier("test.list.b", true, uniqueId("b"), "Other", 2);
    auto a = QANMacLog::loggerForIdentifier("test.list.a");
    auto b = QANMacLog::loggerForIdentifier("test.list.b");
    a->log(2, "A", "f.cpp", "fn", 1, "record a");
    b->log(2, "B", "f.cpp", "fn", 1, "record b");
    QANMacLog::flushAllLogs();

    std::set<std::string> expected;
    for (const auto& dir : {a->logPath(), b->logPath()}) {
        for (const auto& file : tarn::log::testing::LogFilesIn(dir)) expected.insert(file);
    }
    ASSERT_FALSE(expected.empty());
    const double now = static_cast<double>(std::time(nullptr));
    const auto listed = QANMacLog::getAllLogFilesWithStartTime(now - 3600, now + 3600);
    std::set<std::string> ours;
    for (const auto& path : listed) {
        if (path.starts_with(a->logPath() + "/") || path.starts_with(b->logPath() + "/")) {
            EXPECT_EQ(std::string::npos, fs::path(path).extension().string().find("mmap"));
            ours.insert(path);
        }
    }
    EXPECT_EQ(expected, ours);
    EXPECT_EQ(listed.size(), std::set<std::string>(listed.begin(), listed.end()).size());
}

TEST_F(QANMacLogTest, FlushAllLogsFlushesEveryLoggerSynchronously) {
    QANMacLog::setupLoggerWithIdentifier("test.flush", true, uniqueId(), "", 2);
    auto logger = QANMacLog::loggerForIdentifier("test.flush");
    logger->log(2, "F", "f.cpp", "fn", 1, "pending record");
    QANMacLog::flushAllLogs();
    const std::string text = tarn::log::testing::DecodeDir(logger->logPath());
    EXPECT_NE(std::string::npos, text.find("pending record"));
    EXPECT_NE(std::string::npos, text.find("[GHDiagnose]"));
    EXPECT_NE(std::string::npos, text.find("log flush 1"));
}

}  // namespace

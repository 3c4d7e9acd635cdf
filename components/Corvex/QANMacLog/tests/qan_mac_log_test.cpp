#include <clocale>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHOSLogger.h"
#include "GHOS_Diagnose/GHOSLoggerProxy.h"
#include "QANMacLog/QANMacLog.h"
#include "tarn/log/testing/block_reader.h"
#include "qan/paths/paths.h"
#include "qan_mac_log_fixture.h"

namespace {

namespace fs = std::filesystem;
using qanmaclog::testing::kBundleId;
using qanmaclog::testing::QANMacLogTest;

TEST_F(QANMacLogTest, LogDirectoryAndFilePrefixFollowTheIdentifiers) {
    struct Case {
        std::string destDictName;
        std::string dirId;
        fs::path expectedDir;
        std::string expectedPrefix;
    } cases[] = {
        {"", uniqueId("main"), qan::paths::logs("") / kBundleId / ("log_" + uniqueId("main")),
         "QAN_" + uniqueId("main")},
        {"Storvane", uniqueId("sub"),
         qan::paths::logs("Storvane") / kBundleId / ("log_" + uniqueId("sub")),
         "QAN_" + uniqueId("sub")},
        {"NoDirId", "", qan::paths::logs("NoDirId") / kBundleId, "QANMac"},
    };
    for (const auto& c : cases) {
        const std::string id = "test.paths." + c.destDictName;
        QANMacLog::setupLoggerWithIdentifier(id, true, c.dirId, c.destDictName, 2);
        auto logger = QANMacLog::loggerForIdentifier(id);
        ASSERT_NE(nullptr, logger);
        EXPECT_EQ(c.expectedDir.lexically_normal().string(), logger->logPath());
        EXPECT_TRUE(fs::is_directory(c.expectedDir));
        EXPECT_EQ(c.expectedPrefix, logger->logger()->config()->logFilePrefix);
        logger->log(2, "P", "f.cpp", "fn", 1, "into %@", c.expectedPrefix.c_str());
        EXPECT_NE(std::string::npos, readBack(logger->logPath()).find("into " + c.expectedPrefix));
        const auto files = tarn::log::testing::LogFilesIn(c.expectedDir);
        ASSERT_FALSE(files.empty());
        EXPECT_TRUE(files.front().filename().string().starts_with(c.expectedPrefix + "_"));
    }
}

TEST_F(QANMacLogTest, OutOfRangeLevelsAreWrittenAtInfo) {
    QANMacLog::setupLoggerWithIdentifier("test.levels", true, uniqueId(), "", 2);
    auto logger = QANMacLog::loggerForIdentifier("test.levels");
    ASSERT_NE(nullptr, logger);
    logger->log(7, "L", "f.cpp", "fn", 1, "seven");
    logger->log(-3, "L", "f.cpp", "fn", 1, "minus three");
    logger->log(1, "L", "f.cpp", "fn", 1, "debug dropped");
    logger->log(4, "L", "f.cpp", "fn", 1, "error kept");
    const std::string text = readBack(logger->logPath());
    EXPECT_NE(std::string::npos, text.find("[I][")) << text;
    EXPECT_NE(std::string::npos, text.find("fn, 1][seven"));
    EXPECT_NE(std::string::npos, text.find("fn, 1][minus three"));
    EXPECT_EQ(std::string::npos, text.find("debug dropped"));
    EXPECT_NE(std::string::npos, text.find("[E]["));
}

TEST_F(QANMacLogTest, DefaultLevelOutsideTheTableOpensAtInfo) {
    struct Case {
        QANMacLogLevel defaultLevel;
        bool debugWritten;
        bool infoWritten;
    } cases[] = {{-1, false, true}, {9, false, true}, {0, true, true}, {3, false, false}};
    for (const auto& c : cases) {
        const std::string id = "test.default." + std::to_string(c.defaultLevel);
        QANMacLog::setupLoggerWithIdentifier(id, true, uniqueId(std::to_string(c.defaultLevel)), "",
                                             c.defaultLevel);
        auto logger = QANMacLog::loggerForIdentifier(id);
        ASSERT_NE(nullptr, logger);
        logger->log(1, "D", "f.cpp", "fn", 1, "debug record");
        logger->log(2, "D", "f.cpp", "fn", 1, "info record");
        const std::string text = readBack(logger->logPath());
        EXPECT_EQ(c.debugWritten, text.find("debug record") != std::string::npos) << c.defaultLevel;
        EXPECT_EQ(c.infoWritten, text.find("info record") != std::string::npos) << c.defaultLevel;
    }
}

TEST_F(QANMacLogTest, MissingTagMessageAndFormatAreHandled) {
    QANMacLog::setupLoggerWithIdentifier("test.missing", true, uniqueId(), "", 2);
    auto logger = QANMacLog::loggerForIdentifier("test.missing");
    ASSERT_NE(nullptr, logger);
    logger->log(2, nullptr, "f.cpp", "fn", 5, std::optional<std::string>());
    logger->log(2, "T", "f.cpp", "fn", 6, static_cast<const char*>(nullptr));
    const std::string text = readBack(logger->logPath());
    EXPECT_NE(std::string::npos, text.find("][][0][f.cpp, fn, 5][(nil)")) << text;
    EXPECT_EQ(std::string::npos, text.find("fn, 6]"));
}

TEST_F(QANMacLogTest, UnformattableArgumentsBecomeOneBadFormatRecord) {
    std::setlocale(LC_ALL, "C");  // no multibyte form for a CJK wide character
    QANMacLog::setupLoggerWithIdentifier("test.badformat", true, uniqueId(), "", 2);
    auto logger = QANMacLog::loggerForIdentifier("test.badformat");
    ASSERT_NE(nullptr, logger);
    int stored = -1;
    struct Case {
        int32_t line;
        std::function<void()> write;
        std::string record;
    } cases[] = {
        {1, [&] { logger->log(2, "B", "f.cpp", "fn", 1, "wide %ls", L"\x4e2d"); },
         "[QANMacLog:bad-format:NSInvalidArgumentException] cannot format \"wide %ls\""},
        {2, [&] { logger->log(2, "B", "f.cpp", "fn", 2, "stores%n", &stored); },
         "[QANMacLog:bad-format:NSInvalidArgumentException] %n is not allowed in \"stores%n\""},
    };
    for (const auto& c : cases) c.write();
    const std::string text = readBack(logger->logPath());
    for (const auto& c : cases) {
        EXPECT_NE(std::string::npos,
                  text.find("f.cpp, fn, " + std::to_string(c.line) + "][" + c.record + "\n"))
            << text;
    }
    EXPECT_EQ(-1, stored);
}

TEST_F(QANMacLogTest, SettingUpAnIdentifierTwiceReplacesTheLogger) {
    QANMacLog::setupLoggerWithIdentifier("test.twice", true, uniqueId("a"), "", 2);
    auto first = QANMacLog::loggerForIdentifier("test.twice");
    const std::string printed = stderrOf(
        [&] { QANMacLog::setupLoggerWithIdentifier("test.twice", true, uniqueId("b"), "", 2); });
    EXPECT_NE(std::string::npos,
              printed.find("[QANMacLog][WARN] Logger with identifier 'test.twice' is already "
                           "configured. It will be replaced.\n"));
    EXPECT_NE(std::string::npos,
              printed.find("[QANMacLog][INFO] Logger with identifier 'test.twice' has been "
                           "setup.\n"));
    auto second = QANMacLog::loggerForIdentifier("test.twice");
    ASSERT_NE(first, second);
    second->log(2, "R", "f.cpp", "fn", 1, "after replacement");
    EXPECT_NE(std::string::npos, readBack(second->logPath()).find("after replacement"));
    EXPECT_EQ(std::string::npos, readBack(first->logPath()).find("after replacement"));
}

TEST_F(QANMacLogTest, ReplacementWithTheSameFolderKeepsItsFilesOpen) {
    QANMacLog::setupIsRelease(true, uniqueId(), "");
    const std::string dir = QANMacLog::sharedInstance()->logPath();
    QANMacLog::setupIsRelease(true, uniqueId(), "");  // the old logger goes away here
    QANMacLog::sharedInstance()->log(2, "S", "f.cpp", "fn", 1, "after the second set-up");
    EXPECT_NE(std::string::npos, readBack(dir).find("after the second set-up"));
}

TEST_F(QANMacLogTest, EmptyIdentifierIsRefused) {
    const std::string printed =
        stderrOf([] { QANMacLog::setupLoggerWithIdentifier("", true, "empty", "", 2); });
    EXPECT_EQ("[QANMacLog][ERROR] Logger identifier can not be nil or empty.\n", printed);
    EXPECT_EQ(nullptr, QANMacLog::loggerForIdentifier(""));
}

TEST_F(QANMacLogTest, UnknownIdentifierAnswersNoneWithAWarning) {
    std::shared_ptr<QANMacLog> found;
    const std::string printed =
        stderrOf([&] { found = QANMacLog::loggerForIdentifier("test.never"); });
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(
        "[QANMacLog][WARN] Logger for identifier 'test.never' not found. Please make sure "
        "it has been setup.\n",
        printed);
}

TEST_F(QANMacLogTest, DefaultLoggerInStandardOutputModeStillBacksTheProxy) {
    QANMacLog::setupIsRelease(true, uniqueId(), "", 2, true);
    auto logger = QANMacLog::sharedInstance();
    EXPECT_EQ(QANMacLog::kDefaultLoggerIdentifier, logger->loggerIdentifier());
    EXPECT_TRUE(fs::is_directory(logger->logPath()));
    EXPECT_EQ(logger->logger(), GHOSLoggerProxy::defaultProxy().logger());
    GHOSLoggerProxy::defaultProxy().log(2, "GHDiagnose", "d.cpp", "upload", 3, "via proxy %d", 1);
    EXPECT_NE(std::string::npos, readBack(logger->logPath()).find("via proxy 1"));
}

TEST_F(QANMacLogTest, LevelNames) {
    const std::pair<QANMacLogLevel, const char*> names[] = {
        {0, "VERBOSE"}, {1, "DEBUG"}, {2, "INFO"},    {3, "WARN"},
        {4, "ERROR"},   {5, "FATAL"}, {6, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& [level, name] : names) EXPECT_EQ(name, QANMacLog::stringFromLogLevel(level));
}

}  // namespace

#include <ctime>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHOSLogger.h"
#include "tarn/log/testing/block_reader.h"
#include "qan/lifecycle/notifications.h"
#include "qan/notify/notification_center.h"
#include "qan/testsupport/test_root.h"
#include "tarn/log/relog.h"

namespace {

using tarn::log::testing::DecodeDir;

class GHOSLoggerTest : public ::testing::Test {
  protected:
    std::shared_ptr<GHOSLogger> open(const std::string& prefix, int64_t level) {
        dir_ = (root_.path() / "logs" / prefix).string();
        std::filesystem::create_directories(dir_);
        return std::make_shared<GHOSLogger>(
            GHOSLoggerConfig::configWithLogPath(dir_, prefix, level, ""));
    }
    std::string readBack(GHOSLogger& logger) {
        logger.flushLog(true);
        return DecodeDir(dir_);
    }

    qan::testsupport::TestRoot root_;
    std::string dir_;
};

TEST_F(GHOSLoggerTest, RecordsCarryTagSequenceAndSourceIntoTheFile) {
    auto logger = open("QAN_records", 2);
    logger->log(2, "Net", "/src/a/conn.cpp", "connect", 41, "host %@ port %d", "example", 443);
    logger->log(4, "Net", "/src/a/conn.cpp", "close", 77, std::optional<std::string>("closed"));
    const std::string text = readBack(*logger);
    EXPECT_NE(std::string::npos,
              text.find("][Net][0][conn.cpp, connect, 41][host example port 443"))
        << text;
    EXPECT_NE(std::string::npos, text.find("][Net][1][conn.cpp, close, 77][closed")) << text;
    EXPECT_NE(std::string::npos, text.find("[I]"));
    EXPECT_NE(std::string::npos, text.find("[E]"));
}

TEST_F(GHOSLoggerTest, RefusedLevelsAreNeitherWrittenNorCounted) {
    auto logger = open("QAN_levels", 3);
    logger->log(2, "T", "f.cpp", "fn", 1, "info dropped");
    logger->log(1, "T", "f.cpp", "fn", 1, std::optional<std::string>("debug dropped"));
    logger->log(3, "T", "f.cpp", "fn", 1, "warn kept");
    logger->log(3, "T", "f.cpp", "fn", 1, std::optional<std::string>());  // no message: nothing
    const std::string text = readBack(*logger);
    EXPECT_EQ(std::string::npos, text.find("dropped"));
    EXPECT_NE(std::string::npos, text.find("[T][0][f.cpp, fn, 1][warn kept")) << text;
    EXPECT_EQ(1u, logger->logIndex());
}

TEST_F(GHOSLoggerTest, MissingPathOrConfigurationGivesALoggerThatDropsEverything) {
    EXPECT_EQ(nullptr, GHOSLoggerConfig::configWithLogPath("", "QAN_x", 2, ""));
    GHOSLogger logger(nullptr);
    EXPECT_EQ(0u, logger.relogInstancePtr());
    logger.log(5, "T", "f", "g", 1, "nothing %d", 1);
    EXPECT_EQ(0u, logger.logIndex());
    EXPECT_FALSE(logger.getLogFolderPath());
}

TEST_F(GHOSLoggerTest, TerminationReleasesTheInstanceAndDropsLaterRecords) {
    auto logger = open("QAN_terminate", 2);
    ASSERT_NE(0u, logger->relogInstancePtr());
    qan::notify::NotificationCenter::defaultCenter().post(
        qan::lifecycle::NSApplicationWillTerminateNotification);
    EXPECT_EQ(0u, logger->relogInstancePtr());
    EXPECT_EQ(0u, tarn::relog::GetReloggerInstance("QAN_terminate"));
    logger->log(4, "T", "f", "g", 1, "after termination");
    EXPECT_EQ(0u, logger->logIndex());
}

TEST_F(GHOSLoggerTest, ReplacedLoggerOnTheSamePrefixDoesNotCloseItsSuccessor) {
    auto first = open("QAN_shared", 2);
    auto second = std::make_shared<GHOSLogger>(
        GHOSLoggerConfig::configWithLogPath(dir_, "QAN_shared", 2, ""));
    first.reset();
    ASSERT_NE(0u, second->relogInstancePtr());
    second->log(2, "T", "f.cpp", "fn", 1, "still open");
    EXPECT_NE(std::string::npos, readBack(*second).find("still open"));
}

TEST(GHOSLoggerConfigTest, DefaultsAndPrefixFallback) {
    qan::testsupport::TestRoot root;
    auto defaults = GHOSLoggerConfig::defaultConfig();
    EXPECT_FALSE(defaults->enableConsoleLog);
    EXPECT_EQ(4, defaults->defaultLogLevel);
    EXPECT_EQ("GHOSLog", defaults->logFilePrefix);
    EXPECT_EQ(GHOSLoggerConfig::defaultLogPath(), defaults->logPath);
    EXPECT_TRUE(defaults->logPath.ends_with("/Caches/GHOSLog"));

    auto config = GHOSLoggerConfig::configWithLogPath("/x/logs", "", 1, "key");
    ASSERT_NE(nullptr, config);
    EXPECT_EQ("GHOSLog", config->logFilePrefix);
    EXPECT_EQ(1, config->defaultLogLevel);
    EXPECT_EQ("key", config->publicKey);
}

struct UnicodeCase {
    const char* name;
    std::string message;
    std::string written;
};

class GHOSLoggerUnicodeTest : public GHOSLoggerTest,
                              public ::testing::WithParamInterface<UnicodeCase> {};

// "\xED\xA0\x80" is a lone high surrogate as some encoders emit it: no valid UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Messages, GHOSLoggerUnicodeTest,
    ::testing::Values(UnicodeCase{"EmojiKept",
                                  "ab\xF0\x9F\x98\x80"
                                  "c\xED\xA0\x80",
                                  "ab\xF0\x9F\x98\x80"},
                      UnicodeCase{"PlainLettersBecomeEmpty", "abc\xED\xA0\x80", ""},
                      UnicodeCase{"CombinedSequenceKept", "xe\xCC\x81y\xFF", "xe\xCC\x81"},
                      UnicodeCase{"ValidTextUnchanged", "caf\xC3\xA9 \xE4\xB8\xAD",
                                  "caf\xC3\xA9 \xE4\xB8\xAD"}),
    [](const auto& info) { return info.param.name; });

TEST_P(GHOSLoggerUnicodeTest, InvalidUtf8IsShortenedAtTheFirstMultiUnitSequence) {
    auto logger = open("QAN_unicode", 2);
    logger->log(2, "U", "f.cpp", "fn", 9, std::optional<std::string>(GetParam().message));
    const std::string text = readBack(*logger);
    const std::string header = "[U][0][f.cpp, fn, 9][";
    const auto at = text.find(header);
    ASSERT_NE(std::string::npos, at) << text;
    const auto end = text.find('\n', at);
    EXPECT_EQ(GetParam().written, text.substr(at + header.size(), end - at - header.size()));
}

TEST_F(GHOSLoggerTest, ColourLevelRaisesUntilResetAndOutlivesOnlyUntilItsEndTime) {
    const int64_t now = std::time(nullptr);
    {
        auto logger = open("QAN_colour", 4);
        logger->setLogLevel(0, now + 3600);
        EXPECT_TRUE(logger->isColorState());
        logger->log(1, "C", "f.cpp", "fn", 1, "debug while coloured");
        EXPECT_NE(std::string::npos, readBack(*logger).find("debug while coloured"));
    }
    auto reopened = open("QAN_colour_reopen", 4);
    EXPECT_TRUE(tarn::relog::IsEnabledFor(reopened->relogInstancePtr(), 0));

    reopened->resetColorLevel();
    EXPECT_FALSE(reopened->isColorState());
    EXPECT_FALSE(tarn::relog::IsEnabledFor(reopened->relogInstancePtr(), 3));
    EXPECT_TRUE(tarn::relog::IsEnabledFor(reopened->relogInstancePtr(), 4));
}

TEST_F(GHOSLoggerTest, PastColourEndTimeLeavesTheDefaultLevelAndIsNoColourState) {
    auto writer = open("QAN_colour_past", 2);
    writer->setLogLevel(0, std::time(nullptr) - 10);
    EXPECT_FALSE(writer->isColorState());
    EXPECT_TRUE(tarn::relog::IsEnabledFor(writer->relogInstancePtr(), 0));  // stays raised

    auto fresh = open("QAN_colour_past_new", 2);
    EXPECT_FALSE(tarn::relog::IsEnabledFor(fresh->relogInstancePtr(), 1));
    EXPECT_TRUE(tarn::relog::IsEnabledFor(fresh->relogInstancePtr(), 2));
}

TEST_F(GHOSLoggerTest, ResetColourGoesToErrorNotToTheConfiguredDefault) {
    auto logger = open("QAN_reset", 2);
    logger->resetColorLevel();
    EXPECT_FALSE(tarn::relog::IsEnabledFor(logger->relogInstancePtr(), 3));
    EXPECT_TRUE(tarn::relog::IsEnabledFor(logger->relogInstancePtr(), 4));
}

TEST_F(GHOSLoggerTest, SubLoggerKeepsThePublicKeyAndOwnsItsPrefix) {
    dir_ = (root_.path() / "main").string();
    auto parent = std::make_shared<GHOSLogger>(
        GHOSLoggerConfig::configWithLogPath(dir_, "QAN_parent", 2, "pk"));
    const std::string subDir = (root_.path() / "sub").string();
    auto sub = parent->createSubLoggerInstanceWithLogPrefix("QAN_sub", subDir, 3);
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(subDir, sub->getLogFolderPath());
    EXPECT_EQ("pk", sub->getLogEncryptPublicKey());
}

}  // namespace

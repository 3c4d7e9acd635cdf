#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHOSLoggerProxy.h"

namespace {

using ::testing::Optional;
using ::testing::Return;

class MockLogger : public GHLoggingIMPProtocol {
  public:
    using GHLoggingIMPProtocol::log;
    MOCK_METHOD(void, log,
                (TalonLogLevel, const char*, const char*, const char*, int32_t,
                 const std::optional<std::string>&),
                (override));
    MOCK_METHOD(void, vlog,
                (TalonLogLevel, const char*, const char*, const char*, int32_t, const char*,
                 va_list),
                (override));
    MOCK_METHOD(bool, isColorState, (), (override));
    MOCK_METHOD(void, resetColorLevel, (), (override));
    MOCK_METHOD(void, setLogLevel, (TalonLogLevel), (override));
    MOCK_METHOD(void, setLogLevel, (TalonLogLevel, int64_t), (override));
    MOCK_METHOD(std::optional<std::vector<std::string>>, getPeroidLogFilesWithStartTime,
                (double, double), (override));
    MOCK_METHOD(void, flushLog, (bool), (override));
    MOCK_METHOD(std::optional<std::string>, getLogFolderPath, (), (override));
};

// A logger that implements only the required operations.
class MinimalLogger : public GHLoggingIMPProtocol {
  public:
    using GHLoggingIMPProtocol::log;
    void log(TalonLogLevel, const char*, const char*, const char*, int32_t,
             const std::optional<std::string>&) override {}
    void vlog(TalonLogLevel, const char*, const char*, const char*, int32_t, const char*,
              va_list) override {}
    bool isColorState() override { return true; }
    void resetColorLevel() override {}
    void setLogLevel(TalonLogLevel) override {}
    void setLogLevel(TalonLogLevel, int64_t) override {}
    std::optional<std::vector<std::string>> getPeroidLogFilesWithStartTime(double,
                                                                           double) override {
        return std::nullopt;
    }
    void flushLog(bool) override {}
};

class GHOSLoggerProxyTest : public ::testing::Test {
  protected:
    void TearDown() override { proxy_.setLogger(nullptr); }
    GHOSLoggerProxy& proxy_ = GHOSLoggerProxy::defaultProxy();
};

TEST_F(GHOSLoggerProxyTest, WithoutALoggerEverythingAnswersNone) {
    proxy_.setLogger(nullptr);
    EXPECT_EQ(std::nullopt, proxy_.getLogFolderPath());
    EXPECT_EQ(std::nullopt, proxy_.getLogEncryptPublicKey());
    EXPECT_EQ(std::nullopt, proxy_.getPeroidLogFilesWithStartTime(0, 1));
    EXPECT_EQ(std::nullopt, proxy_.getPeroidLogFilesWithStartTime(0, 1, 10));
    EXPECT_FALSE(proxy_.isColorState());
    EXPECT_EQ(nullptr, proxy_.createSubLoggerInstanceWithLogPrefix("p", "/x", 2));
    proxy_.log(2, "T", "f", "g", 1, "nothing %d", 1);
    proxy_.flushLog(true);
}

TEST_F(GHOSLoggerProxyTest, FormatsBeforeForwardingAndLeavesTheLevelTestToTheLogger) {
    auto mock = std::make_shared<MockLogger>();
    proxy_.setLogger(mock);
    EXPECT_EQ(mock, proxy_.logger());
    EXPECT_CALL(*mock, log(0, ::testing::StrEq("Tag"), ::testing::StrEq("f.cpp"),
                           ::testing::StrEq("fn"), 12, Optional(std::string("n=7 who"))));
    EXPECT_CALL(*mock, vlog).Times(0);
    proxy_.log(0, "Tag", "f.cpp", "fn", 12, "n=%d %@", 7, "who");
    proxy_.log(0, "Tag", "f.cpp", "fn", 12, static_cast<const char*>(nullptr));
}

TEST_F(GHOSLoggerProxyTest, ForwardsOperationsAndTheirResults) {
    auto mock = std::make_shared<MockLogger>();
    proxy_.setLogger(mock);
    EXPECT_CALL(*mock, getLogFolderPath()).WillOnce(Return(std::string("/logs")));
    EXPECT_CALL(*mock, isColorState()).WillOnce(Return(true));
    EXPECT_CALL(*mock, setLogLevel(1, 99));
    EXPECT_CALL(*mock, flushLog(true));
    EXPECT_CALL(*mock, getPeroidLogFilesWithStartTime(3.0, 4.0))
        .WillOnce(Return(std::vector<std::string>{"/logs/a"}));
    EXPECT_EQ("/logs", proxy_.getLogFolderPath());
    EXPECT_TRUE(proxy_.isColorState());
    proxy_.setLogLevel(1, 99);
    proxy_.flushLog(true);
    EXPECT_EQ(std::vector<std::string>{"/logs/a"}, proxy_.getPeroidLogFilesWithStartTime(3, 4));
}

TEST_F(GHOSLoggerProxyTest, OptionalOperationsMissingFromTheLoggerAnswerNone) {
    proxy_.setLogger(std::make_shared<MinimalLogger>());
    EXPECT_TRUE(proxy_.isColorState());
    EXPECT_EQ(std::nullopt, proxy_.getLogFolderPath());
    EXPECT_EQ(std::nullopt, proxy_.getPeroidLogFilesWithStartTime(0, 1, 5));
    EXPECT_EQ(nullptr, proxy_.createSubLoggerInstanceWithLogPrefix("p", "/x", 2));
}

}  // namespace
